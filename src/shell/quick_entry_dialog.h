#pragma once
// The Quick Entry dialog of the edit bar: the texts the active column already holds, one of
// which the user picks for the active cell.

#include "model/model.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QListWidget;

namespace vexa::shell {

class QuickEntryDialog final : public QDialog {
public:
    QuickEntryDialog(const std::vector<std::u16string>& texts, QWidget* parent);
    // The selected text; none when the list is empty.
    std::optional<std::u16string> chosenText() const;

private:
    QListWidget* list_;
};

// Shows the dialog for the column of the sheet; the text chosen with OK or a double tap, none
// when cancelled. Storing it in the cell is the caller's, through cell entry.
std::optional<std::u16string> chooseQuickEntry(QWidget* parent, const model::Sheet& sheet,
                                               int column);

} // namespace vexa::shell
