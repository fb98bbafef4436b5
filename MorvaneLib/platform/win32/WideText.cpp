/*
 * Converts between UTF-8 and UTF-16 in strict mode, so invalid input fails instead of being
 * replaced. Each direction first measures the output, then converts into a buffer of exactly that
 * size, and succeeds only if the two counts agree. Empty input gives empty output and success.
 * Input longer than INT_MAX fails, because the API takes int lengths.
 */
#include "platform/win32/WideText.h"

#include <climits>
#include <windows.h>

namespace platform {

bool toWide(std::string_view utf8, std::wstring& wide)
{
    wide.clear();
    if (utf8.empty())
        return true;
    if (utf8.size() > INT_MAX)
        return false;
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                             nullptr, 0);
    // Zero means the input was invalid or the call failed.
    if (length <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(length));
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                 wide.data(), length) == length;
}

bool toUtf8(std::wstring_view wide, std::string& utf8)
{
    utf8.clear();
    if (wide.empty())
        return true;
    if (wide.size() > INT_MAX)
        return false;
    const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                                             nullptr, 0, nullptr, nullptr);
    // Zero means an unpaired surrogate or another failure.
    if (length <= 0)
        return false;
    utf8.resize(static_cast<std::size_t>(length));
    return ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                                 length, nullptr, nullptr) == length;
}

} // namespace platform
