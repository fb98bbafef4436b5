/*
 * Maps message kinds to captions and style words to buttons and icons. It also funnels both the
 * program's boxes and the library's hooked boxes into the one showBox call. The low nibble of the
 * style picks the buttons and the next nibble picks the icon.
 */
#include "MessageBoxService.h"

std::string MessageCaption(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error:
        return "Error";
    case MessageKind::Confirmation:
        return "Confirmation";
    case MessageKind::Information:
        return "Information";
    case MessageKind::Warning:
        return "Warning";
    }
    return "Error";
}

MessageBoxLayout DescribeMessageBoxStyle(unsigned int style)
{
    using B = MessageButton;
    MessageBoxLayout layout;
    switch (style & 0x0Fu) {
    case 0x1:
        layout.buttons = {B::Ok, B::Cancel};
        break;
    case 0x2:
        layout.buttons = {B::Abort, B::Retry, B::Ignore};
        break;
    case 0x3:
        layout.buttons = {B::Yes, B::No, B::Cancel};
        break;
    case 0x4:
        layout.buttons = {B::Yes, B::No};
        break;
    case 0x5:
        layout.buttons = {B::Retry, B::Cancel};
        break;
    default:
        layout.buttons = {B::Ok};
        break;
    }
    switch (style & 0xF0u) {
    case box::IconHand:
        layout.icon = MessageIcon::Error;
        break;
    case box::IconQuestion:
        layout.icon = MessageIcon::Question;
        break;
    case box::IconExclamation:
        layout.icon = MessageIcon::Warning;
        break;
    case box::IconInformation:
        layout.icon = MessageIcon::Information;
        break;
    default:
        layout.icon = MessageIcon::None;
        break;
    }
    return layout;
}

int MessageAnswer(MessageButton button)
{
    switch (button) {
    case MessageButton::Ok:
        return box::AnswerOk;
    case MessageButton::Cancel:
        return 2;
    case MessageButton::Abort:
        return 3;
    case MessageButton::Retry:
        return 4;
    case MessageButton::Ignore:
        return 5;
    case MessageButton::Yes:
        return box::AnswerYes;
    case MessageButton::No:
        return box::AnswerNo;
    }
    // Reached only for a value outside the enumerators; it matches the answer for nothing shown.
    return -1;
}

int MessageBoxService::show(MessageKind kind, const std::string& text, unsigned int style)
{
    return showBox(MessageCaption(kind), text, style);
}

LibraryMessageBoxHook::LibraryMessageBoxHook(MessageBoxService& service)
    : m_previous(platform::setMessageBoxHook(
          [&service](const std::string& text, const std::string& caption, unsigned int style) {
              return service.showBox(caption, text, style);
          }))
{
}

LibraryMessageBoxHook::~LibraryMessageBoxHook()
{
    // Because each hook restores the one it replaced, nested hooks must be destroyed in reverse
    // order of creation.
    platform::setMessageBoxHook(m_previous);
}
