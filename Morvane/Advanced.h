// The Settings dialog: shows and changes section CONFIGURATION of the current settings file
// (FTP server, local output folder, FTP transfer, ZIP password, machine-ID source, and the
// protections: password marker, encryption method, FTP security and its CA file, masking of
// secrets), validates what the user entered, asks, and writes every value in one go. Nothing is
// written when nothing was changed, and nothing is written before every check has passed. A
// protection key is written only when its shown value was changed, so a value the dialog cannot
// show stays as the file has it.
#pragma once

#include "MachineIdSource.h"

#include <string>

class Advanced : public MachineIdSource {
public:
    // The controls beside those of the machine-ID source.
    enum Control : int {
        PasswordMirror = 1024,
        ZipPassword = 1027,
        LocalFolderButton = 1032,
        LocalFolder = 1042,
        FtpServer = 1049,
        PerformFtp = 1050,
        PasswordEnable = 1052,
        PasswordMarker = 1080,
        PasswordMethod = 1081,
        FtpSecurity = 1082,
        FtpCaFile = 1083,
        MaskSecrets = 1084,
    };

    static constexpr const char* Caption = "Settings";

    // Without a message-box service no box is shown (every question answers -1).
    Advanced(PackageStore& store, MessageBoxService* messages);

    // Loads the settings; what loading changes does not count as a change of the user's.
    void OnInitDialog() override;

    void LoadSettings();
    // Checks what was entered; true when the dialog may close. Saves after a confirmation.
    bool ValidateSettings();
    // Writes every value; false when a write failed (the first failure stops the rest).
    bool SaveSettings() override;
    bool CheckRegistryField() override;

    // User actions, beside those of the machine-ID source.
    void OnPerformFtpClicked();
    void OnPasswordEnableClicked();
    void OnPasswordChanged();
    void OnBrowseLocalFolder();
    // Any of the protection controls changed.
    void OnProtectionChanged();
    void OnOK() override;
    // The Cancel button: ends at once, nothing saved.
    void OnCancel() override;
    // The window's close box: the checks of OK, ending as Cancel.
    void OnClose() override;

    void UpdateData(bool save) override;

    std::string ftpServer;
    std::string localFolder;
    std::string zipPassword;
    std::string passwordMirror;
    int performFtp = 0;
    int passwordEnable = 0;
    int passwordMarker = 1;                 // "Password Marker": 0 or 1
    std::string passwordMethod = "ZipCrypto"; // "Password Method": "ZipCrypto" or "AES256"
    std::string ftpSecurity = "None";       // "FTP Security": "None" or "TLS"
    std::string ftpCaFile;                  // "FTP CA File"
    int maskSecrets = 0;                    // "Mask Secrets": 0 or 1

private:
    // The protection keys as shown when loaded.
    struct Protection {
        std::string marker, method, security, caFile, mask;
    };
    Protection shownProtection() const;
    bool WriteChangedProtection();

    void ShowPasswordControls();
    bool WriteSetting(const std::string& key, const std::string& value);

    std::string m_settingsPath;
    Protection m_loadedProtection;
};
