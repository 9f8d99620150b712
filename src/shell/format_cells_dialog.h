#pragma once
// The Format Cells dialog: a page for each part of a cell format (number, alignment, font,
// borders, fill, protection), opened on the active cell's format and on the page shown last.
// OK gives the selection only the groups whose fields the user changed, as one undo step
// "Format Cells": a group left alone stays as it is in every selected cell, however the cells
// differ.

#include "editing/format_commands.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTabWidget;

namespace vexa::shell {

class FormatCellsDialog final : public QDialog {
public:
    FormatCellsDialog(model::Workbook& book, QWidget* parent = nullptr);
    void accept() override;

private:
    // One control of a page: the group it belongs to, whether the user changed it since the
    // dialog opened, and how its value goes into a format.
    struct Field {
        editing::FormatGroup group;
        std::function<bool()> changed;
        std::function<void(editing::CellFormat&)> store;
    };
    // Stores a control's value: a list's entry value, a switch as 0 or 1, a number.
    using Store = std::function<void(editing::CellFormat&, int)>;

    QWidget* numberPage();
    QWidget* alignmentPage();
    QWidget* fontPage();
    QWidget* bordersPage();
    QWidget* fillPage();
    QWidget* protectionPage();

    void addField(QComboBox* list, editing::FormatGroup group, Store store);
    void addField(QCheckBox* box, editing::FormatGroup group, Store store);
    void addField(QSpinBox* box, editing::FormatGroup group, Store store);
    void addField(QListWidget* list, editing::FormatGroup group, Store store);
    void addFaceField(QComboBox* faces);
    void addSizeField();

    void showSample();
    void followFillColour();
    bool sizeChanged() const;
    std::optional<int> typedFontHeight() const;

    model::Workbook& book_;
    const editing::CellFormat opening_;
    std::vector<Field> fields_;
    QTabWidget* pages_ = nullptr;
    QWidget* fontPage_ = nullptr;
    QListWidget* numberFormat_ = nullptr;
    QLabel* sample_ = nullptr;
    QLineEdit* size_ = nullptr;
    QString openingSize_;
    QComboBox* fillColour_ = nullptr;
    QComboBox* fillPattern_ = nullptr;
};

} // namespace vexa::shell
