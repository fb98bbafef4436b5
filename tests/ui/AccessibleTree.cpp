/*
 * Walks a window's accessibility tree depth first, recording the name, role and focusability of
 * each visible child and descending into it unless its role is one whose children are rows, parts
 * or tabs.
 */
#include "AccessibleTree.h"

#include <QWidget>

#include <functional>

namespace {

bool hasControlsBelow(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::PageTabList:
        return false;
    default:
        return true;
    }
}

} // namespace

std::vector<AccessibleControl> accessibleControls(QWidget& window)
{
    std::vector<AccessibleControl> controls;
    // Held in a std::function so the lambda can call itself through the captured reference; visit
    // is set before its first call.
    const std::function<void(QAccessibleInterface*)> visit = [&](QAccessibleInterface* face) {
        for (int child = 0; child < face->childCount(); ++child) {
            QAccessibleInterface* item = face->child(child);
            // An invisible item is skipped together with everything below it.
            if (!item || item->state().invisible)
                continue;
            controls.push_back({item->text(QAccessible::Name), item->role(), bool(item->state().focusable)});
            if (hasControlsBelow(item->role()))
                visit(item);
        }
    };
    if (QAccessibleInterface* top = QAccessible::queryAccessibleInterface(&window))
        visit(top);
    return controls;
}

QString accessibleName(QWidget* widget)
{
    // A null widget gives an empty name without querying Qt.
    QAccessibleInterface* face = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return face ? face->text(QAccessible::Name) : QString();
}
