/*
 * Maps the engine's command numbers to the shell's dialogs and runs each one modally over the
 * parent. It also holds the helpers the dialogs share: OK and Cancel buttons, warning boxes,
 * reporting of the model's pending error, and reading a number from a field. The commands that run
 * a dialog through runDialog or runSortDialog answer true whether the user pressed OK or Cancel;
 * the default case answers false.
 */
#include "shell/command_dialogs.h"

#include "display/display.h"
#include "editing/editing.h"
#include "editing/outline.h"
#include "editing/sort.h"
#include "editing/structure.h"
#include "engine/commands.h"
#include "shell/chart_dialogs.h"
#include "shell/find_dialogs.h"
#include "shell/format_cells_dialog.h"
#include "shell/insert_in_cell_dialogs.h"
#include "shell/password_dialog.h"
#include "shell/paste_choice_dialog.h"
#include "shell/rows_or_columns_dialog.h"
#include "shell/series_dialog.h"
#include "shell/size_dialogs.h"
#include "shell/sort_dialog.h"
#include "shell/task_dialogs.h"
#include "shell/validation_dialog.h"
#include "shell/zoom_dialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>

namespace vexa::shell {
namespace {

using engine::Command;

// Sort's first steps come before its dialog, which lists the keys of the selection: a single
// cell widens to its block of data; merged cells refuse the sort, leaving the error pending.
bool runSortDialog(QWidget* parent, model::Workbook& book) {
    // The redraw is requested before the dialog whether or not the preparation succeeded, so any
    // change it made to the selection shows. On refusal, no dialog opens, the error stays pending
    // and true is still answered.
    const bool accepted = editing::prepareSortSelection(book);
    editing::requestRedraw();
    if (accepted)
        SortDialog(book, parent).exec();
    return true;
}

// One temporary dialog is built and run modally, with the book first, then the extra arguments,
// then the parent. For example, runDialog<SizeDialog>(parent, book, LineKind::Column) builds
// SizeDialog(book, LineKind::Column, parent).
template <class Dialog, class... Arguments>
bool runDialog(QWidget* parent, model::Workbook& book, Arguments... arguments) {
    Dialog(book, arguments..., parent).exec();
    return true;
}

} // namespace

// The command number is cast to Command, and any value not listed falls to default, which answers
// false.
bool showCommandDialog(QWidget* parent, model::Workbook& book, int command) {
    switch (static_cast<Command>(command)) {
    case Command::Password:
        return runDialog<PasswordDialog>(parent, book);
    case Command::CustomZoom:
        return runDialog<ZoomDialog>(parent, book);
    case Command::ColumnWidth:
        return runDialog<SizeDialog>(parent, book, LineKind::Column);
    case Command::RowHeight:
        return runDialog<SizeDialog>(parent, book, LineKind::Row);
    case Command::Sort:
        return runSortDialog(parent, book);
    case Command::Series:
        return runDialog<SeriesDialog>(parent, book);
    case Command::PasteSpecial:
        return runDialog<PasteSpecialDialog>(parent, book);
    // The engine takes a selection of whole rows or columns as it is; any other comes here.
    case Command::InsertCells:
        return runDialog<RowsOrColumnsDialog>(parent, book, QStringLiteral("Insert Cells"),
                                              &editing::insertCellsCommand);
    case Command::DeleteCells:
        return runDialog<RowsOrColumnsDialog>(parent, book, QStringLiteral("Delete Cells"),
                                              &editing::deleteCellsCommand);
    case Command::Find:
        return runFindCommand(parent, book);
    case Command::Replace:
        return runReplaceCommand(parent, book);
    case Command::GoTo:
        return runGoToCommand(parent, book);
    case Command::Chart:
        return runDialog<ChartDialog>(parent, book);
    // As with Insert Cells: whole rows or columns never come here. Ungroup asks under the same
    // caption as Group.
    case Command::Group:
        return runDialog<RowsOrColumnsDialog>(parent, book, QStringLiteral("Group"),
                                              &editing::groupOutline);
    // Ungroup runs ungroupOutline under the same "Group" caption.
    case Command::Ungroup:
        return runDialog<RowsOrColumnsDialog>(parent, book, QStringLiteral("Group"),
                                              &editing::ungroupOutline);
    case Command::DataValidation:
        return runDialog<ValidationDialog>(parent, book);
    case Command::FormatCells:
        return runDialog<FormatCellsDialog>(parent, book);
    case Command::CellTask:
        return runDialog<CellTaskDialog>(parent, book);
    case Command::Picture:
        // Picture and Sound open no dialog here; their answer is the one insertFileCellTask gives.
        return insertFileCellTask(book, tasks::kPictureCellTask);
    case Command::Sound:
        return insertFileCellTask(book, tasks::kSoundCellTask);
    case Command::Hyperlink:
        return runDialog<HyperlinkDialog>(parent, book);
    default:
        return false;
    }
}

// The button box is a child of the dialog, which owns it. It is answered as a plain widget for the
// caller's layout.
QWidget* okCancelButtons(QDialog& dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

void showDialogMessage(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QStringLiteral("Tovi"), text);
}

void showNotANumber(QWidget* parent) {
    showDialogMessage(parent, QStringLiteral("Please enter a number."));
}

void showNumberOutOfRange(QWidget* parent, int least, int most) {
    showDialogMessage(parent,
                      QStringLiteral("The number must be between %1 and %2.").arg(least).arg(most));
}

// The error is cleared before the box is shown, so each pending error is reported once. When no
// error is pending, nothing is shown.
bool reportPendingError(QWidget* parent) {
    const model::ErrorCode code = model::currentError();
    if (code == model::ErrorCode::None)
        return false;
    model::clearError();
    showDialogMessage(parent, QString::fromStdString(model::errorText(code)));
    return true;
}

// The text is trimmed first, so spaces around a number do not make it fail to read.
std::optional<double> fieldNumber(const QLineEdit& field) {
    return display::parseNumber(field.text().trimmed().toStdU16String());
}

} // namespace vexa::shell
