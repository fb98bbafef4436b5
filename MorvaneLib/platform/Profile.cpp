/*
 * Splits profile text into lines with byte offsets, finds a section from its header up to the next
 * header, and finds key lines only inside that span. Values are read and rewritten through those
 * offsets, so every other byte of the text stays as it was. Each public text function calls
 * splitLines first, then findSection, then findKey where a key is needed. The file functions wrap
 * the text functions: readProfileString cuts the found value to the caller's size, and
 * writeProfileString reads the old text, if there is any, before it replaces the file whole.
 */
#include "platform/Profile.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "text/PlainText.h"

#include <optional>
#include <vector>

namespace platform {
namespace {

// Offsets of one line in the whole text; next minus end is the length of its line end, which is 0,
// 1 or 2 bytes.
struct Line {
    size_t begin = 0; // first byte of the line
    size_t end = 0;   // end of its content, before CR LF or LF
    size_t next = 0;  // first byte of the following line
    bool terminated = false;
};

std::vector<Line> splitLines(std::string_view text)
{
    std::vector<Line> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        Line line;
        line.begin = begin;
        const size_t feed = text.find('\n', begin);
        if (feed == std::string_view::npos) {
            line.end = line.next = text.size();
        } else {
            // Only a CR directly before the LF is left out of the content; the test feed > begin
            // keeps an empty line from reaching back before its own start.
            line.end = (feed > begin && text[feed - 1] == '\r') ? feed - 1 : feed;
            line.next = feed + 1;
            line.terminated = true;
        }
        lines.push_back(line);
        begin = line.next;
    }
    return lines;
}

bool isBlank(char c)
{
    // CR counts as a blank, so a CR that is not followed by LF is trimmed off a name or value.
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view contentOf(std::string_view text, const Line& line)
{
    return text.substr(line.begin, line.end - line.begin);
}

// The section name of a header line.
std::optional<std::string_view> headerName(std::string_view content)
{
    // A header needs no closing "]": without one, the rest of the line is the name, and text after
    // a "]" is ignored. For example, " [ Main ] x" gives "Main".
    content = trimmed(content);
    if (content.empty() || content.front() != '[')
        return std::nullopt;
    content.remove_prefix(1);
    return trimmed(content.substr(0, content.find(']')));
}

struct Section {
    size_t header = 0;     // index of the header line
    size_t bodyEnd = 0;    // index of the line after the section
};

// Returns the first header that matches; bodyEnd stops at the next line that reads as a header,
// whatever its name, or at the end of the text.
std::optional<Section> findSection(std::string_view text, const std::vector<Line>& lines, std::string_view section)
{
    const std::string_view wanted = trimmed(section);
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto name = headerName(contentOf(text, lines[i]));
        if (!name || !sameNameIgnoringCase(*name, wanted))
            continue;
        Section found;
        found.header = i;
        found.bodyEnd = i + 1;
        // Any line whose first non-blank byte is "[" ends the section, even if it also holds "=".
        while (found.bodyEnd < lines.size() && !headerName(contentOf(text, lines[found.bodyEnd])))
            ++found.bodyEnd;
        return found;
    }
    return std::nullopt;
}

// The line index of the key in the section, and the offset of its "=".
std::optional<std::pair<size_t, size_t>> findKey(std::string_view text, const std::vector<Line>& lines,
                                                 const Section& section, std::string_view key)
{
    const std::string_view wanted = trimmed(key);
    // The returned offset of "=" counts from the start of the whole text, not of the line, so
    // callers can use it as a text index directly.
    for (size_t i = section.header + 1; i < section.bodyEnd; ++i) {
        const std::string_view content = contentOf(text, lines[i]);
        const size_t equals = content.find('=');
        if (equals == std::string_view::npos)
            continue;
        // The key is the trimmed text before the first "=", so "a=b=c" has key "a" and value
        // "b=c".
        if (sameNameIgnoringCase(trimmed(content.substr(0, equals)), wanted))
            return std::make_pair(i, lines[i].begin + equals);
    }
    return std::nullopt;
}

// A line end inside a written text would start a line of its own.
std::string singleLine(std::string_view text)
{
    std::string line(text);
    for (char& c : line) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return line;
}

} // namespace

