// A program for the start tests: writes every argument after the first, as UTF-8 each followed
// by a NUL, to the file the first one names.
#include <cstdio>
#include <string>
#include <windows.h>
#include <shellapi.h>

int main()
{
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments || count < 2)
        return 2;
    std::string text;
    for (int i = 2; i < count; ++i) {
        const int length = ::WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(static_cast<std::size_t>(length), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, argument.data(), length, nullptr, nullptr);
        text += argument; // with its NUL
    }
    std::FILE* file = ::_wfopen(arguments[1], L"wb");
    if (!file)
        return 3;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written ? 0 : 4;
}
