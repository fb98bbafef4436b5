/*
 * Drives the main window's collection request from start-up to the end of a run. OnInitDialog
 * prepares the store's current copies, drops any leftover Temporary package, fills the package
 * combo and leaves the options panel collapsed. The picker handlers keep the problem moment from
 * passing the current minute. OnCollect asks its confirmations, turns off the commands and Close,
 * and StartCollection hands the description and a time text to m_collect. The library's reports
 * come back through OnLibraryMessage, whose event code ends the dialog, returns the window to
 * idle, or runs the machine-id dialog and tries Collect again.
 */
#include "MorvaneDlg.h"

#include "AboutDlg.h"
#include "Advanced.h"
#include "MachineId.h"
#include "MessageText.h"

#include "Morvane/MorvaneLib.h"
#include "platform/Clock.h"
#include "store/StoreFormat.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace {

// The window's texts, by their string-table numbers.
constexpr char SilentDescription[] = "Files collected in silent mode";                                   // 29
constexpr char WindowTitle[] = "Morvane";                                                                // 32
constexpr char AboutMenuText[] = "&About Morvane";                                                       // 101
constexpr char UserGuideMenuText[] = "Morvane User &Guide";                                              // 103
constexpr char InvalidDate[] = "Missing or invalid value in the Date field.";                            // 3
constexpr char InvalidTime[] = "Missing or invalid value in the Time field.";                            // 4
constexpr char NoHelpFile[] = "Morvane help file does not exist";                                        // 1086
constexpr char NoPackageSelected[] = "No packages are selected.\nDo you want to continue?";              // 1087
constexpr char CollectedWithoutFtp[] = "Performed files collection for packages without FTP";            // 1111
constexpr char CollectedAndSent[] = "Performed files collection for packages and sent to FTP server %s"; // 1112
constexpr char TransferFlagOff[] = " The 'Transfer to FTP Server' flag is off and data will only be saved "
                                   "locally.\n Do you want to continue?";                                // 1126
constexpr char NotAllPackagesSelected[] = " Not all packages are selected for file collection.\n Do you "
                                          "want to continue?\n";                                         // 1127
constexpr char CollectTip[] = "Perform file collection";                                                 // 1113
constexpr char CloseOptionsTip[] = "Close the Options dialog";                                           // 1114
constexpr char OpenOptionsTip[] = "Open the Options dialog";                                             // 1115
constexpr char ResetTip[] = "Reset Config and packages";

// The collapsed caption points outward because a click opens the panel, and the expanded one
// points back because a click closes it; ToggleOptions swaps them.
constexpr char CollapsedCaption[] = "&Options >>";
constexpr char ExpandedCaption[] = "&Options <<";

// Pairs a control identifier with its tool tip text; OnInitDialog walks CommandToolTips and sets
// each one.
struct ToolTip {
    int control;
    const char* text;
};
// Eleven fixed tips, the hidden Reset button among them; Collect and Options get theirs separately
// in OnInitDialog because the Options tip changes with the panel's state.
constexpr std::array<ToolTip, 11> CommandToolTips = {{
    {MorvaneDlg::RestorePackagesButton, "Restore package to default contents"},   // 1116
    {MorvaneDlg::SelectPackagesButton, "Select packages for file collection"},    // 1117
    {MorvaneDlg::NewPackageButton, "Create a new package"},                       // 1118
    {MorvaneDlg::TemporaryPackageButton, "Create a temporary package"},           // 1119
    {MorvaneDlg::DeletePackageButton, "Delete a package"},                        // 1120
    {MorvaneDlg::AddButton, "Add a new file or registry path"},                   // 1121
    {MorvaneDlg::DeleteButton, "Delete a file or registry path"},                 // 1122
    {MorvaneDlg::UpdateButton, "Update definition of a file or registry path"},   // 1123
    {MorvaneDlg::RestoreListButton, "Restore the list to default contents"},      // 1124
    {MorvaneDlg::SettingsButton, "Open the Settings dialog"},                     // 1125
    {MorvaneDlg::ResetButton, ResetTip},
}};

// The twelve buttons EnableCommands switches together; ResetButton is left out, so a run does not
// change its state.
constexpr std::array<int, 12> CommandButtons = {
    MorvaneDlg::CollectButton,         MorvaneDlg::OptionsButton,       MorvaneDlg::NewPackageButton,
    MorvaneDlg::DeletePackageButton,   MorvaneDlg::RestorePackagesButton, MorvaneDlg::TemporaryPackageButton,
    MorvaneDlg::RestoreListButton,     MorvaneDlg::AddButton,           MorvaneDlg::DeleteButton,
    MorvaneDlg::UpdateButton,          MorvaneDlg::SettingsButton,      MorvaneDlg::SelectPackagesButton,
};

