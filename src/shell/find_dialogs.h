#pragma once
// The Find, Replace and Go to windows. Their fields are the application's search settings, so
// each window opens with what the last one left. Every button runs the engine's own search,
// replace or go-to operation; a message it leaves pending is shown in a box titled "Tovi".

#include "editing/find.h"
#include "model/model.h"

#include <QDialog>
#include <QPoint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vexa::shell {

// The Find dialog. "Find" stores the fields and searches; "Cancel" stores them without
// searching. The check boxes change their settings at once.
class FindDialog final : public QDialog {
public:
    FindDialog(model::Workbook& book, QWidget* parent = nullptr);
    void accept() override;
    void reject() override;
    // Whether "Find" found a cell, so that the Find next window follows.
    bool found() const { return found_; }

private:
    void storeFields();

    model::Workbook& book_;
    QLineEdit* findText_;
    QComboBox* searchBy_;
    QComboBox* lookIn_;
    bool found_ = false;
};

// The small window that follows a found cell: "Find next" searches again; closing it ends the
// command. It comes back where it was last closed.
class FindNextWindow final : public QDialog {
public:
    FindNextWindow(model::Workbook& book, QWidget* parent = nullptr);
    void done(int result) override;

private:
    void findNext();

    model::Workbook& book_;
};

// The Replace dialog: "Find Next" offers each found cell in the Replace next window, "Replace
// All" replaces in every found cell without asking.
class ReplaceDialog final : public QDialog {
public:
    ReplaceDialog(model::Workbook& book, QWidget* parent = nullptr);
    // Whether "Find Next" found a cell, so that the Replace next window follows.
    bool found() const { return found_; }

private:
    void storeFields();
    void findFirst();
    void replaceAll();

    model::Workbook& book_;
    QLineEdit* findText_;
    QLineEdit* replaceText_;
    QComboBox* searchBy_;
    bool found_ = false;
};

// The window that offers a found cell: "Find Next" goes on, "Replace" replaces here and goes
// on, "Replace All" replaces here and in every cell after. It closes when the command ends.
class ReplaceNextWindow final : public QDialog {
public:
    ReplaceNextWindow(model::Workbook& book, QWidget* parent = nullptr);
    void done(int result) override;

private:
    void step(editing::ReplaceMode mode);

    model::Workbook& book_;
};

// The Go to dialog: a reference is selected and the dialog closes; a text that is no reference
// is refused with the engine's message and the dialog stays open.
class GoToDialog final : public QDialog {
public:
    GoToDialog(model::Workbook& book, QWidget* parent = nullptr);
    void accept() override;

private:
    model::Workbook& book_;
    QLineEdit* reference_;
};

// The commands as the window and the task function run them: each dialog, then the window that
// follows a found cell for as long as the command goes on. True, as for every command dialog.
bool runFindCommand(QWidget* parent, model::Workbook& book);
bool runReplaceCommand(QWidget* parent, model::Workbook& book);
bool runGoToCommand(QWidget* parent, model::Workbook& book);

} // namespace vexa::shell
