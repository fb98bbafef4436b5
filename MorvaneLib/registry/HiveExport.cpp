/*
 * Writes a key and everything below it as registry editor export text, encoded as UTF-16LE with a
 * byte-order mark. Keys are emitted depth-first from an explicit stack, each as its bracketed full
 * path followed by its values. Values and sub-keys are each sorted without regard to case. Each
 * value takes the quoted-string or dword form only when that form carries its bytes exactly;
 * otherwise it is written as hex.
 */
#include "registry/HiveExport.h"

#include "registry/TextEncoding.h"

#include <algorithm>
#include <cstdio>

namespace registry {
namespace {

constexpr std::string_view lineEnd = "\r\n";
constexpr std::size_t lastWrapColumn = 76;

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// The text of a regType::Sz value that the quoted form carries exactly: well-formed UTF-16LE ending
// in its one terminator, with no line break that would split the line.
bool textOfString(const std::string& data, std::string& text)
{
    // The data must have even length and end in a two-byte NUL terminator. The four bytes a,0,0,0
    // leave the body a,0.
    if (data.size() < 2 || data.size() % 2 != 0 || data[data.size() - 1] != '\0' || data[data.size() - 2] != '\0')
        return false;
    const std::string_view body(data.data(), data.size() - 2);
    text = fromUtf16le(body);
    // A body that the conversion does not give back byte for byte is rejected, so the quoted text
    // always reproduces the stored bytes.
    if (toUtf16le(text) != body)
        return false;
    // An embedded NUL, CR or LF would change or split the line, so such strings go out as hex.
    return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string::npos;
}

std::string hexLines(std::string prefix, const std::string& data)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = std::move(prefix);
    // The column counts the prefix in UTF-16 units, so a long value name brings the first wrap
    // earlier.
    std::size_t column = utf16Length(out);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
        // The last byte gets no comma and never causes a wrap.
        if (i + 1 == data.size())
            break;
        out += ',';
        column += 3;
        // Each byte adds "xx," (3 columns). From a prefix of 70 columns, the third byte reaches 79
        // and the line breaks after it. The line continues after a backslash with a two-space
        // indent, counted as column 2.
        if (column > lastWrapColumn) {
            out += "\\";
            out += lineEnd;
            out += "  ";
            column = 2;
        }
    }
    return out;
}

// The registry editor's order: names compared without regard to case, so the default value
// (no name) comes first.
bool beforeInEditorOrder(std::string_view a, std::string_view b)
{
    // The empty default-value name sorts before every other name.
    return foldCase(a) < foldCase(b);
}

} // namespace

std::string exportValueLines(const HiveValue& value)
{
    std::string line = value.name.empty() ? std::string("@") : quoted(value.name);
    line += '=';
    std::string text;
    if (value.type == regType::Sz && textOfString(value.data, text))
        return line + quoted(text);
    // Only exactly four bytes take the dword form; any other length falls through to hex with the
    // type number.
    if (value.type == regType::Dword && value.data.size() == 4) {
        std::uint32_t number = 0;
        // The bytes are little-endian, so 01 00 00 00 gives dword:00000001.
        for (int i = 3; i >= 0; --i)
            number = (number << 8) | static_cast<unsigned char>(value.data[i]);
        char digits[16];
        std::snprintf(digits, sizeof digits, "dword:%08x", number);
        return line + digits;
    }
    if (value.type == regType::Binary)
        return hexLines(line + "hex:", value.data);
    char kind[24];
    // Any other type, and a string that failed the checks, is written as hex with its type number
    // in hex digits.
    std::snprintf(kind, sizeof kind, "hex(%x):", value.type);
    return hexLines(line + kind, value.data);
}

std::string exportKey(const Hive& hive, Hive::Key key)
{
    std::string text = "Windows Registry Editor Version 5.00";
    text += lineEnd;
    std::vector<Hive::Key> pending{key};
    while (!pending.empty()) {
        const Hive::Key current = pending.back();
        pending.pop_back();
        text += lineEnd;
        text += '[';
        text += hive.path(current);
        text += ']';
        text += lineEnd;
        std::vector<const HiveValue*> values;
        for (const HiveValue& value : hive.values(current))
            values.push_back(&value);
        // Pointers are sorted so the hive is left unchanged. The stable sort keeps insertion order
        // for names that are equal after folding.
        std::stable_sort(values.begin(), values.end(),
                         [](const HiveValue* a, const HiveValue* b) { return beforeInEditorOrder(a->name, b->name); });
        for (const HiveValue* value : values) {
            text += exportValueLines(*value);
            text += lineEnd;
        }
        std::vector<Hive::Key> subkeys = hive.subkeys(current);
        std::stable_sort(subkeys.begin(), subkeys.end(),
                         [&](Hive::Key a, Hive::Key b) { return beforeInEditorOrder(hive.name(a), hive.name(b)); });
        // Sub-keys are pushed in reverse so that the first in sorted order is popped next. Each
        // key is written before the keys below it.
        pending.insert(pending.end(), subkeys.rbegin(), subkeys.rend());
    }
    text += lineEnd;
    // FF FE is the UTF-16LE byte-order mark before the encoded text.
    return "\xFF\xFE" + toUtf16le(text);
}

} // namespace registry
