// Registry paths in text form: recognising their root, the short form used in file names, and
// the checks of a key or value path over the hive. The store offers these as its registry path
// operations (PackageStore.h), where their contracts are stated.
#pragma once

#include <string>

namespace registry {

bool parseRegistryRoot(std::string& path, std::string& root, unsigned int& handle);
bool abbreviateRegistryPath(const std::string& path, std::string& output);
bool checkRegistryPath(std::string& path);
bool readRegistryValue(std::string& path, std::string& output, bool valueOnly);

} // namespace registry
