// For Qt view tests: the controls of a window as its accessibility interface presents them to a
// screen reader or to desktop automation.
#pragma once

#include <QAccessible>
#include <QString>

#include <vector>

class QWidget;

struct AccessibleControl {
    QString name;
    QAccessible::Role role = QAccessible::NoRole;
    bool focusable = false;
};

// Every visible item below the window, depth first; the rows of lists and trees, the parts of
// spin boxes and combos and the tabs of a tab bar are not controls of their own.
std::vector<AccessibleControl> accessibleControls(QWidget& window);

// The name the accessibility interface gives a widget ("" for none).
QString accessibleName(QWidget* widget);