std::string profileValue(std::string_view text, std::string_view section, std::string_view key)
{
    const std::vector<Line> lines = splitLines(text);
    const auto found = findSection(text, lines, section);
    if (!found)
        return {};
    const auto keyLine = findKey(text, lines, *found, key);
    if (!keyLine)
        return {};
    // The value runs from after "=" to the end of the line's content, so the line end is never
    // part of it. For example, "k = v \r\n" with "=" at offset 2 gives " v ", which is trimmed to
    // "v".
    std::string_view value = text.substr(keyLine->second + 1, lines[keyLine->first].end - keyLine->second - 1);
    // The value is cut at NUL before trimming, so blanks in front of the NUL are removed as well.
    value = value.substr(0, value.find('\0'));
    return std::string(trimmed(value));
}

std::vector<std::pair<std::string, std::string>> profileSection(std::string_view text, std::string_view section)
{
    std::vector<std::pair<std::string, std::string>> keys;
    const std::vector<Line> lines = splitLines(text);
    const auto found = findSection(text, lines, section);
    if (!found)
        return keys;
    // Every line with "=" is listed, repeats and empty key names included.
    for (size_t i = found->header + 1; i < found->bodyEnd; ++i) {
        const std::string_view content = contentOf(text, lines[i]);
        const size_t equals = content.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view value = content.substr(equals + 1);
        value = value.substr(0, value.find('\0'));
        keys.emplace_back(trimmed(content.substr(0, equals)), trimmed(value));
    }
    return keys;
}

std::string withProfileValue(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value)
{
    // The new line has no blanks around "=".
    const std::string keyLine = singleLine(key) + "=" + singleLine(value);
    const std::vector<Line> lines = splitLines(text);
    std::string result(text);

    const auto found = findSection(text, lines, section);
    if (!found) {
        // A text that does not end in LF gets CR LF first, so the new header starts a line of its
        // own; an empty text gets no leading line end.
        if (!result.empty() && result.back() != '\n')
            result += "\r\n";
        result += "[" + singleLine(section) + "]\r\n" + keyLine + "\r\n";
        return result;
    }

    if (const auto existing = findKey(text, lines, *found, key)) {
        const Line& line = lines[existing->first];
        // Only the bytes between "=" and the line's end are replaced: the key's spelling, any
        // blanks before "=" and the line end stay, while blanks after "=" are replaced too.
        result.replace(existing->second + 1, line.end - existing->second - 1, singleLine(value));
        return result;
    }

    // Taking the last line that is not empty keeps trailing blank lines after the new key; a
    // section with only blank lines gets the key right after its header.
    size_t last = found->header;
    for (size_t i = found->header + 1; i < found->bodyEnd; ++i) {
        if (!trimmed(contentOf(text, lines[i])).empty())
            last = i;
    }
    const Line& after = lines[last];
    // The last line of the file may lack its line end, and then it needs CR LF before the new key.
    if (after.terminated)
        result.insert(after.next, keyLine + "\r\n");
    else
        result.insert(after.next, "\r\n" + keyLine + "\r\n");
    return result;
}

std::size_t readProfileString(std::string_view section, std::string_view key, std::string_view file,
                              std::string& value, std::size_t size)
{
    value.clear();
    std::string text;
    // A size of 0 leaves no room, since size - 1 would wrap around; like a missing file, it
    // returns 0 with an empty value.
    if (size == 0 || !readFile(file, text))
        return 0;
    std::string found = profileValue(text, section, key);
    // Keeps at most size - 1 bytes without splitting a UTF-8 character: for example, size 4 and
    // "abcdef" keep "abc".
    found.resize(plaintext::utf8CutLength(found, size - 1));
    value = std::move(found);
    return value.size();
}

bool writeProfileString(std::string_view section, std::string_view key, std::string_view value,
                        std::string_view file)
{
    std::string text;
    // A missing file reads as empty text, so the write creates it; a file that exists but cannot
    // be read refuses the write.
    if (pathExists(file) && !readFile(file, text))
        return false;
    return replaceFile(file, withProfileValue(text, section, key, value));
}

} // namespace platform
