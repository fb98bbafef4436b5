/*
 * Runs the dialog for one file rule or one registry rule. OnInitDialog shows only the controls of
 * the chosen mode and copies the public fields into them. The user actions keep fields and
 * controls in step through UpdateData. OnOK reads every control back, runs that mode's checks and
 * ends the dialog only when they pass. The starting folder and file format are kept at start-up,
 * so an update that leaves them as they were is not refused as a duplicate. Every error box goes
 * through ShowError, so without a message-box service a refusal is silent.
 */
#include "AddUpdateLine.h"

#include "BrowseReg.h"
#include "FolderDialog.h"
#include "MessageText.h"

#include "registry/TextEncoding.h"
#include "text/PlainText.h"

#include <array>

namespace {

constexpr char InvalidFileFormat[] = "Missing or invalid value in the File Format field.";        // 5
constexpr char InvalidFolder[] = "Missing or invalid value in the Folder field.";                 // 6
constexpr char InvalidNumberOfFiles[] = "Missing or invalid value in the Number of Files field."; // 7
constexpr char InvalidRegistryPath[] = "Missing or invalid value in the Registry Path.";          // 34
// ValidateFileRule strips "New " from this text, so the box reads "file already exists in package
// '...'" with the package name filled in.
constexpr char FileRuleExists[] = "New file already exists in package '%s'";                       // 1088
constexpr char RegistryRuleExists[] = "Registry path already exists in package '%s'";             // 1089

// Titles 15 to 18, by mode and by adding or updating.
constexpr std::array<std::array<const char*, 2>, 2> Titles = {{
    {"Update File", "Add File"},
    {"Update Registry Path", "Add Registry Path"},
}};

constexpr char FolderTitle[] = "Select Folder to Gather Files";
// A rule reaches the main window's lists as one text whose fields this separates, so neither
// the folder nor the file format can hold it.
constexpr char RuleSeparator[] = ",";
// The longest folder text taken from the folder picker, counting the backslash that OnBrowseFolder
// appends.
constexpr std::size_t PathLimit = 260;

// These are shown in file mode and hidden in registry mode, and RegistryModeControls the reverse,
// so each mode has its own OK and Cancel buttons.
constexpr std::array<int, 10> FileModeControls = {
    AddUpdateLine::FolderLabel,        AddUpdateLine::FolderField,       AddUpdateLine::FolderButton,
    AddUpdateLine::FileFormatLabel,    AddUpdateLine::FileFormatField,   AddUpdateLine::NumberOfFilesLabel,
    AddUpdateLine::NumberOfFilesList,  AddUpdateLine::RecursiveCheck,    AddUpdateLine::OkButton,
    AddUpdateLine::CancelButton,
};
constexpr std::array<int, 5> RegistryModeControls = {
    AddUpdateLine::RegistryPathLabel,  AddUpdateLine::RegistryPathField, AddUpdateLine::RegistryBrowseButton,
    AddUpdateLine::RegistryOkButton,   AddUpdateLine::RegistryCancelButton,
};

void removeAll(std::string& text, const std::string& part)
{
    // Searching again from the erased position finds any later occurrences; removing "New " from
    // "New file" leaves "file".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // For "  12 " first is 2 and the last non-blank is at 3, so the result is "12"; a text of only
    // blanks and tabs gives an empty one.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A registry rule as the duplicate check compares it.
std::string comparableKeyPath(const std::string& path)
{
    // Lower-cased and ended with a backslash, so "HKLM\Software" and "hklm\SOFTWARE\" compare
    // equal.
    std::string text = plaintext::asciiLower(path);
    if (!text.ends_with('\\'))
        text += '\\';
    return text;
}

// The list position of a number of files ("1" is 0); -1 for a text that is no number in 1 to 24.
int numberPosition(const std::string& number)
{
    const std::string digits = trimmed(number);
    // At most two digits, so stoi can neither throw nor overflow; "100", "-3" and "1a" give -1
    // before any conversion.
    if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const int value = std::stoi(digits);
    // "07" gives 7 and position 6; "0" and "25" fall outside 1 to MaximumNumberOfFiles and give
    // -1.
    return value >= 1 && value <= AddUpdateLine::MaximumNumberOfFiles ? value - 1 : -1;
}

} // namespace

// The list position of each item is its number minus one, as numberPosition and UpdateData assume.
std::vector<std::string> AddUpdateLine::NumberOfFilesItems()
{
    std::vector<std::string> items;
    for (int number = 1; number <= MaximumNumberOfFiles; ++number)
        items.push_back(std::to_string(number));
    return items;
}

// The file-format notice gets the store, the field's name and the rule separator;
// OnFileFormatChanged passes it each edit.
AddUpdateLine::AddUpdateLine(PackageStore& store, MessageBoxService* messages)
    : m_store(store), m_messages(messages), m_fileFormatNotice(store, FileFormatFieldName, false, RuleSeparator)
{
}

void AddUpdateLine::OnInitDialog()
{
    // Any mode other than FileRuleMode is handled as registry mode.
    const bool fileMode = mode == FileRuleMode;
    for (int control : FileModeControls)
        screen().showControl(control, fileMode);
    for (int control : RegistryModeControls)
        screen().showControl(control, !fileMode);
    // The file-format button is hidden in both modes.
    screen().showControl(FileFormatButton, false);
    screen().resize(Width, fileMode ? FileModeHeight : RegistryModeHeight);
    screen().centreOnScreen();
    // The row is chosen by mode and the column by adding, so updating a registry rule gives
    // "Update Registry Path".
    screen().setTitle(Titles[fileMode ? 0 : 1][adding ? 1 : 0]);
    if (fileMode) {
        // Captured before the controls are filled; ValidateFileRule lets an update keep exactly
        // these values even when another rule matches them.
        m_initialFileFormat = fileFormat;
        m_initialFolder = folder;
    }
    UpdateData(false);
    // A new rule starts at "1" file, whatever numberOfFiles held.
    if (adding)
        SelectNumberOfFiles(0);
}

void AddUpdateLine::UpdateData(bool save)
{
    if (save) {
        fileFormat = screen().controlText(FileFormatField);
        const int position = screen().controlValue(NumberOfFilesList);
        // Maps the list position back to a number: position 4 gives "5", and no selection (-1)
        // gives an empty text that ValidateFileRule refuses.
        numberOfFiles = position >= 0 && position < MaximumNumberOfFiles ? std::to_string(position + 1) : "";
        folder = screen().controlText(FolderField);
        recursive = screen().controlValue(RecursiveCheck) ? 1 : 0;
        registryPath = screen().controlText(RegistryPathField);
        return;
    }
    screen().setControlText(FileFormatField, fileFormat);
    // A numberOfFiles outside 1 to 24 clears the list selection with -1.
    screen().setControlValue(NumberOfFilesList, numberPosition(numberOfFiles));
    screen().setControlText(FolderField, folder);
    screen().setControlValue(RecursiveCheck, recursive);
    screen().setControlText(RegistryPathField, registryPath);
}

void AddUpdateLine::SelectNumberOfFiles(int position)
{
    screen().setControlValue(NumberOfFilesList, position);
    // The field is set as well, so it matches the list without another UpdateData.
    numberOfFiles = std::to_string(position + 1);
}

void AddUpdateLine::OnFileFormatChanged()
{
    const std::string typed = screen().controlText(FileFormatField);
    // Only a text over FileFormatLimit bytes is rewritten, cut to the prefix length that
    // registry::prefixWithoutSplit returns for the limit.
    if (typed.size() > FileFormatLimit)
        screen().setControlText(FileFormatField, typed.substr(0, registry::prefixWithoutSplit(typed, FileFormatLimit)));
    UpdateData(true);
    // A format without a wildcard, or "*.*", pins Number of Files to "1": "report.txt" resets the
    // list, while "*.log" leaves it.
    if (fileFormat.find('*') == std::string::npos || fileFormat == "*.*")
        SelectNumberOfFiles(0);
    // The notice returns an empty text when it has nothing to report.
    if (const std::string message = m_fileFormatNotice.OnEdit(fileFormat); !message.empty())
        ShowError(message);
}

void AddUpdateLine::OnBrowseFolder()
{
    CFolderDialog picker(FolderTitle, screen().controlText(FolderField), BIF_RETURNONLYFSDIRS | FD_NON_ROOT);
    if (screen().runModal(picker) != box::AnswerOk)
        return;
    // Stored folders end in a backslash: "C:\Data" becomes "C:\Data\", 8 characters, which must
    // stay within PathLimit.
    const std::string chosen = picker.selectedFolder() + "\\";
    if (chosen.size() > PathLimit) {
        ShowError(PathTooLongText);
        return;
    }
    folder = chosen;
    screen().setControlText(FolderField, folder);
}

void AddUpdateLine::OnBrowseRegistry()
{
    // Value mode 0 lets the browser offer keys only, since a registry rule names a key.
    BrowseReg browser(m_store, m_messages, 0);
    if (screen().runModal(browser) != box::AnswerOk)
        return;
    screen().setControlText(RegistryPathField, browser.resultPath);
    // Reads every control back, so registryPath holds the chosen path at once.
    UpdateData(true);
}

void AddUpdateLine::OnOK()
{
    // Only the current mode's checks run; on failure the dialog stays open with the error shown.
    if (mode == FileRuleMode ? ValidateFileRule() : ValidateRegistryRule())
        screen().endDialog(box::AnswerOk);
}

void AddUpdateLine::OnCancel()
{
    screen().endDialog(MessageAnswer(MessageButton::Cancel));
}

bool AddUpdateLine::ValidateFileRule()
{
    // The checks run in this order and stop at the first failure, so one OK shows at most one box.
    UpdateData(true);
    if (fileFormat.empty()) {
        ShowError(InvalidFileFormat);
        return false;
    }
    std::string offending;
    // CheckNameCharacters hands back the offending characters for the message.
    if (!m_store.CheckNameCharacters(fileFormat, false, offending)) {
        ShowError(InvalidCharacterMessage(FileFormatFieldName, offending));
        return false;
    }
    // The comma separates the fields of a stored rule, so neither the file format nor the folder
    // may hold one.
    if (fileFormat.find(',') != std::string::npos) {
        ShowError(InvalidCharacterMessage(FileFormatFieldName, ","));
        return false;
    }
    // A format this long is refused and the field emptied, so the user starts over.
    if (fileFormat.size() >= FileFormatLimit) {
        ShowError(InvalidFileFormat);
        fileFormat.clear();
        screen().setControlText(FileFormatField, fileFormat);
        return false;
    }
    // A folder needs ":\" somewhere, as in a drive path, or must start with ".\"; "Data\" fails
    // both.
    if (folder.find(":\\") == std::string::npos && !folder.starts_with(".\\")) {
        ShowError(InvalidFolder);
        return false;
    }
    if (folder.find(',') != std::string::npos) {
        ShowError(InvalidCharacterMessage(FolderFieldName, ","));
        return false;
    }
    // Only an empty or blank number is refused here, since UpdateData(true) has already turned a
    // missing list selection into an empty text.
    if (trimmed(numberOfFiles).empty()) {
        ShowError(InvalidNumberOfFiles);
        SelectNumberOfFiles(0);
        return false;
    }
    // Folder and format are joined with a comma and lower-cased: "C:\Logs\" and "*.LOG" give
    // "c:\logs\,*.log".
    const std::string candidate = plaintext::asciiLower(folder + "," + fileFormat);
    for (std::size_t i = 0; i < existingFileRules.size(); ++i) {
        const FileRule& rule = existingFileRules[i];
        // Rules that differ, and the rule being updated at ruleIndex, are skipped; a ruleIndex of
        // -1 skips none.
        if (plaintext::asciiLower(rule.Directory + "," + rule.FileFormat) != candidate || static_cast<int>(i) == ruleIndex)
            continue;
        // A rule that already held these very values may keep them.
        if (fileFormat == m_initialFileFormat && folder == m_initialFolder)
            return true;
        std::string message = FileRuleExists;
        removeAll(message, "New ");
        ShowError(withArguments(message, {packageName}));
        return false;
    }
    return true;
}

bool AddUpdateLine::ValidateRegistryRule()
{
    UpdateData(true);
    // A path without a backslash is refused before the store is asked.
    if (registryPath.find('\\') == std::string::npos) {
        ShowError(InvalidRegistryPath);
        return false;
    }
    std::string path = registryPath;
    std::string unused;
    // CheckRegistryPath may rewrite the copy; reading a value at that path must then succeed,
    // though the data read is not used.
    if (!m_store.CheckRegistryPath(path) || !m_store.ReadRegistryValue(path, unused, false)) {
        ShowError(InvalidRegistryPath);
        return false;
    }
    // The rewritten path goes into the field and is read back, so registryPath is returned in that
    // form.
    screen().setControlText(RegistryPathField, path);
    UpdateData(true);
    const std::string candidate = comparableKeyPath(registryPath);
    for (std::size_t i = 0; i < existingRegistryRules.size(); ++i) {
        // Case and a trailing backslash do not matter here, and the rule being updated is skipped.
        if (comparableKeyPath(existingRegistryRules[i].KeyPath) == candidate && static_cast<int>(i) != ruleIndex) {
            ShowError(withArguments(RegistryRuleExists, {packageName}));
            return false;
        }
    }
    return true;
}

void AddUpdateLine::ShowError(const std::string& text)
{
    if (m_messages)
        m_messages->show(MessageKind::Error, text, box::Ok | box::IconError);
}