// Reads the platform's local time once and copies it field by field, seconds included, into a
// DateTime.
DateTime currentTime()
{
    const platform::LocalTime time = platform::localTime();
    return {time.year, time.month, time.day, time.hour, time.minute, time.second};
}

// A number in decimal, with a leading 0 when it is 9 or less.
std::string twoDigits(int number)
{
    return number <= 9 ? "0" + std::to_string(number) : std::to_string(number);
}

// Strips only spaces and tabs at both ends, so "  ab\t" becomes "ab"; text made only of blanks
// gives an empty string.
std::string trimBlanks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

// The header declares problemDate first, so it is set before problemTime and now copy it, and all
// three hold the same moment; a null collect is replaced by the library's own entry.
MorvaneDlg::MorvaneDlg(PackageStore& store, MessageBoxService* messages, CollectionEntry collect)
    : problemDate(currentTime()), problemTime(problemDate), now(problemDate), m_store(store), m_messages(messages),
      m_collect(collect ? std::move(collect) : CollectionEntry(&morvane::funcMorvaneLib))
{
}

void MorvaneDlg::OnInitDialog()
{
    // Pushes the constructor's values into the pickers and fields before anything reads them back.
    UpdateData(false);
    if (*AboutMenuText)
        screen().appendMenuCommand(AboutCommand, AboutMenuText);
    if (*UserGuideMenuText)
        screen().appendMenuCommand(UserGuideCommand, UserGuideMenuText);
    now = currentTime();
    // Set to 0 so that the ToggleOptions call at the end collapses the panel: the window always
    // opens at CollapsedHeight, and the Open Options tip replaces the one set below.
    optionsCollapsed = 0;
    m_store.PrepareCurrentCopies();
    settingsPath = m_store.CurrentSettingsPath();
    // A Temporary package left from an earlier session loses both its file and its place in the
    // selection before the combo lists the packages.
    m_store.DeleteCurrentPackage(TemporaryPackage);
    m_store.RemoveFromSelection(TemporaryPackage);
    FillPackageCombo();
    SetupTabsAndColumns();
    SetProgress(0);
    screen().setToolTip(CollectButton, CollectTip);
    screen().setToolTip(OptionsButton, optionsCollapsed ? OpenOptionsTip : CloseOptionsTip);
    for (const ToolTip& tip : CommandToolTips)
        screen().setToolTip(tip.control, tip.text);
    ToggleOptions();
    screen().setTitle(WindowTitle);
}

// Only the five request fields travel; the combo and the package lists are not touched.
void MorvaneDlg::UpdateData(bool save)
{
    if (save) {
        problemDate = screen().controlDateTime(DatePicker);
        problemTime = screen().controlDateTime(TimePicker);
        now = screen().controlDateTime(NowPicker);
        description = screen().controlText(DescriptionEdit);
        statusText = screen().controlText(StatusLine);
        return;
    }
    screen().setControlDateTime(DatePicker, problemDate);
    screen().setControlDateTime(TimePicker, problemTime);
    screen().setControlDateTime(NowPicker, now);
    screen().setControlText(DescriptionEdit, description);
    screen().setControlText(StatusLine, statusText);
}

int MorvaneDlg::ShowMessage(const std::string& text, unsigned int style, int kind, int show)
{
    // Any kind outside 0 to 2, a show of 0, an empty text or a missing service gives -1 without a
    // box; Confirm and Ask then take -1 as No.
    if (text.empty() || show == 0 || kind < 0 || kind > 2 || !m_messages)
        return -1;
    return m_messages->show(static_cast<MessageKind>(kind), text, style);
}

void MorvaneDlg::EnableCommands(bool enable)
{
    for (int button : CommandButtons)
        screen().enableControl(button, enable);
}

void MorvaneDlg::EnableCloseCommand(bool enable)
{
    closeEnabled = enable;
    screen().enableClose(enable);
}

void MorvaneDlg::ToggleOptions()
{
    // The window is hidden while it is resized and recentred, then shown again; optionsCollapsed
    // records the state the last call left.
    screen().setVisible(false);
    if (optionsCollapsed == 0) {
        screen().resize(Width, CollapsedHeight);
        screen().setControlText(OptionsButton, CollapsedCaption);
        screen().setToolTip(OptionsButton, OpenOptionsTip);
        optionsCollapsed = 1;
    } else {
        screen().resize(Width, ExpandedHeight);
        screen().setControlText(OptionsButton, ExpandedCaption);
        screen().setToolTip(OptionsButton, CloseOptionsTip);
        optionsCollapsed = 0;
    }
    screen().centreOnScreen();
    screen().setVisible(true);
}

