// The names the store's INI files are made of: the files of the store folder, their sections,
// the keys of their lists and the one way a list key is numbered ("0)Name", "1)Name", ...).
// Every reader and writer of a store file takes its names from here, the status file's included.
#pragma once

#include <string>
#include <string_view>

namespace store {

inline constexpr char DefaultSettingsName[] = "Morvane.ini";
inline constexpr char CurrentSettingsName[] = "Current_Morvane.ini";
inline constexpr char DefaultPackagePrefix[] = "package_";
inline constexpr char CurrentPackagePrefix[] = "Current_Package_";
// A default file's copy is named "Current_" followed by the default's own name.
inline constexpr char CurrentCopyPrefix[] = "Current_";
// The spelling under which the package dialog restores a default package.
inline constexpr char RestoredPackagePrefix[] = "current_package_";
inline constexpr char StoreFileExtension[] = ".ini";

inline constexpr char ConfigurationSection[] = "CONFIGURATION";
inline constexpr char SelectionSection[] = "SELECT PACKAGE";
inline constexpr char FilesSection[] = "FILES";
inline constexpr char RegistrySection[] = "REGISTRY";

inline constexpr char SelectionNameKey[] = "Name";
inline constexpr char FilenumKey[] = "Filenum";
inline constexpr char DirectoryKey[] = "Directory";
inline constexpr char FileFormatKey[] = "FileFormat";
inline constexpr char RecursiveKey[] = "Recursive";
inline constexpr char KeyPathKey[] = "HKEY";

// The keys of a settings file's CONFIGURATION section.
inline constexpr char LocalDirectoryKey[] = "Local Directory";
inline constexpr char FtpPathKey[] = "FTP Path";
inline constexpr char FtpServerKey[] = "FTP Server";
inline constexpr char PerformFtpKey[] = "Perform FTP";
inline constexpr char PasswordEnableKey[] = "Password Enable";
inline constexpr char PasswordValueKey[] = "Password Value";
inline constexpr char PasswordMarkerKey[] = "Password Marker";
inline constexpr char PasswordMethodKey[] = "Password Method";
inline constexpr char FtpSecurityKey[] = "FTP Security";
inline constexpr char FtpCaFileKey[] = "FTP CA File";
inline constexpr char MaskSecretsKey[] = "Mask Secrets";
inline constexpr char ComputerNameKey[] = "Computer Name";
inline constexpr char RegistryFieldKey[] = "Registry Field";
inline constexpr char UserDefinedKey[] = "User Defined";

// The key of entry number of a list: the number in decimal, ")" and the key's name.
std::string numberedKey(int number, std::string_view name);

// The header line of a section, without its line end: "[" section "]".
std::string sectionHeader(std::string_view section);

} // namespace store
