// Shows the view of a dialog's logic modally over a parent window, and what every such view does
// as it opens.
#pragma once

#include "Screen.h"

class QWidget;

// Returns the dialog's result; -1 when the program has no view for that dialog.
int RunDialogView(Dialog& dialog, QWidget* parent);

// Gives the focus to the first control of the window, in Tab order, that the user can type or
// choose in; without one, to the first control that takes the focus and is not a read-only
// field. Call once the window's logic has shown and hidden its controls.
void FocusFirstEditableControl(QWidget& window);
