// The process's environment variables.
#pragma once

#include <string>

namespace platform {

// Fills value and returns true when the variable is set (possibly to an empty text).
bool environmentValue(const std::string& name, std::string& value);

} // namespace platform
