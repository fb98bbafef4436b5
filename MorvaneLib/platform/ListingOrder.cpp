/*
 * Orders names case-insensitively by ASCII upper case, with plain byte order breaking ties.
 */
#include "platform/FolderNames.h"

#include "text/PlainText.h"

#include <algorithm>

namespace platform {

bool comesBeforeInListing(std::string_view a, std::string_view b)
{
    const auto upperLess = [](char x, char y) {
        return static_cast<unsigned char>(plaintext::asciiUpper(x)) < static_cast<unsigned char>(plaintext::asciiUpper(y));
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), upperLess))
        return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), upperLess))
        return false;
    // Only names equal but for case reach here, so 'Apple' precedes 'apple'.
    return a < b;
}

} // namespace platform
