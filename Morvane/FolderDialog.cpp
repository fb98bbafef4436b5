/*
 * Lets the user pick a folder in a tree of Linux-form paths, while checking each selection in
 * Windows form. The start folder is converted for the tree, and each selection is converted back
 * and tested against the flags given at construction. OK is enabled only for an allowed folder,
 * and OnChosen keeps its Windows form.
 */
#include "FolderDialog.h"

#include "driveinfo.h"

#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"
#include "text/PlainText.h"

#include <cstdint>

namespace {

// The folder in the system's form; empty when it has none.
std::string windowsForm(const std::string& folder)
{
    std::string path;
    // Empty input and a failed conversion both give an empty path.
    if (folder.empty() || !platform::toWindowsPath(folder, path))
        return {};
    return path;
}

} // namespace

CFolderDialog::CFolderDialog(const std::string& title, const std::string& initialFolder, unsigned int flags)
    : m_title(title), m_initialFolder(initialFolder), m_flags(flags)
{
}

void CFolderDialog::OnInitialized()
{
    screen().setTitle(m_title);
    std::string folder;
    if (!m_initialFolder.empty() && platform::toLinuxPath(m_initialFolder, folder))
        screen().setControlText(FolderTree, folder);
}

void CFolderDialog::OnSelChanged(const std::string& folder)
{
    // The upper-cased copy is used only for the checks.
    const std::string path = plaintext::asciiUpper(windowsForm(folder));
    std::uint32_t attributes = 0;
    bool allowed = !path.empty() && platform::getFileAttributes(path, attributes);
    std::string status = allowed ? "" : InvalidFolderText;
    // The flags are tested in order, each only when the ones before passed, so the status names
    // the first failure.
    if (allowed && (m_flags & FD_LOCAL_DRIVE)) {
        allowed = !driveinfo::IsNetworkPath(path);
        status = allowed ? "" : LocalDriveText;
    }
    if (allowed && (m_flags & FD_FIXED_DRIVE)) {
        allowed = driveinfo::IsFixedDrivePath(path);
        status = allowed ? "" : FixedDriveText;
    }
    if (allowed && (m_flags & FD_WRITABLE)) {
        allowed = !driveinfo::IsReadOnlyPath(path);
        status = allowed ? "" : WritableText;
    }
    if (allowed && (m_flags & FD_NON_ROOT)) {
        // "C:\" is three characters, so drive roots are refused while "C:\A" passes.
        allowed = path.size() > 3;
        status = allowed ? "" : NonRootText;
    }
    screen().enableControl(OkButton, allowed);
    screen().setControlText(StatusText, status);
}

int CFolderDialog::OnChosen(const std::string& folder)
{
    const std::string path = windowsForm(folder);
    // NoPath when the chosen folder has no Windows form; selectedFolder then keeps its old value.
    if (path.empty())
        return NoPath;
    m_selectedFolder = path;
    return box::AnswerOk;
}
