/*
 * Asks the descriptor behind a C stream whether it is a terminal and, through TIOCGWINSZ, how many
 * columns wide it is; a null stream counts as no terminal.
 */
#include "platform/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

bool isTerminal(std::FILE* stream)
{
    const int descriptor = stream ? ::fileno(stream) : -1;
    return descriptor >= 0 && ::isatty(descriptor) == 1;
}

int terminalColumns(std::FILE* stream)
{
    const int descriptor = stream ? ::fileno(stream) : -1;
    struct winsize size {};
    if (descriptor < 0 || ::ioctl(descriptor, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

} // namespace platform
