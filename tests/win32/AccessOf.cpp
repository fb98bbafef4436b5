// Prints the access list of the file or folder named on the command line (see AccessList.h),
// for scripts that check what a whole run of the program wrote.
#include "AccessList.h"

#include <cstdio>
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: AccessOf <path>\n", stderr);
        return 2;
    }
    std::printf("%s\n", win32test::accessList(argv[1]).c_str());
    return 0;
}
