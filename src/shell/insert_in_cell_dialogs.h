#pragma once
// The Insert in Cell commands: Picture... and Sound... choose a file through the host's file
// chooser, Hyperlink... asks for the text to show and a cell reference, web page or e-mail
// address. Each makes a cell task with its icon in the active cell, entered as typed input.

#include "model/model.h"
#include "tasks/cell_task.h"

#include <QDialog>

#include <array>

class QLineEdit;
class QRadioButton;

namespace vexa::shell {

// Asks the host for the file and enters its cell task; a chooser that is cancelled changes
// nothing. A refusal (a path too long for a cell task) stays pending for the window's report.
bool insertFileCellTask(model::Workbook& book, const tasks::FileCellTask& kind);

class HyperlinkDialog final : public QDialog {
public:
    explicit HyperlinkDialog(model::Workbook& book, QWidget* parent = nullptr);
    // A reference that does not read or a task too long for the cell is refused, keeping what
    // was typed.
    void accept() override;

private:
    tasks::LinkKind chosenKind() const;

    model::Workbook& book_;
    QLineEdit* displayText_;
    std::array<QRadioButton*, tasks::kLinkKindCount> kinds_;
    QLineEdit* target_;
};

} // namespace vexa::shell
