#pragma once
// The Paste Special dialog: which parts of the copied block the paste takes. It opens on the
// contents, formats and validation; OK pastes at the active cell with the chosen parts.

#include "editing/clipboard.h"

#include <QDialog>

class QCheckBox;

namespace vexa::shell {

class PasteSpecialDialog final : public QDialog {
public:
    PasteSpecialDialog(model::Workbook& book, QWidget* parent = nullptr);
    void accept() override;

private:
    model::PasteOptions options() const;

    model::Workbook& book_;
    QCheckBox* contents_;
    QCheckBox* formats_;
    QCheckBox* validation_;
    QCheckBox* onlyResults_;
    QCheckBox* skipEmpty_;
};

} // namespace vexa::shell
