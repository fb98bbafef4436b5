/*
 * Runs the New Package dialog. While the user types, m_notice points out a forbidden character in
 * the name. On OK the name is trimmed and refused when it is empty, when CheckNameCharacters finds
 * an offending character, or when a current copy with that name already exists; only then is
 * resultName set and the dialog ended with OK. Errors go through the message service, and no box
 * appears without one.
 */
#include "NewPackage.h"

#include "MessageText.h"

#include "platform/FileSystem.h"

namespace {

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

NewPackage::NewPackage(PackageStore& store, MessageBoxService* messages)
    : m_store(store), m_messages(messages), m_notice(store, PackageNameFieldName, true)
{
}

void NewPackage::OnInitDialog()
{
    screen().setTitle(Caption);
    screen().setControlText(PackageNameField, packageName);
}

void NewPackage::OnNameChanged()
{
    if (const std::string message = m_notice.OnEdit(screen().controlText(PackageNameField)); !message.empty())
        ShowError(message);
}

void NewPackage::OnOK()
{
    // Blanks at either end would name a file that the lists and the selection, which read names
    // trimmed, never find again.
    packageName = trimmed(screen().controlText(PackageNameField));
    if (packageName.empty()) {
        ShowError(InvalidPackageNameText);
        return;
    }
    std::string offending;
    // offending receives the characters found, which the error message then names.
    if (!m_store.CheckNameCharacters(packageName, true, offending)) {
        ShowError(InvalidCharacterMessage(PackageNameFieldName, offending));
        return;
    }
    // Existence is tested on the current copy's path, the same file CreatePackage checks
    // afterwards.
    if (platform::pathExists(m_store.CurrentPackagePath(packageName))) {
        ShowError(withArguments(PackageExistsText, {packageName}));
        return;
    }
    resultName = packageName;
    screen().endDialog(box::AnswerOk);
}

void NewPackage::OnCancel()
{
    screen().endDialog(MessageAnswer(MessageButton::Cancel));
}

void NewPackage::ShowError(const std::string& text)
{
    if (m_messages)
        m_messages->show(MessageKind::Error, text, box::Ok | box::IconError);
}
