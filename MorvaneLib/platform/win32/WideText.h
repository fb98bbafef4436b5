// UTF-8 texts of the platform interfaces to and from the UTF-16 texts of the W functions.
//
// Every interface of the platform layer speaks UTF-8; the Windows back-end calls the W
// functions (the A ones go through the ANSI code page and lose other characters). A text that is
// not valid in its encoding fails the conversion: the call that needed it fails with it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

bool toWide(std::string_view utf8, std::wstring& wide);
bool toUtf8(std::wstring_view wide, std::string& utf8);

} // namespace platform
