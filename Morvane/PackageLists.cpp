// The main window's package combo and rule lists: filling the combo from the store, loading the
// package shown into the two lists, and writing the lists back as the package's current copy.
#include "MorvaneDlg.h"

#include "MessageText.h"
#include "PackageManagement.h"

#include "platform/FileSystem.h"

#include <cstdlib>

// Rebuilds the combo from the store's current package names. ResetContent also clears the
// selection, so no package is shown until one is selected again. When there are two or more
// packages, any name longer than ComboNameLimit is left out.
void MorvaneDlg::FillPackageCombo()
{
    packageCombo.ResetContent();
    // Each name as its file spells it, so that the package shown is the package written and
    // deleted, whatever blanks or commas its name holds.
    std::vector<std::string> names;
    m_store.ListCurrentPackageNames(names);
    for (const std::string& name : names) {
        // The only package is offered whatever the length of its name.
        if (names.size() == 1 || name.size() <= ComboNameLimit)
            packageCombo.AddString(name);
    }
}

void MorvaneDlg::SetupTabsAndColumns()
{
    EmptyLists();
    fileList.fullRowSelect = true;
    // Column 0 has zero width. The four rule fields sit in columns 1 to 4, the same indices that
    // AddFileRow and SavePackageLists use.
    fileList.InsertColumn(0, "", ColumnAlignment::Centre, 0);
    fileList.InsertColumn(FilesNumColumn, "Files Num", ColumnAlignment::Centre, 60);
    fileList.InsertColumn(RecursiveColumn, "Recursive", ColumnAlignment::Centre, 60);
    fileList.InsertColumn(FolderColumn, "Folder", ColumnAlignment::Left, 240);
    fileList.InsertColumn(FileFormatColumn, "File Format", ColumnAlignment::Left, 94);
    registryList.InsertColumn(0, "Registry List", ColumnAlignment::Left, 460);
    registryList.layoutName = "listreg";
    screen().showControl(RegistryList, false);
    ShowTab(FileTab);
}

void MorvaneDlg::ShowTab(int index)
{
    // Any index other than the two tabs changes nothing, so both lists stay as they were.
    if (index != FileTab && index != RegistryTab)
        return;
    screen().showControl(FileList, index == FileTab);
    screen().showControl(RegistryList, index == RegistryTab);
}

void MorvaneDlg::OnPackageSelected()
{
    const std::string name = packageCombo.GetWindowText();
    // The Restore button is shown only when the package also has a file at DefaultPackagePath.
    screen().showControl(RestoreListButton, platform::pathExists(m_store.DefaultPackagePath(name)));
    LoadPackage(name);
}

void MorvaneDlg::LoadPackage(const std::string& name)
{
    EmptyLists();
    const std::string file = m_store.CurrentPackagePath(name);
    std::string text;
    // Rules are read by index from 0, and reading stops at the first index for which ReadFileRule
    // returns false. The rows therefore follow the file's numbering.
    for (int n = 0; m_store.ReadFileRule(n, file, text); ++n)
        AddFileRow(text);
    for (int n = 0; m_store.ReadRegistryRule(n, file, text); ++n)
        AddRegistryRow(text);
}

void MorvaneDlg::AddFileRow(const std::string& text)
{
    const int row = fileList.InsertItem(fileList.GetItemCount(), "");
    std::string field;
    fileList.SetItemText(row, FilesNumColumn, m_store.GetField(text, 0, ',', field));
    // A field of "1" or "2" shows as recursive. A field of "0", an empty field or text without
    // leading digits shows a blank, because strtol then gives 0.
    const bool recursive = std::strtol(m_store.GetField(text, 1, ',', field).c_str(), nullptr, 10) != 0;
    fileList.SetItemText(row, RecursiveColumn, recursive ? RecursiveShown : "");
    fileList.SetItemText(row, FolderColumn, m_store.GetField(text, 2, ',', field));
    fileList.SetItemText(row, FileFormatColumn, m_store.GetField(text, 3, ',', field));
}

void MorvaneDlg::AddRegistryRow(const std::string& path)
{
    const int row = registryList.InsertItem(registryList.GetItemCount(), path);
    registryList.SetItemColors(row, 0, path, Black, White);
}

bool MorvaneDlg::SavePackageLists()
{
    // The package is rebuilt wholly from the rows shown. A row whose Recursive column reads
    // anything other than RecursiveShown is saved as "0".
    Package package;
    package.Name = packageCombo.GetWindowText();
    for (int row = 0; row < fileList.GetItemCount(); ++row) {
        const bool recursive = fileList.GetItemText(row, RecursiveColumn) == RecursiveShown;
        package.FileRules.push_back({fileList.GetItemText(row, FilesNumColumn), recursive ? "1" : "0",
                                     fileList.GetItemText(row, FolderColumn), fileList.GetItemText(row, FileFormatColumn)});
    }
    for (int row = 0; row < registryList.GetItemCount(); ++row)
        package.RegistryRules.push_back({registryList.GetItemText(row, 0)});
    if (m_store.WritePackage(package))
        return true;
    // The lists keep their rows after a failed write, and the message names the package and its
    // current path.
    ShowError(withArguments(PackageNotWritten, {package.Name, m_store.CurrentPackagePath(package.Name)}));
    return false;
}

void MorvaneDlg::StoredRules(const std::string& name, std::vector<FileRule>& fileRules,
                             std::vector<RegistryRule>& registryRules) const
{
    // Reads the file the same way LoadPackage does, but keeps every field as text. It appends to
    // the caller's vectors without clearing them first.
    const std::string file = m_store.CurrentPackagePath(name);
    std::string text;
    std::string field;
    for (int n = 0; m_store.ReadFileRule(n, file, text); ++n) {
        FileRule rule;
        rule.Filenum = m_store.GetField(text, 0, ',', field);
        rule.Recursive = m_store.GetField(text, 1, ',', field);
        rule.Directory = m_store.GetField(text, 2, ',', field);
        rule.FileFormat = m_store.GetField(text, 3, ',', field);
        fileRules.push_back(rule);
    }
    for (int n = 0; m_store.ReadRegistryRule(n, file, text); ++n)
        registryRules.push_back({text});
}

int MorvaneDlg::SelectedTab() const
{
    return screen().controlValue(PackageTab) == RegistryTab ? RegistryTab : FileTab;
}

int MorvaneDlg::SelectedRow() const
{
    const bool registry = SelectedTab() == RegistryTab;
    const int row = screen().controlValue(registry ? RegistryList : FileList);
    const int rows = registry ? registryList.GetItemCount() : fileList.GetItemCount();
    // A control value outside 0 to count-1, such as the -1 set by EmptyLists, comes back as -1,
    // which callers treat as no selection.
    return row >= 0 && row < rows ? row : -1;
}

void MorvaneDlg::EmptyLists()
{
    fileList.DeleteAllItems();
    registryList.DeleteAllItems();
    // Both selections are reset so that SelectedRow cannot return a row of the emptied lists.
    screen().setControlValue(FileList, -1);
    screen().setControlValue(RegistryList, -1);
}
