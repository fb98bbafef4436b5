/*
 * LoadSettings reads each key of the current settings file into the public fields, turning missing
 * or unknown values into defaults, and UpdateData moves the fields to and from the controls. User
 * actions set modified. ValidateSettings runs on OK and on the close box, and it saves through
 * CheckSourceAndSave only when something changed. SaveSettings writes the fields back in a chain
 * that stops at the first failed write. The protection keys are compared with the values captured
 * at load, and only the ones that differ are written.
 */
#include "Advanced.h"

#include "FolderDialog.h"
#include "MessageText.h"

#include "platform/FileSystem.h"
#include "store/StoreFormat.h"

namespace {

constexpr char DefaultPassword[] = "zq";
// The stored value for a machine-ID source that is not set.
constexpr char NoValue[] = "NULL";
constexpr char ReportsFolder[] = "\\BugReports";
constexpr char FolderTitle[] = "Select Folder to Zip Files";
constexpr std::size_t PathLimit = 260;

bool isBlank(const std::string& text)
{
    // True for an empty text and for one of only blanks and tabs.
    return text.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

Advanced::Advanced(PackageStore& store, MessageBoxService* messages) : MachineIdSource(store, messages) {}

void Advanced::OnInitDialog()
{
    screen().setTitle(Caption);
    HideSourceFields();
    LoadSettings();
    // Cleared last, so nothing done while loading counts as a change and a save needs a real edit.
    modified = 0;
}

void Advanced::LoadSettings()
{
    // The path is fetched again on each load and each save, so both use the file that is current
    // at that moment.
    m_store.CurrentSettingsPath(m_settingsPath);
    auto read = [this](const char* key) {
        std::string value;
        // value starts empty, so a read that sets nothing yields an empty text, which each field
        // below turns into its default.
        m_store.ReadSetting(m_settingsPath, key, value);
        return value;
    };

    // Settings without an FTP target load the rest all the same: a save writes every field back,
    // and fields left empty would wipe the output folder and the machine-ID source.
    ftpServer = read(store::FtpPathKey);
    // The FTP path key comes first; the server key is read only when it gives nothing, and
    // SaveSettings writes back to the key the file uses.
    if (ftpServer.empty())
        ftpServer = read(store::FtpServerKey);
    localFolder = read(store::LocalDirectoryKey);
    // Only the exact text "1" turns a flag on; "true" or "01" leave it off.
    performFtp = read(store::PerformFtpKey) == "1" ? 1 : 0;
    passwordEnable = read(store::PasswordEnableKey) == "1" ? 1 : 0;
    ShowPasswordControls();
    // The marker is on unless the file says "0", so a missing key means on.
    passwordMarker = read(store::PasswordMarkerKey) == "0" ? 0 : 1;
    // An unknown method shows as ZipCrypto and an unknown security as None; while the user leaves
    // them alone, WriteChangedProtection does not write them.
    passwordMethod = read(store::PasswordMethodKey) == "AES256" ? "AES256" : "ZipCrypto";
    ftpSecurity = read(store::FtpSecurityKey) == "TLS" ? "TLS" : "None";
    ftpCaFile = read(store::FtpCaFileKey);
    maskSecrets = read(store::MaskSecretsKey) == "1" ? 1 : 0;
    // The baseline is taken right after the five protection fields are read, before any control is
    // touched.
    m_loadedProtection = shownProtection();
    zipPassword = read(store::PasswordValueKey);
    if (zipPassword.empty())
        zipPassword = DefaultPassword;
    // Both password fields start with the same text; ShowPasswordControls lets only one of them be
    // seen.
    passwordMirror = zipPassword;
    if (read(store::ComputerNameKey) == "1")
        ShowIdSource(IdSource::ComputerName);
    // Each source read as "NULL" stays unselected; the sources are shown in the order computer
    // name, registry entry, user-defined.
    if (const std::string value = read(store::RegistryFieldKey); value != NoValue) {
        registryField = value;
        ShowIdSource(IdSource::RegistryEntry);
    }
    if (const std::string value = read(store::UserDefinedKey); value != NoValue) {
        userDefined = value;
        ShowIdSource(IdSource::UserDefined);
    }
    UpdateData(false);
}

void Advanced::ShowPasswordControls()
{
    // Exactly one field is visible: the real one when the password is enabled, the mirror
    // otherwise.
    screen().showControl(ZipPassword, passwordEnable != 0);
    screen().showControl(PasswordMirror, passwordEnable == 0);
}

void Advanced::UpdateData(bool save)
{
    if (save) {
        ftpServer = screen().controlText(FtpServer);
        localFolder = screen().controlText(LocalFolder);
        zipPassword = screen().controlText(ZipPassword);
        passwordMirror = screen().controlText(PasswordMirror);
        performFtp = screen().controlValue(PerformFtp);
        passwordEnable = screen().controlValue(PasswordEnable);
        passwordMarker = screen().controlValue(PasswordMarker);
        passwordMethod = screen().controlText(PasswordMethod);
        ftpSecurity = screen().controlText(FtpSecurity);
        ftpCaFile = screen().controlText(FtpCaFile);
        maskSecrets = screen().controlValue(MaskSecrets);
        ReadSourceControls();
        return;
    }
    screen().setControlText(FtpServer, ftpServer);
    screen().setControlText(LocalFolder, localFolder);
    screen().setControlText(ZipPassword, zipPassword);
    screen().setControlText(PasswordMirror, passwordMirror);
    screen().setControlValue(PerformFtp, performFtp);
    screen().setControlValue(PasswordEnable, passwordEnable);
    screen().setControlValue(PasswordMarker, passwordMarker);
    screen().setControlText(PasswordMethod, passwordMethod);
    screen().setControlText(FtpSecurity, ftpSecurity);
    screen().setControlText(FtpCaFile, ftpCaFile);
    screen().setControlValue(MaskSecrets, maskSecrets);
    WriteSourceControls();
}

void Advanced::OnPerformFtpClicked()
{
    modified = 1;
    performFtp = screen().controlValue(PerformFtp);
}

void Advanced::OnPasswordEnableClicked()
{
    modified = 1;
    UpdateData(true);
    // The mirror takes the password just read, so whichever field becomes visible shows the same
    // text.
    passwordMirror = zipPassword;
    ShowPasswordControls();
    UpdateData(false);
}

void Advanced::OnPasswordChanged()
{
    LimitText(ZipPassword, TextLimit);
    modified = 1;
}

void Advanced::OnProtectionChanged()
{
    modified = 1;
}

Advanced::Protection Advanced::shownProtection() const
{
    // The values are written in the settings file's own form, so they compare directly with the
    // baseline; marker 1 gives "1".
    return {passwordMarker ? "1" : "0", passwordMethod, ftpSecurity, ftpCaFile, maskSecrets ? "1" : "0"};
}

void Advanced::OnBrowseLocalFolder()
{
    CFolderDialog picker(FolderTitle, screen().controlText(LocalFolder), BIF_RETURNONLYFSDIRS | FD_NON_ROOT);
    if (screen().runModal(picker) == box::AnswerOk) {
        std::string folder = picker.selectedFolder();
        // The output always goes into a BugReports folder: "D:\Out" becomes "D:\Out\BugReports\",
        // and "D:\Out\BugReports" only gains the final backslash.
        if (!folder.ends_with(ReportsFolder))
            folder += ReportsFolder;
        folder += "\\";
        // A result over PathLimit leaves the field unchanged.
        if (folder.size() > PathLimit)
            Show(MessageKind::Information, PathTooLongText, box::Ok | box::IconInformation);
        else
            screen().setControlText(LocalFolder, folder);
    }
    // Set even when the picker was cancelled.
    modified = 1;
}

bool Advanced::ValidateSettings()
{
    UpdateData(true);
    // The settings file keeps no blanks around a value, so a password of blanks is none.
    if (passwordEnable && isBlank(zipPassword)) {
        Show(MessageKind::Error, MissingPasswordText, box::Ok | box::IconError);
        return false;
    }
    // No CA file means the system's store; a named one must be a file that is there.
    if (!isBlank(ftpCaFile) && (!platform::pathExists(ftpCaFile) || platform::isFolder(ftpCaFile))) {
        // A named CA file must exist and must not be a folder.
        Show(MessageKind::Error, "The FTP CA file '" + ftpCaFile + "' does not exist.", box::Ok | box::IconError);
        return false;
    }
    // With no machine-ID source the user's answer decides, and nothing is saved.
    if (!AnySourceSelected())
        return Confirm(NoMachineIdText);
    // Unchanged settings close the dialog without any write.
    if (!modified)
        return true;
    return CheckSourceAndSave();
}

// The path is stored as the registry check rewrote it.
bool Advanced::CheckRegistryField()
{
    std::string path;
    // CheckRegistryPath fills path; on failure registryField keeps its old value.
    if (!CheckRegistryPath(path))
        return false;
    registryField = path;
    screen().setControlText(RegistryField, registryField);
    // The whole dialog is refilled from the fields.
    UpdateData(false);
    return true;
}

bool Advanced::SaveSettings()
{
    UpdateData(true);
    m_store.CurrentSettingsPath(m_settingsPath);
    std::string ftpPath;
    m_store.ReadSetting(m_settingsPath, store::FtpPathKey, ftpPath);
    // The server goes to the key the file already uses: the path key if it holds a value, else the
    // server key.
    if (!WriteSetting(ftpPath.empty() ? store::FtpServerKey : store::FtpPathKey, ftpServer))
        return false;
    // Runs before the chain of writes, whether or not they then succeed.
    ClearUnusedSources();
    // && stops at the first failed write, and the keys after it keep their old values.
    const bool written = WriteSetting(store::LocalDirectoryKey, localFolder) &&
                         WriteSetting(store::PerformFtpKey, performFtp ? "1" : "0") &&
                         WriteSetting(store::PasswordEnableKey, passwordEnable ? "1" : "0") &&
                         WriteSetting(store::PasswordValueKey, zipPassword) && WriteChangedProtection()
                         && WriteSourceKeys(m_settingsPath);
    // The controls are refilled even when a write failed.
    UpdateData(false);
    return written;
}

bool Advanced::WriteChangedProtection()
{
    struct Key {
        const char* name;
        // A pointer to member lets one loop compare and write all five protection keys.
        std::string Protection::*value;
    };
    static const Key keys[] = {
        {store::PasswordMarkerKey, &Protection::marker}, {store::PasswordMethodKey, &Protection::method},
        {store::FtpSecurityKey, &Protection::security},  {store::FtpCaFileKey, &Protection::caFile},
        {store::MaskSecretsKey, &Protection::mask},
    };
    const Protection shown = shownProtection();
    for (const Key& key : keys) {
        // Only changed keys are written; switching the method to AES256 writes the method key
        // alone.
        if (shown.*key.value != m_loadedProtection.*key.value && !WriteSetting(key.name, shown.*key.value))
            return false;
    }
    // The baseline moves only after every changed key was written, so after a failure the next
    // save writes the same keys again.
    m_loadedProtection = shown;
    return true;
}

bool Advanced::WriteSetting(const std::string& key, const std::string& value)
{
    return m_store.WriteSetting(m_settingsPath, key, value);
}

void Advanced::OnOK()
{
    if (ValidateSettings())
        screen().endDialog(box::AnswerOk);
}

void Advanced::OnCancel()
{
    screen().endDialog(MessageAnswer(MessageButton::Cancel));
}

void Advanced::OnClose()
{
    // When a check fails the dialog stays open.
    if (ValidateSettings())
        screen().endDialog(MessageAnswer(MessageButton::Cancel));
}
