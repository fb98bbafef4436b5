// The registry path operations of the store, over the registry's own path module.
#include "store/PackageStore.h"

#include "registry/RegistryPath.h"

// Each of these four operations hands its arguments to the registry module's function of the same
// role and returns its result unchanged; the store adds no check or conversion of its own.
bool PackageStore::ParseRegistryRoot(std::string& path, std::string& root, unsigned int& handle) const
{
    return registry::parseRegistryRoot(path, root, handle);
}

bool PackageStore::AbbreviateRegistryPath(const std::string& path, std::string& output) const
{
    return registry::abbreviateRegistryPath(path, output);
}

bool PackageStore::CheckRegistryPath(std::string& path) const
{
    return registry::checkRegistryPath(path);
}

bool PackageStore::ReadRegistryValue(std::string& path, std::string& output, bool valueOnly) const
{
    return registry::readRegistryValue(path, output, valueOnly);
}
