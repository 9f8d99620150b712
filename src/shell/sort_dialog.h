#pragma once
// The Sort dialog over the selection: up to three keys, each with its order, and the switches
// "Header row", "Case sensitive" and "Sort rows". The key lists name the selection's columns
// (or rows) and are refilled when a switch changes what they name. OK keeps the settings for
// the next sort and records the step "Sort".

#include "editing/sort.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;

namespace vexa::shell {

class SortDialog final : public QDialog {
public:
    // The selection is the one to sort: the command has already widened it to its data.
    SortDialog(model::Workbook& book, QWidget* parent = nullptr);
    void accept() override;

private:
    void fillKeyLists();
    editing::SortDialogFields fields() const;

    model::Workbook& book_;
    std::array<QComboBox*, editing::kSortKeyCount> keys_{};
    std::array<QComboBox*, editing::kSortKeyCount> orders_{};
    QCheckBox* header_;
    QCheckBox* caseSensitive_;
    QCheckBox* sortRows_;
};

} // namespace vexa::shell
