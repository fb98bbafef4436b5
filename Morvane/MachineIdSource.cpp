/*
 * The source part shared by both machine-ID dialogs. The radio fields, the two source texts and
 * modified are public members, and the derived dialog's UpdateData moves them to and from the
 * controls. User actions set modified and show the chosen source's controls again.
 * CheckSourceAndSave calls back into the derived CheckRegistryField and SaveSettings, and the
 * derived save relies on ClearUnusedSources and WriteSourceKeys.
 */
#include "MachineIdSource.h"

#include "BrowseReg.h"
#include "MessageText.h"

#include "registry/TextEncoding.h"
#include "store/StoreFormat.h"

namespace {

// Stored for a source that is unused or empty, and for the computer-name key when that source is
// off.
constexpr char NoValue[] = "NULL";

} // namespace

MachineIdSource::MachineIdSource(PackageStore& store, MessageBoxService* messages)
    : m_store(store), m_messages(messages), m_userDefinedNotice(store, UserDefinedFieldName, true)
{
}

void MachineIdSource::ShowIdSource(IdSource source)
{
    screen().showControl(RegistryField, source == IdSource::RegistryEntry);
    screen().showControl(RegistryBrowseButton, source == IdSource::RegistryEntry);
    screen().showControl(UserDefined, source == IdSource::UserDefined);
    sourceComputerName = source == IdSource::ComputerName ? 1 : 0;
    sourceRegistryEntry = source == IdSource::RegistryEntry ? 1 : 0;
    sourceUserDefined = source == IdSource::UserDefined ? 1 : 0;
    // The radio fields are set before UpdateData(false), so the controls show the chosen source as
    // the only one selected.
    UpdateData(false);
}

void MachineIdSource::OnSourceClicked(IdSource source)
{
    modified = 1;
    // What was typed so far stays: the fields take it before they are shown again.
    UpdateData(true);
    ShowIdSource(source);
}

void MachineIdSource::OnRegistryFieldChanged()
{
    modified = 1;
}

void MachineIdSource::OnUserDefinedChanged()
{
    // The limit is applied before the notice reads the text, so a character that was cut off is
    // never pointed out.
    LimitText(UserDefined, TextLimit);
    modified = 1;
    if (const std::string message = m_userDefinedNotice.OnEdit(screen().controlText(UserDefined)); !message.empty())
        Show(MessageKind::Error, message, box::Ok | box::IconError);
}

void MachineIdSource::OnBrowseRegistry()
{
    modified = 1;
    BrowseReg browser(m_store, m_messages, 1);
    // Only an OK from the browser replaces the path. Either way the fields are read back and the
    // registry source is selected, even after a cancelled browse.
    if (screen().runModal(browser) == box::AnswerOk)
        screen().setControlText(RegistryField, browser.resultPath);
    UpdateData(true);
    ShowIdSource(IdSource::RegistryEntry);
}

void MachineIdSource::HideSourceFields()
{
    screen().showControl(RegistryField, false);
    screen().showControl(RegistryBrowseButton, false);
    screen().showControl(UserDefined, false);
}

bool MachineIdSource::AnySourceSelected() const
{
    return sourceComputerName || sourceRegistryEntry || sourceUserDefined;
}

void MachineIdSource::ReadSourceControls()
{
    registryField = screen().controlText(RegistryField);
    userDefined = screen().controlText(UserDefined);
    sourceComputerName = screen().controlValue(ComputerNameSource);
    sourceRegistryEntry = screen().controlValue(RegistryEntrySource);
    sourceUserDefined = screen().controlValue(UserDefinedSource);
}

void MachineIdSource::WriteSourceControls()
{
    screen().setControlText(RegistryField, registryField);
    screen().setControlValue(ComputerNameSource, sourceComputerName);
    screen().setControlValue(RegistryEntrySource, sourceRegistryEntry);
    screen().setControlValue(UserDefinedSource, sourceUserDefined);
    // The text is set only when it differs, which keeps the notice from running on an unchanged
    // value. When it does run, it also sets modified.
    if (screen().controlText(UserDefined) != userDefined) {
        screen().setControlText(UserDefined, userDefined);
        OnUserDefinedChanged();
    }
}

bool MachineIdSource::CheckRegistryPath(std::string& path)
{
    registryField = screen().controlText(RegistryField);
    path = registryField;
    std::string data;
    std::string offending;
    // Needs a backslash in the path, a value the store can read, and data that passes the name
    // check with stars forbidden. For example, a path without any backslash fails before the
    // registry is read.
    if (registryField.find('\\') == std::string::npos || !m_store.ReadRegistryValue(path, data, true) ||
        !m_store.CheckNameCharacters(data, true, offending)) {
        Show(MessageKind::Error, InvalidRegistryPathText, box::Ok | box::IconError);
        return false;
    }
    return true;
}

bool MachineIdSource::CheckUserDefinedField()
{
    userDefined = screen().controlText(UserDefined);
    std::string offending;
    if (!m_store.CheckNameCharacters(userDefined, true, offending)) {
        Show(MessageKind::Error, InvalidUserDefinedText, box::Ok | box::IconError);
        return false;
    }
    return true;
}

bool MachineIdSource::CheckSourceAndSave()
{
    // Only the selected source's field is checked; the computer-name source has no check.
    if (sourceRegistryEntry && !CheckRegistryField())
        return false;
    if (sourceUserDefined && !CheckUserDefinedField())
        return false;
    if (!Confirm(ConfirmSettingsChangeText))
        return false;
    if (!SaveSettings()) {
        Show(MessageKind::Error, withArguments(SettingsNotWrittenText, {m_store.CurrentSettingsPath()}), box::Ok | box::IconError);
        return false;
    }
    return true;
}

void MachineIdSource::ClearUnusedSources()
{
    if (registryField.empty() || !sourceRegistryEntry)
        registryField = NoValue;
    if (userDefined.empty() || !sourceUserDefined)
        userDefined = NoValue;
}

bool MachineIdSource::WriteSourceKeys(const std::string& settingsPath) const
{
    // The computer-name key stores "1" when that source is on, not a name.
    return m_store.WriteSetting(settingsPath, store::ComputerNameKey, sourceComputerName ? "1" : NoValue) &&
           m_store.WriteSetting(settingsPath, store::RegistryFieldKey, registryField) &&
           m_store.WriteSetting(settingsPath, store::UserDefinedKey, userDefined);
}

void MachineIdSource::LimitText(int control, std::size_t limit)
{
    const std::string text = screen().controlText(control);
    if (text.size() > limit)
        screen().setControlText(control, text.substr(0, registry::prefixWithoutSplit(text, limit)));
}

void MachineIdSource::Show(MessageKind kind, const std::string& text, unsigned int style)
{
    if (m_messages)
        m_messages->show(kind, text, style);
}

bool MachineIdSource::Confirm(const std::string& text)
{
    // A missing service counts as No, so every step that needs confirmation is skipped.
    return m_messages && m_messages->show(MessageKind::Confirmation, text, box::YesNo | box::IconExclamation) == box::AnswerYes;
}
