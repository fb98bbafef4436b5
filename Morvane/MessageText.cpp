/*
 * Fills "%s" placeholders from left to right and builds each field's invalid-character text.
 */
#include "MessageText.h"

std::string withArguments(std::string text, std::initializer_list<std::string> arguments)
{
    std::size_t at = 0;
    for (const std::string& argument : arguments) {
        at = text.find("%s", at);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, argument);
        // Searching resumes after the inserted argument, so a "%s" inside an argument is never
        // replaced.
        at += argument.size();
    }
    return text;
}

std::string InvalidCharacterMessage(const std::string& field, const std::string& character)
{
    std::string text = InvalidCharacterText;
    text.replace(text.find(FileFormatFieldName), std::string(FileFormatFieldName).size(), field);
    return withArguments(text, {character});
}
