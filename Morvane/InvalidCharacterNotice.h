// Points out, as the user types, a character that a field may not hold: once when it appears in
// the field, not again on every further keystroke while it stays there. A character that leaves
// the field and is typed again is pointed out again.
#pragma once

#include "store/PackageStore.h"

#include <string>

class InvalidCharacterNotice {
public:
    // field names the field in the message ("File Format", "Package Name", ...); forbidStar as
    // for CheckNameCharacters, which alsoForbidden extends.
    InvalidCharacterNotice(const PackageStore& store, std::string field, bool forbidStar,
                           std::string alsoForbidden = {});

    // The message for the field's new text, or "" when there is nothing new to point out.
    std::string OnEdit(const std::string& text);

private:
    bool Forbidden(char c) const;

    const PackageStore& m_store;
    std::string m_field;
    bool m_forbidStar;
    std::string m_alsoForbidden;
    // The forbidden characters of the text that the user has been told of.
    std::string m_told;
};
