/*
 * Builds the two composed names of store files: numbered list keys such as "2)Filenum", and
 * section header lines.
 */
#include "store/StoreFormat.h"

namespace store {

std::string numberedKey(int number, std::string_view name)
{
    return std::to_string(number) + ")" + std::string(name);
}

std::string sectionHeader(std::string_view section)
{
    return "[" + std::string(section) + "]";
}

} // namespace store
