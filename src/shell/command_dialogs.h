#pragma once
// The dialogs of the commands that come back from the engine as needing the shell: Password,
// Custom Zoom, Column width, Row height, Sort, Series, Paste Special, Insert Cells and Delete
// Cells. Each dialog's OK runs the engine's own command; whatever that command refuses stays
// pending for the window's error report, except where the dialog stays open to let the user
// correct a field (then the dialog reports it at once).

#include "model/model.h"

#include <optional>

class QDialog;
class QLineEdit;
class QString;
class QWidget;

namespace vexa::shell {

// Runs the command's dialog over the parent and, on OK, the command. False for a command that
// has no dialog here.
bool showCommandDialog(QWidget* parent, model::Workbook& book, int command);

// ---- what the dialogs share ------------------------------------------------------------------

// OK and Cancel, connected to the dialog's accept and reject.
QWidget* okCancelButtons(QDialog& dialog);
// A message box titled "Tovi" over the dialog.
void showDialogMessage(QWidget* parent, const QString& text);
// The two refusals of a number field.
void showNotANumber(QWidget* parent);
void showNumberOutOfRange(QWidget* parent, int least, int most);
// Shows the pending error's text over the dialog and clears it; false when none was pending.
bool reportPendingError(QWidget* parent);
// The number a field holds, read as typed numbers are (regional decimal separator, no
// formulas, no texts); none when it does not read as one.
std::optional<double> fieldNumber(const QLineEdit& field);

} // namespace vexa::shell
