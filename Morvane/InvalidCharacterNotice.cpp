/*
 * Keeps, between edits, the forbidden characters that the field's text held at the last edit, so
 * each edit reports only characters that were not there before. A character counts as forbidden
 * when alsoForbidden holds it or when the store's name check rejects it on its own.
 */
#include "InvalidCharacterNotice.h"

#include "MessageText.h"

InvalidCharacterNotice::InvalidCharacterNotice(const PackageStore& store, std::string field, bool forbidStar,
                                               std::string alsoForbidden)
    : m_store(store), m_field(std::move(field)), m_forbidStar(forbidStar), m_alsoForbidden(std::move(alsoForbidden))
{
}

bool InvalidCharacterNotice::Forbidden(char c) const
{
    std::string unused;
    return m_alsoForbidden.find(c) != std::string::npos ||
           !m_store.CheckNameCharacters(std::string(1, c), m_forbidStar, unused);
}

std::string InvalidCharacterNotice::OnEdit(const std::string& text)
{
    std::string present;
    for (char c : text) {
        if (present.find(c) == std::string::npos && Forbidden(c))
            present += c;
    }
    std::string fresh;
    for (char c : present) {
        if (m_told.find(c) == std::string::npos)
            fresh += c;
    }
    m_told = present;
    if (fresh.empty())
        return {};
    // Several new ones at once (pasted): the one the whole check would name.
    std::string offending;
    // If the store accepts the new set (as for a character that only alsoForbidden bans) or names
    // no character, the first new character is named instead.
    if (m_store.CheckNameCharacters(fresh, m_forbidStar, offending) || offending.empty())
        offending = fresh.substr(0, 1);
    return InvalidCharacterMessage(m_field, offending);
}
