// The package and row commands of the main window's options panel. Every change made in the
// lists is written back to the current copy of the package at once.
#include "MorvaneDlg.h"

#include "AddUpdateLine.h"
#include "ListPackage.h"
#include "MessageText.h"
#include "NewPackage.h"
#include "PackageManagement.h"

#include "Morvane/MorvaneLib.h"
#include "platform/FileSystem.h"
#include "text/PlainText.h"

#include <algorithm>

namespace {

constexpr char NoFileToDelete[] = "No file was selected for delete. Please select file.";                     // 10
constexpr char ConfirmDeletePackage[] = "Are you sure you want to delete the '%s' package?\n\n";                // 14
constexpr char ConfirmDeleteFile[] =
    "Are you sure you want to delete the \n '%s%s' \n file from package '%s'? \n\n";                           // 19
constexpr char ConfirmDeleteRegistry[] =
    "Are you sure you want to delete the \n  '%s'  \n Registry Path from package '%s'? \n\n";                   // 20
constexpr char ConfirmRestoreFiles[] =
    "Are you sure you want to restore the file list of package '%s' to its default value? \n\n";               // 21
constexpr char ConfirmRestoreRegistry[] =
    "Are you sure you want to restore the registry list of package '%s' to its default value? \n\n";           // 22
constexpr char NoRegistryToDelete[] = "No Registry was selected for delete. Please select Registry.";          // 1091
constexpr char NoRegistryToUpdate[] = "No Registry was selected for update. Please select Registry.";          // 1092
constexpr char NoFileToUpdate[] = "No file was selected for update. Please select file.";                      // 1093
constexpr char ConfirmDeleteUnrestorable[] =
    " Are you sure you want to delete package '%s'?\n This package cannot be restored.\n\n";                   // 1097
// Filled with the package name, then the path of the file that could not be created.
constexpr char PackageNotCreated[] = "Package '%s' could not be created as '%s'.";

// Trims only spaces and tabs; a name made only of blanks trims to empty.
std::string trimmedName(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A rule's folder, file format or path as the duplicate check compares it.
std::string comparable(const std::string& text)
{
    // For example, "  Logs " and "logs" compare equal, as do "*.TXT" and "*.txt".
    return plaintext::asciiLower(trimmedName(text));
}

} // namespace

bool MorvaneDlg::CheckPackageName(const std::string& name)
{
    // Only emptiness is checked; an empty combo text means no package is shown.
    if (!name.empty())
        return true;
    ShowError(InvalidPackageNameText);
    return false;
}

bool MorvaneDlg::CreatePackage(const std::string& name)
{
    const std::string file = m_store.CurrentPackagePath(name);
    // An existing package is reported but still counts as success, so callers go on to select it;
    // OnTemporaryPackage reuses an existing Temporary package this way.
    if (platform::pathExists(file)) {
        ShowError(withArguments(PackageExistsText, {name}));
        return true;
    }
    if (!m_store.CreateCurrentPackage(name)) {
        ShowError(withArguments(PackageNotCreated, {name, file}));
        return false;
    }
    // A failed selection write is reported, but the package stays created and the call still
    // returns true.
    if (!m_store.AppendToSelection({name}))
        ShowError(withArguments(SettingsNotWrittenText, {m_store.CurrentSettingsPath()}));
    // Refilling leaves nothing selected in the combo, so callers select the package themselves.
    FillPackageCombo();
    return true;
}

void MorvaneDlg::AddOrUpdateRow(bool isNew, const std::string& filesNum, const std::string& folder,
                                const std::string& fileFormat, int recursive)
{
    const int tab = SelectedTab();
    ListCtrlPackage& list = tab == RegistryTab ? registryList : fileList;
    int row = SelectedRow();
    if (isNew) {
        // A rule equal to one already in the list is dropped without a message and nothing is
        // saved.
        if (IsDuplicateRow(folder, fileFormat))
            return;
        const int selected = row;
        // New rows go at the end, and row now points at the one just inserted.
        row = list.InsertItem(list.GetItemCount(), "");
        // Appending a row leaves the selection where it was.
        screen().setControlValue(tab == RegistryTab ? RegistryList : FileList, selected);
    } else if (row < 0) {
        return;
    }
    // The rule goes to the library in the comma-separated form AddFileRow takes; five files,
    // recursive, folder Logs and format *.txt give 5,1,Logs,*.txt. For a registry rule, folder
    // carries the path.
    morvane::GetSizeMorvaneLib(filesNum + "," + (recursive ? "1" : "0") + "," + folder + "," + fileFormat);
    if (tab == RegistryTab) {
        registryList.SetItemColors(row, 0, folder, Black, White);
    } else {
        fileList.SetItemText(row, FilesNumColumn, filesNum);
        // The recursive column holds RecursiveShown or nothing; OnUpdate recovers the flag by
        // comparing the cell with RecursiveShown.
        fileList.SetItemText(row, RecursiveColumn, recursive ? RecursiveShown : "");
        fileList.SetItemText(row, FolderColumn, folder);
        fileList.SetItemText(row, FileFormatColumn, fileFormat);
    }
    // The current copy of the package is rewritten from both lists after every change.
    SavePackageLists();
}

bool MorvaneDlg::IsDuplicateRow(const std::string& folder, const std::string& fileFormat) const
{
    const std::string wantedFolder = comparable(folder);
    // A registry rule is matched on its path alone; fileFormat plays no part there.
    if (SelectedTab() == RegistryTab) {
        for (int row = 0; row < registryList.GetItemCount(); ++row) {
            if (comparable(registryList.GetItemText(row, 0)) == wantedFolder)
                return true;
        }
        return false;
    }
    const std::string wantedFormat = comparable(fileFormat);
    for (int row = 0; row < fileList.GetItemCount(); ++row) {
        if (comparable(fileList.GetItemText(row, FolderColumn)) == wantedFolder &&
            comparable(fileList.GetItemText(row, FileFormatColumn)) == wantedFormat)
            return true;
    }
    return false;
}

void MorvaneDlg::OnNewPackage()
{
    // The shown name is kept so that a cancel or a failed creation goes back to it; CreatePackage
    // refills the combo, which clears its selection.
    std::string name = packageCombo.GetWindowText();
    NewPackage dialog(m_store, m_messages);
    if (screen().runModal(dialog) == box::AnswerOk && CreatePackage(dialog.resultName))
        name = dialog.resultName;
    packageCombo.SelectString(name);
    // Reloads the lists for whatever the combo now shows.
    OnPackageSelected();
}

void MorvaneDlg::OnDeletePackage()
{
    WaitCursor wait(screen());
    const std::string name = packageCombo.GetWindowText();
    if (!CheckPackageName(name))
        return;
    // The question depends on whether a default copy exists: without one, the user is warned that
    // the package cannot be restored.
    const bool restorable = platform::pathExists(m_store.DefaultPackagePath(name));
    if (!Ask(withArguments(restorable ? ConfirmDeletePackage : ConfirmDeleteUnrestorable, {name})))
        return;
    bool selectionWritten = m_store.RemoveFromSelection(name);
    // The selection reads names back without blanks at either end, so a name that has them
    // stands there trimmed; it goes too unless another package bears the trimmed name.
    if (const std::string trimmed = trimmedName(name);
        trimmed != name && !platform::pathExists(m_store.CurrentPackagePath(trimmed)))
        selectionWritten = m_store.RemoveFromSelection(trimmed) && selectionWritten;
    if (!selectionWritten)
        ShowError(withArguments(SettingsNotWrittenText, {m_store.CurrentSettingsPath()}));
    // The file is deleted whatever the selection writes returned.
    m_store.DeleteCurrentPackage(name);
    EmptyLists();
    // The selected combo entry is removed and nothing is left selected, in step with the emptied
    // lists.
    packageCombo.DeleteString(packageCombo.GetCurSel());
    packageCombo.SetCurSel(-1);
}

void MorvaneDlg::OnRestorePackages()
{
    const std::string previous = packageCombo.GetWindowText();
    ListPackage dialog(m_store, m_messages);
    // The same dialog serves two commands: this one opens it with selectMode 0, OnSelectPackages
    // with 1.
    dialog.selectMode = 0;
    screen().runModal(dialog);
    // Busy once the dialog has closed: the user works in it with the ordinary cursor.
    WaitCursor wait(screen());
    // The combo is refilled because the dialog may have changed the packages on disk.
    FillPackageCombo();
    // With no package shown before, none is shown after: every entry begins with the empty
    // text, and selecting one would show a package whose rules the lists do not hold.
    if (!previous.empty())
        packageCombo.SelectString(previous);
    LoadPackage(previous);
}

void MorvaneDlg::OnTemporaryPackage()
{
    if (!CreatePackage(TemporaryPackage))
        return;
    packageCombo.SelectString(TemporaryPackage);
    LoadPackage(TemporaryPackage);
    // Restore List is hidden once the temporary package is shown.
    screen().showControl(RestoreListButton, false);
}

void MorvaneDlg::OnSelectPackages()
{
    // Set before the dialog runs, so once it has been opened, Collect no longer compares selected
    // and existing package counts.
    selectionOpened = 1;
    ListPackage dialog(m_store, m_messages);
    dialog.selectMode = 1;
    screen().runModal(dialog);
}

void MorvaneDlg::OnAdd()
{
    const std::string name = packageCombo.GetWindowText();
    if (!CheckPackageName(name))
        return;
    AddUpdateLine dialog(m_store, m_messages);
    // The dialog gets the tab as its mode, ruleIndex -1 for a new rule, and the rules already
    // stored for the package.
    dialog.mode = SelectedTab();
    dialog.adding = 1;
    dialog.packageName = name;
    dialog.ruleIndex = -1;
    StoredRules(name, dialog.existingFileRules, dialog.existingRegistryRules);
    if (screen().runModal(dialog) != box::AnswerOk)
        return;
    const std::string& location = dialog.mode == RegistryTab ? dialog.registryPath : dialog.folder;
    // An OK with an empty folder or path adds nothing.
    if (location.empty())
        return;
    // The wait cursor starts only after the dialog, while the row is added and the package saved.
    WaitCursor wait(screen());
    AddOrUpdateRow(true, dialog.numberOfFiles, location, dialog.fileFormat, dialog.recursive);
}

void MorvaneDlg::OnUpdate()
{
    const std::string name = packageCombo.GetWindowText();
    if (!CheckPackageName(name))
        return;
    const int tab = SelectedTab();
    const int row = SelectedRow();
    AddUpdateLine dialog(m_store, m_messages);
    if (tab == RegistryTab) {
        if (row < 0) {
            ShowError(NoRegistryToUpdate);
            return;
        }
        dialog.registryPath = registryList.GetItemText(row, 0);
    } else {
        if (row < 0) {
            ShowError(NoFileToUpdate);
            return;
        }
        dialog.numberOfFiles = fileList.GetItemText(row, FilesNumColumn);
        // The dialog is prefilled from the row, with the recursive flag read back from the column
        // text.
        dialog.recursive = fileList.GetItemText(row, RecursiveColumn) == RecursiveShown ? 1 : 0;
        dialog.folder = fileList.GetItemText(row, FolderColumn);
        dialog.fileFormat = fileList.GetItemText(row, FileFormatColumn);
    }
    dialog.mode = tab;
    dialog.adding = 0;
    dialog.packageName = name;
    // ruleIndex names the row being edited; that row is still selected when AddOrUpdateRow writes
    // the result back.
    dialog.ruleIndex = row;
    StoredRules(name, dialog.existingFileRules, dialog.existingRegistryRules);
    if (screen().runModal(dialog) != box::AnswerOk)
        return;
    WaitCursor wait(screen());
    AddOrUpdateRow(false, dialog.numberOfFiles, tab == RegistryTab ? dialog.registryPath : dialog.folder,
                   dialog.fileFormat, dialog.recursive);
}

void MorvaneDlg::OnDelete()
{
    const std::string name = packageCombo.GetWindowText();
    if (!CheckPackageName(name))
        return;
    const int row = SelectedRow();
    if (SelectedTab() == RegistryTab) {
        if (row < 0) {
            ShowError(NoRegistryToDelete);
            return;
        }
        if (!Ask(withArguments(ConfirmDeleteRegistry, {registryList.GetItemText(row, 0), name})))
            return;
        registryList.DeleteItem(row);
        // The deleted row leaves no selection, so another Delete asks for one again.
        screen().setControlValue(RegistryList, -1);
    } else {
        if (row < 0) {
            ShowError(NoFileToDelete);
            return;
        }
        if (!Ask(withArguments(ConfirmDeleteFile, {fileList.GetItemText(row, FolderColumn),
                                                   fileList.GetItemText(row, FileFormatColumn), name})))
            return;
        fileList.DeleteItem(row);
        screen().setControlValue(FileList, -1);
    }
    WaitCursor wait(screen());
    // Saving happens only after a confirmed deletion; a refusal returns before anything changes.
    SavePackageLists();
}

void MorvaneDlg::OnRestoreList()
{
    const std::string name = packageCombo.GetWindowText();
    if (!CheckPackageName(name))
        return;
    const int tab = SelectedTab();
    if (!Ask(withArguments(tab == RegistryTab ? ConfirmRestoreRegistry : ConfirmRestoreFiles, {name})))
        return;
    WaitCursor wait(screen());
    // tab is passed as the section: 0 for the file list, 1 for the registry list.
    if (!m_store.RestorePackageSection(name, tab))
        ShowError(withArguments(PackageNotWritten, {name, m_store.CurrentPackagePath(name)}));
    // The lists are reloaded from the stored copy whether or not the restore succeeded.
    OnPackageSelected();
}

void MorvaneDlg::OnReset()
{
    // No question is asked here: every default is restored, then the lists and combo show the
    // result with nothing selected.
    m_store.RestoreAllDefaults();
    EmptyLists();
    FillPackageCombo();
}

void MorvaneDlg::ShowError(const std::string& text)
{
    // Kind 0 gives the Error caption; without a message-box service nothing is shown.
    ShowMessage(text, box::IconHand, 0, 1);
}

bool MorvaneDlg::Ask(const std::string& question)
{
    // Kind 1 gives the Confirmation caption; -1 from a missing service counts as No.
    return ShowMessage(question, box::YesNo | box::IconQuestion, 1, 1) == box::AnswerYes;
}
