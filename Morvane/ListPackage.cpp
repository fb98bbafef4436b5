/*
 * Drives the package dialog's list. OnInitDialog fills the list from the store, click handling
 * marks it as changed, and OnOK turns the checked rows into a confirmation, a log line and then
 * either a selection write or a restore. listChanged is reset only in OnInitDialog and read only
 * by OnOK.
 */
#include "ListPackage.h"

#include "MessageText.h"

namespace {

constexpr char ConfirmSelection[] =
    "Are you sure you want to change the list of packages for file collection? \n\n";               // 23
constexpr char ConfirmNoSelection[] = " No package is selected for file collection. \n\n Are you sure?"; // 1099
constexpr char ConfirmRestore[] =
    "Are you sure you want to restoring the selected packages to their default values? \n\n";      // 1080
constexpr char ConfirmNoRestore[] = " No package has been selected. \n\n Do you want to continue?";    // 1098
constexpr char Restored[] = "Packages '%s' have been restored to default values.";                  // 1106
constexpr char Selected[] = "Packages '%s' have been Select to default values.";                    // 1107

constexpr int CheckColumn = 0;
constexpr int NameColumn = 1;

} // namespace

ListPackage::ListPackage(PackageStore& store, MessageBoxService* messages) : m_store(store), m_messages(messages) {}

void ListPackage::OnInitDialog()
{
    listChanged = 0;
    screen().setTitle(selectMode ? SelectTitle : RestoreTitle);
    list.layoutName = "2col";
    list.fullRowSelect = true;
    list.InsertColumn(CheckColumn, "Select", ColumnAlignment::Centre, 50);
    list.InsertColumn(NameColumn, "Package", ColumnAlignment::Left, 162);

    std::string selection;
    int selected = 0;
    if (selectMode)
        m_store.ReadSelection(m_store.CurrentSettingsPath(), selection, selected);
    std::vector<std::string> names;
    if (selectMode)
        m_store.ListCurrentPackageNames(names);
    else
        m_store.ListDefaultPackageNames(names);
    for (const std::string& name : names) {
        const int row = list.InsertItem(list.GetItemCount(), "");
        // In restore mode every row starts unchecked, because the selectMode test fails before the
        // selection is consulted.
        list.SetCheckbox(row, CheckColumn, selectMode && m_store.SelectionHolds(selection, name) ? 1 : 0);
        list.SetItemColors(row, NameColumn, name, MakeColour(0, 0, 0), MakeColour(255, 255, 255));
    }
}

void ListPackage::OnListClicked()
{
    listChanged = 1;
}

std::vector<std::string> ListPackage::CheckedNames() const
{
    std::vector<std::string> names;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        if (list.GetCheckbox(row, CheckColumn) == 1)
            names.push_back(list.GetItemText(row, NameColumn));
    }
    return names;
}

std::string ListPackage::CollectCheckedNames() const
{
    const std::vector<std::string> names = CheckedNames();
    std::string joined;
    // Walks the rows backwards: rows A, B, C give "A" first as "C", then "C , B", then "C , B ,
    // A". The separator goes only before the second and later names.
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        joined += (joined.empty() ? "" : " , ") + *name;
    return joined;
}

void ListPackage::OnOK()
{
    const std::vector<std::string> names = CheckedNames();
    const bool none = names.empty();
    const char* question = selectMode ? (none ? ConfirmNoSelection : ConfirmSelection)
                                      : (none ? ConfirmNoRestore : ConfirmRestore);
    const std::string logText = none ? std::string() : withArguments(selectMode ? Selected : Restored, {CollectCheckedNames()});
    // With rows checked but no click since opening, the dialog closes with OK and nothing is
    // asked, logged or written. With no row checked, the question is always asked.
    if (!none && listChanged == 0) {
        screen().endDialog(box::AnswerOk);
        return;
    }
    // A No answer, or a missing service, returns with the dialog still open and nothing logged.
    if (!m_messages || m_messages->show(MessageKind::Confirmation, question, box::YesNo | box::IconQuestion) != box::AnswerYes)
        return;
    // The log line is appended before the change is tried, so it is kept even when the write below
    // fails; it is empty when nothing is checked.
    m_store.AppendLogLine(logText, true);
    if (!(selectMode ? m_store.WriteSelection(names) : Restore(names))) {
        m_messages->show(MessageKind::Error, withArguments(SettingsNotWrittenText, {m_store.CurrentSettingsPath()}),
                         box::Ok | box::IconError);
        return;
    }
    screen().endDialog(box::AnswerOk);
}

void ListPackage::OnCancel()
{
    screen().endDialog(MessageAnswer(MessageButton::Cancel));
}

bool ListPackage::Restore(const std::vector<std::string>& names) const
{
    // A default that cannot be copied leaves its current copy as it was, unreported.
    for (const std::string& name : names)
        m_store.RestoreDefaultPackage(name);

    std::string defaultSelection;
    std::string currentSelection;
    int defaultCount = 0;
    int currentCount = 0;
    // Only names that the default settings select and the current selection lacks are added, so no
    // name is appended twice. For example, restoring A and B, where the defaults select both and
    // the current selection holds B, adds only A.
    m_store.ReadSelection(m_store.DefaultSettingsPath(), defaultSelection, defaultCount);
    m_store.ReadSelection(m_store.CurrentSettingsPath(), currentSelection, currentCount);
    std::vector<std::string> added;
    for (const std::string& name : names) {
        if (m_store.SelectionHolds(defaultSelection, name) && !m_store.SelectionHolds(currentSelection, name))
            added.push_back(name);
    }
    return m_store.AppendToSelection(added);
}
