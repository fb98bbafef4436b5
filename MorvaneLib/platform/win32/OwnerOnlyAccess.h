// The access the Windows back-end gives what it keeps from other users (the archive and the other
// files it writes, the working folder and its lock files), as file modes 0600 and 0700 do on
// Linux: one entry granting full access to the user the process runs as (its token's user) and
// no other, in a protected list, so nothing comes from the folder above. A folder's entry is
// also inherited by what is made inside it. The descriptor goes to CreateFileW or
// CreateDirectoryW for what they create; an existing file or folder keeps its own access until
// it is given this one through an open handle. When the process's user cannot be found the
// object is not valid and nothing may be created with it.
#pragma once

#include <windows.h>

namespace platform {

class OwnerOnlyAccess {
public:
    enum class Kind { File, Folder };

    explicit OwnerOnlyAccess(Kind kind);
    ~OwnerOnlyAccess();
    OwnerOnlyAccess(const OwnerOnlyAccess&) = delete;
    OwnerOnlyAccess& operator=(const OwnerOnlyAccess&) = delete;

    bool valid() const { return m_descriptor != nullptr; }
    // For the calls that create; only when valid.
    SECURITY_ATTRIBUTES* attributes() { return &m_attributes; }
    // Replaces the access list of an open file or folder (its handle has WRITE_DAC).
    bool applyTo(HANDLE handle) const;

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    SECURITY_ATTRIBUTES m_attributes{};
};

} // namespace platform
