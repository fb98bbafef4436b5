#include "platform/Terminal.h"

#include <io.h>
#include <windows.h>

namespace platform {
namespace {

// The console behind the stream; the C runtime's isatty also says yes for the NUL device.
HANDLE consoleOf(std::FILE* stream)
{
    const int descriptor = stream ? ::_fileno(stream) : -1;
    if (descriptor < 0)
        return INVALID_HANDLE_VALUE;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) ? handle : INVALID_HANDLE_VALUE;
}

} // namespace

bool isTerminal(std::FILE* stream)
{
    return consoleOf(stream) != INVALID_HANDLE_VALUE;
}

int terminalColumns(std::FILE* stream)
{
    const HANDLE console = consoleOf(stream);
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (console == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(console, &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

} // namespace platform
