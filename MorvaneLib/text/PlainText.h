// Byte-wise text rules that must not depend on the locale: ASCII letter case, control
// characters, cuts that never split a UTF-8 character, and hex digits.
//
// Letter case changes only 'A'-'Z' and 'a'-'z'; every other byte, UTF-8 sequences included,
// stays as it is, whatever locale the process runs in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plaintext {

char asciiLower(char c);
char asciiUpper(char c);
std::string asciiLower(std::string_view text);
std::string asciiUpper(std::string_view text);

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b);
// Orders as the lower-cased texts would order, byte by byte.
bool lessIgnoringAsciiCase(std::string_view a, std::string_view b);
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

// True when the text holds a byte below 0x20 or DEL (0x7F).
bool holdsControlCharacter(std::string_view text);

// The length of the longest start of the text that is at most limit bytes long and does not
// end inside a UTF-8 character: the whole text when it fits.
std::size_t utf8CutLength(std::string_view text, std::size_t limit);

// A byte count in the largest binary unit it fills at least once, with one decimal ("1.5 MiB",
// units up to TiB); empty below 1 KiB, where the count itself says it best.
std::string binaryUnitText(std::uint64_t bytes);

// The value of one hex digit ('0'-'9', 'a'-'f', 'A'-'F'); -1 for any other byte.
int hexDigitValue(char c);

} // namespace plaintext