bool MorvaneDlg::IsProblemTimeInFuture() const
{
    // std::tie builds tuples of references that compare field by field from the year down, with
    // seconds left out. On the same day, 14:31 against a current 14:30 compares greater and counts
    // as future; 14:30 against 14:30 does not.
    const auto selected = std::tie(problemDate.year, problemDate.month, problemDate.day, problemTime.hour,
                                   problemTime.minute);
    const auto current = std::tie(now.year, now.month, now.day, now.hour, now.minute);
    return selected > current;
}

void MorvaneDlg::OnDateChanged()
{
    // Kept so that a date later than today can be put back in the picker.
    const DateTime previousDate = problemDate;
    UpdateData(true);
    // Reading the controls also overwrites now from its picker, so the clock is read again right
    // after.
    now = currentTime();
    if (!IsProblemTimeInFuture())
        return;
    // Only the date parts are compared here. A day after today is refused outright, while today's
    // date with a later time goes on to OnTimeChanged, which clamps it.
    if (std::tie(problemDate.year, problemDate.month, problemDate.day) > std::tie(now.year, now.month, now.day)) {
        ShowMessage(InvalidDate, box::IconHand, 0, 1);
        problemDate = previousDate;
        screen().setControlDateTime(DatePicker, problemDate);
        return;
    }
    OnTimeChanged();
}

void MorvaneDlg::OnTimeChanged()
{
    UpdateData(true);
    now = currentTime();
    if (!IsProblemTimeInFuture())
        return;
    // Reached only when the moment is later than now. A later hour is pulled down to the current
    // hour; otherwise the minute is set to the current minute, so 14:50 against 14:30 becomes
    // 14:30.
    if (problemTime.hour > now.hour)
        problemTime.hour = now.hour;
    else
        problemTime.minute = now.minute;
    ShowMessage(InvalidTime, box::IconHand, 0, 1);
    screen().setControlDateTime(TimePicker, problemTime);
}

bool MorvaneDlg::Confirm(const std::string& text, unsigned int style, int kind)
{
    // Anything but Yes, including -1 from a missing service, gives Close back, because OnCollect
    // took it away before asking; the commands are still enabled at that point.
    if (ShowMessage(text, style, kind, 1) == box::AnswerYes)
        return true;
    EnableCloseCommand(true);
    return false;
}

void MorvaneDlg::OnCollect()
{
    // The wait cursor lasts until the function returns, whichever confirmation ends it.
    WaitCursor wait(screen());
    EnableCloseCommand(false);
    // Once the Settings dialog has been opened, these two questions are skipped for the rest of
    // the window's life.
    if (!settingsOpened) {
        std::string performFtp;
        m_store.ReadSetting(settingsPath, store::PerformFtpKey, performFtp);
        // Only the exact text "0" asks; a missing value or any other value goes on without a
        // question.
        if (performFtp == "0" && !Confirm(TransferFlagOff, box::YesNo | box::IconExclamation, 1))
            return;
        std::string passwordEnable;
        m_store.ReadSetting(settingsPath, store::PasswordEnableKey, passwordEnable);
        if (passwordEnable == "1") {
            std::string password;
            m_store.ReadSetting(settingsPath, store::PasswordValueKey, password);
            // A password made only of spaces or tabs counts as missing.
            if (trimBlanks(password).empty() && !Confirm(MissingPasswordText, box::YesNo | box::IconHand, 0))
                return;
        }
    }
    if (!selectionOpened) {
        std::string packages;
        const int current = m_store.ListCurrentPackages(packages);
        std::string selection;
        int selected = 0;
        m_store.ReadSelection(settingsPath, selection, selected);
        // selected is the count of selected packages and current the count of existing ones. With
        // 0 selected the user is asked whether to go on at all; with, say, 3 of 5 selected the
        // user is asked about a partial selection.
        if (selected == 0) {
            if (!Confirm(NoPackageSelected, box::YesNo | box::IconExclamation, 1))
                return;
        } else if (current > selected && !Confirm(NotAllPackagesSelected, box::YesNo | box::IconExclamation, 1)) {
            return;
        }
    }
    statusText.clear();
    screen().setControlText(StatusLine, statusText);
    SetProgress(0);
    // Commands and Close stay off from here until HandleCollectionEvent receives an event that
    // ends the run or resets the window.
    EnableCommands(false);
    StartCollection(false);
}

void MorvaneDlg::OnSettings()
{
    // Set before the dialog runs, so it counts however the dialog ends.
    settingsOpened = 1;
    Advanced settings(m_store, m_messages);
    screen().runModal(settings);
}

std::string MorvaneDlg::ProblemDateText() const
{
    // twoDigits pads each part, so month 3, day 7, hour 9 and minute 5 give _03_07_09_05 after the
    // year.
    return twoDigits(problemDate.year) + "_" + twoDigits(problemDate.month) + "_" + twoDigits(problemDate.day) + "_" +
           twoDigits(problemTime.hour) + "_" + twoDigits(problemTime.minute);
}

