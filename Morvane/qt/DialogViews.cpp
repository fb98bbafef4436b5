/*
 * Runs the Qt view for a dialog's logic, chosen by the logic's dynamic type, and gives every view
 * the same rule for where the focus starts. Each view is built on the stack, runs modally and is
 * destroyed before its result is returned, so the logic has a screen attached only while its
 * window exists.
 */
#include "DialogViews.h"

#include "AboutView.h"
#include "AddUpdateLineView.h"
#include "AdvancedView.h"
#include "BrowseRegView.h"
#include "FolderDialogView.h"
#include "ListPackageView.h"
#include "MachineIdView.h"
#include "NewPackageView.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Only line edits, plain text edits and spin boxes can be read-only here; any other widget counts
// as writable.
bool readOnlyField(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->isReadOnly();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget))
        return text->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return spin->isReadOnly();
    return false;
}

// Editable means the user can type or choose in it: a writable line, text or spin field, or any
// combo box.
bool editable(const QWidget* widget)
{
    return !readOnlyField(widget) && (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
                                      qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget));
}

} // namespace

int RunDialogView(Dialog& dialog, QWidget* parent)
{
    // The first matching type wins, so the order matters only if one logic class derives from
    // another.
    if (auto* about = dynamic_cast<AboutDlg*>(&dialog))
        return AboutView(*about, parent).run();
    if (auto* packages = dynamic_cast<ListPackage*>(&dialog))
        return ListPackageView(*packages, parent).run();
    if (auto* name = dynamic_cast<NewPackage*>(&dialog))
        return NewPackageView(*name, parent).run();
    if (auto* settings = dynamic_cast<Advanced*>(&dialog))
        return AdvancedView(*settings, parent).run();
    if (auto* rule = dynamic_cast<AddUpdateLine*>(&dialog))
        return AddUpdateLineView(*rule, parent).run();
    if (auto* machineId = dynamic_cast<MachineId*>(&dialog))
        return MachineIdView(*machineId, parent).run();
    if (auto* registry = dynamic_cast<BrowseReg*>(&dialog))
        return BrowseRegView(*registry, parent).run();
    if (auto* folder = dynamic_cast<CFolderDialog*>(&dialog))
        return FolderDialogView(*folder, parent).run();
    return -1;
}

void FocusFirstEditableControl(QWidget& window)
{
    QWidget* fallback = nullptr;
    // Walks the focus chain once round, back to the window; a widget outside the window, hidden,
    // disabled, not reached by Tab or not visible inside it is passed over.
    for (QWidget* widget = window.nextInFocusChain(); widget && widget != &window; widget = widget->nextInFocusChain()) {
        if (!window.isAncestorOf(widget) || widget->isHidden() || !widget->isEnabled() ||
            !(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(&window))
            continue;
        if (editable(widget)) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The first focusable control that is no read-only field, a button for example, is kept
        // for when nothing is editable.
        if (!fallback && !readOnlyField(widget))
            fallback = widget;
    }
    if (fallback)
        fallback->setFocus(Qt::OtherFocusReason);
}
