/*
 * Implements mkdtemp with the Win32 folder call: it fills the six trailing placeholders with
 * random lowercase letters and digits, and it retries on a name clash up to 100 times before
 * giving up.
 */
#include "TemporaryFolderName.h"

#include <cstring>
#include <random>
#include <windows.h>

extern "C" char* mkdtemp(char* nameTemplate)
{
    const std::size_t length = std::strlen(nameTemplate);
    if (length < 6 || std::strcmp(nameTemplate + length - 6, "XXXXXX") != 0)
        return nullptr;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = length - 6; i < length; ++i)
            nameTemplate[i] = letters[random() % (sizeof letters - 1)];
        if (::CreateDirectoryA(nameTemplate, nullptr))
            return nameTemplate;
        // Any failure other than a clash, such as a missing parent folder, ends the attempts at
        // once instead of retrying.
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            return nullptr;
    }
    return nullptr;
}
