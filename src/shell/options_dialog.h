#pragma once
// The Options dialog, three pages: "View" (formula bar, titles, gridlines, sheet tabs, zero
// values), "General" (move after Enter, full-screen zoom, auto-save) and "Custom Lists" (the lists
// a text fill continues). The percent and the minutes are brought into their ranges; a field that
// holds no number is refused over its page, which stays open with what was typed. The dialog
// opens on the page shown last.

#include "engine/options.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace vexa::shell {

class OptionsDialog final : public QDialog {
public:
    explicit OptionsDialog(model::Workbook& book, QWidget* parent = nullptr);
    // Applies every field to the sheet, the workbook and the program; the window keeps the
    // program's settings in the settings store.
    void accept() override;

private:
    QWidget* viewPage(const engine::OptionsFields& opening);
    QWidget* generalPage(const engine::OptionsFields& opening);
    QWidget* customListsPage();
    void showCustomLists();
    void importCustomList();
    void deleteCustomList();
    std::optional<int> readNumber(QLineEdit& field, int (*clamp)(double));
    engine::OptionsFields fields(int percent, int minutes) const;

    model::Workbook& book_;
    QTabWidget* pages_;
    QCheckBox* formulaBar_ = nullptr;
    QCheckBox* titles_ = nullptr;
    QCheckBox* gridlines_ = nullptr;
    QCheckBox* sheetTabs_ = nullptr;
    QCheckBox* zeroValues_ = nullptr;
    QComboBox* moveAfterEnter_ = nullptr;
    QCheckBox* fullScreenZoom_ = nullptr;
    QLineEdit* fullScreenPercent_ = nullptr;
    QCheckBox* autoSave_ = nullptr;
    QLineEdit* autoSaveMinutes_ = nullptr;
    QListWidget* customLists_ = nullptr;
    QPushButton* deleteList_ = nullptr;
};

} // namespace vexa::shell
