/*
 * Sets up the Unique Machine ID dialog on top of the shared machine-ID source. Opening hides the
 * source fields and fills the controls, OK and the close box validate and save, and Cancel asks
 * before it leaves. Saving writes only the three source keys to the current settings file.
 */
#include "MachineId.h"

#include "MessageText.h"

namespace {

constexpr char IdRequired[] = "A unique machine ID is required.";                                          // 24
constexpr char SettingChanged[] = "Setting has been changed";                                             // 1108

} // namespace

MachineId::MachineId(PackageStore& store, MessageBoxService* messages) : MachineIdSource(store, messages) {}

void MachineId::OnInitDialog()
{
    screen().setTitle(Caption);
    HideSourceFields();
    UpdateData(false);
    // Cleared after the controls are filled, because filling the user-defined text can run
    // OnUserDefinedChanged, which sets it.
    modified = 0;
}

void MachineId::UpdateData(bool save)
{
    if (save)
        ReadSourceControls();
    else
        WriteSourceControls();
}

bool MachineId::ValidateAndSave()
{
    if (!AnySourceSelected()) {
        Show(MessageKind::Error, IdRequired, box::Ok | box::IconError);
        m_store.AppendLogLine(SettingChanged, false);
        return false;
    }
    UpdateData(true);
    return CheckSourceAndSave();
}

// The path is checked as the Settings dialog checks it, but kept as typed.
bool MachineId::CheckRegistryField()
{
    std::string rewritten;
    return CheckRegistryPath(rewritten);
}

bool MachineId::SaveSettings()
{
    UpdateData(true);
    ClearUnusedSources();
    // The fields go back to the controls after the write, so an unused source now shows "NULL".
    const bool written = WriteSourceKeys(m_store.CurrentSettingsPath());
    UpdateData(false);
    return written;
}

void MachineId::OnOK()
{
    if (ValidateAndSave())
        screen().endDialog(box::AnswerOk);
}

void MachineId::OnCancel()
{
    if (Confirm(NoMachineIdText))
        screen().endDialog(MessageAnswer(MessageButton::Cancel));
}

void MachineId::OnClose()
{
    // After a successful save, the close box still asks the cancel question before the dialog
    // closes.
    if (ValidateAndSave())
        OnCancel();
}