void MorvaneDlg::StartCollection(bool silent)
{
    silentMode = silent ? 1 : 0;
    std::string problemDateText;
    // A silent run reads no controls: its description is fixed, and its time text comes from the
    // store's timestamp instead of the pickers.
    if (silent) {
        description = SilentDescription;
        std::string timeText;
        problemDateText = m_store.MakeTimestamp(timeText);
    } else {
        problemDateText = ProblemDateText();
        description = screen().controlText(DescriptionEdit);
    }
    // silentMode goes to the library as the unattended argument, and HandleCollectionEvent reads
    // it again when the run ends; the message argument is always empty.
    m_collect(description, std::string(), problemDateText, silentMode);
}

void MorvaneDlg::OnLibraryMessage(const LibraryMessage& record)
{
    WaitCursor wait(screen());
    UpdateData(true);
    SetProgress(record.progress);
    std::string status = record.statusText;
    // Newlines are removed before the status is compared and shown.
    status.erase(std::remove(status.begin(), status.end(), '\n'), status.end());
    // The status is replaced only when the report asks for it and its first seven characters
    // differ from the shown status. A report that starts with the same seven characters leaves the
    // shown text as it is; shorter texts compare whole.
    if (record.updateStatus != 0 && status.substr(0, 7) != statusText.substr(0, 7))
        statusText = status;
    // The controls are refreshed before the event is handled because events 0 and 5 end the
    // dialog; the later refresh runs only while a screen is still attached.
    UpdateData(false);
    HandleCollectionEvent(record.eventCode, record.messageText, record.ftpSent);
    if (attached())
        UpdateData(false);
}

void MorvaneDlg::HandleCollectionEvent(int eventCode, const std::string& messageText, int ftpSent)
{
    switch (eventCode) {
    // A run whose archive could not be written whole has shown its error already; the window
    // ends it as it ends a completed one.
    case 0:
    case 5: {
        // Both codes finish the run, but the bar is pushed to 100 only for an interactive run.
        if (!silentMode)
            SetProgress(100);
        std::string performFtp;
        m_store.ReadSetting(settingsPath, store::PerformFtpKey, performFtp);
        std::string target;
        m_store.ReadSetting(settingsPath, store::FtpPathKey, target);
        // The log line names the FTP path when there is one and otherwise falls back to the server
        // setting.
        if (target.empty())
            m_store.ReadSetting(settingsPath, store::FtpServerKey, target);
        std::string entry;
        // With transfer off, the log says so; with transfer on, a line is written only when the
        // library reports that the files were sent.
        if (performFtp != "1")
            entry = CollectedWithoutFtp;
        else if (ftpSent != 0)
            entry = withArguments(CollectedAndSent, {target});
        // A failed transfer has logged its own reason; an empty line would say nothing.
        if (!entry.empty())
            m_store.AppendLogLine(entry, false);
        EnableCommands(true);
        screen().endDialog(box::AnswerOk);
        break;
    }
    // These codes show the library's own message and put the window back to idle with the progress
    // at 0, ready for another attempt.
    case 1:
    case 3:
    case 4:
        ShowMessage(messageText, box::IconHand, 0, 1);
        EnableCommands(true);
        EnableCloseCommand(true);
        SetProgress(0);
        break;
    case 2: {
        ShowMessage(messageText, box::IconHand, 0, 1);
        MachineId machineId(m_store, m_messages);
        const int result = screen().runModal(machineId);
        SetProgress(0);
        // Collect runs again from its first question. Refused there, it gives Close back but
        // not the commands the first run took; the window goes back to idle then, as it does
        // when the dialog ends any other way than OK.
        if (result == box::AnswerOk) {
            OnCollect();
            if (closeEnabled)
                EnableCommands(true);
        } else {
            EnableCommands(true);
            EnableCloseCommand(true);
        }
        break;
    }
    default:
        break;
    }
}

void MorvaneDlg::OnSysCommand(int command)
{
    if (command == UserGuideCommand) {
        if (!m_store.OpenHelpDocument())
            ShowMessage(NoHelpFile, box::IconHand, 0, 1);
        return;
    }
    // The low four bits are masked off, so every command from 0x10 to 0x1F opens About; the user
    // guide is matched exactly and checked first.
    if ((command & ~0xF) == AboutCommand) {
        AboutDlg about(m_store);
        screen().runModal(about);
    }
}

bool MorvaneDlg::OnCancel()
{
    // While a run holds Close off, the request is refused and the window stays open.
    if (!closeEnabled)
        return false;
    screen().endDialog(MessageAnswer(MessageButton::Cancel));
    return true;
}

void MorvaneDlg::SetProgress(int position)
{
    screen().setControlValue(ProgressBar, position);
}
