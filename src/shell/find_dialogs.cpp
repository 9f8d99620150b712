/*
 * Carries out the Find, Replace and Go To commands as modal dialogs over the engine's shared
 * search settings. Find and Replace copy their fields into those settings and close themselves
 * before the engine searches. When something was found, a small follow-up window repeats the
 * search or steps through the replacements until the engine reports there are no more. Check boxes
 * write their settings as soon as they toggle. After each step the grid is asked to redraw and any
 * pending engine error is reported.
 */
#include "shell/find_dialogs.h"

#include "editing/editing.h"
#include "shell/command_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace vexa::shell {
namespace {

using editing::ReplaceMode;
using editing::SearchSettings;

// Every dialog reads and writes the one settings object the engine searches with, so the fields
// carry over from one command to the next.
SearchSettings& settings() {
    return editing::searchSettings();
}

QLineEdit* searchTextField(QWidget* parent, const char* name, const std::u16string& text) {
    auto* field = new QLineEdit(QString::fromStdU16String(text), parent);
    field->setObjectName(QLatin1String(name));
    // Typing stops at the engine's search text limit.
    field->setMaxLength(static_cast<int>(editing::kSearchTextLimit));
    return field;
}

std::u16string fieldText(const QLineEdit& field) {
    return field.text().toStdU16String();
}

QComboBox* searchByList(QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QStringLiteral("searchBy"));
    list->addItems({QStringLiteral("Lines"), QStringLiteral("Columns")});
    // The list's rows follow the SearchOrder values by index, and chosenOrder casts the index
    // back.
    list->setCurrentIndex(static_cast<int>(settings().order));
    return list;
}

editing::SearchOrder chosenOrder(const QComboBox& list) {
    return static_cast<editing::SearchOrder>(list.currentIndex());
}

// A check box that changes its setting as soon as it is ticked.
QCheckBox* settingBox(QWidget* parent, const char* name, const QString& label, bool& setting) {
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(setting);
    // The setting is captured by reference and written on every toggle, so it changes even if the
    // dialog is then cancelled.
    QObject::connect(box, &QCheckBox::toggled, box, [&setting](bool on) { setting = on; });
    return box;
}

QPushButton* addButton(QDialogButtonBox& buttons, const char* name, const QString& label,
                       QDialogButtonBox::ButtonRole role) {
    QPushButton* button = buttons.addButton(label, role);
    button->setObjectName(QLatin1String(name));
    return button;
}

// The engine moves the active cell; the grid shows it, and any message the operation left.
void showOutcome(QWidget* parent) {
    editing::requestRedraw();
    reportPendingError(parent);
}

// The small windows come back where they were last closed.
QPoint& findNextPlace() {
    // Null until a window has been closed once, and placeAt then leaves the window where Qt puts
    // it; a window closed at exactly 0,0 also counts as never placed.
    static QPoint place;
    return place;
}

QPoint& replaceNextPlace() {
    static QPoint place;
    return place;
}

void placeAt(QDialog& window, const QPoint& place) {
    if (!place.isNull())
        window.move(place);
}

} // namespace

// ---- Find
// ----------------------------------------------------------------------------------------

FindDialog::FindDialog(model::Workbook& book, QWidget* parent)
    : QDialog(parent), book_(book),
      findText_(searchTextField(this, "findText", settings().findText)),
      searchBy_(searchByList(this)), lookIn_(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Find"));
    // The remembered search text starts selected, so typing replaces it.
    findText_->selectAll();
    lookIn_->setObjectName(QStringLiteral("lookIn"));
    lookIn_->addItems({QStringLiteral("Values"), QStringLiteral("Formulas")});
    lookIn_->setCurrentIndex(static_cast<int>(settings().lookIn));

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Find:"), findText_);
    form->addRow(QStringLiteral("Search by:"), searchBy_);
    form->addRow(QStringLiteral("Look in:"), lookIn_);
    form->addRow(
        settingBox(this, "entireCells", QStringLiteral("Entire cells"), settings().entireCells));
    form->addRow(settingBox(this, "caseSensitive", QStringLiteral("Case sensitive"),
                            settings().caseSensitive));
    form->addRow(
        settingBox(this, "wildcards", QStringLiteral("?,* are wildcards"), settings().wildcards));
    auto* buttons = new QDialogButtonBox(this);
    addButton(*buttons, "find", QStringLiteral("Find"), QDialogButtonBox::AcceptRole)
        ->setDefault(true);
    addButton(*buttons, "cancel", QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    editing::takeSearchArea(book);
}

void FindDialog::storeFields() {
    settings().findText = fieldText(*findText_);
    settings().order = chosenOrder(*searchBy_);
    // Search by and Look in are stored only here, on accept or reject, unlike the check boxes.
    settings().lookIn = static_cast<editing::LookIn>(lookIn_->currentIndex());
}

void FindDialog::accept() {
    storeFields();
    // The dialog hides before the search runs; exec returns only after this method ends, so
    // found() is already set when runFindCommand reads it.
    QDialog::accept();
    found_ = editing::findCommand(book_);
    showOutcome(parentWidget());
}

void FindDialog::reject() {
    // Cancel still keeps the typed text and the list choices for next time.
    storeFields();
    QDialog::reject();
}

FindNextWindow::FindNextWindow(model::Workbook& book, QWidget* parent)
    : QDialog(parent), book_(book) {
    setWindowTitle(QStringLiteral("Find"));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* next =
        addButton(*buttons, "findNext", QStringLiteral("Find next"), QDialogButtonBox::ActionRole);
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, &FindNextWindow::findNext);
    (new QHBoxLayout(this))->addWidget(buttons);
    placeAt(*this, findNextPlace());
}

// Nothing more found ends the command as closing does.
void FindNextWindow::findNext() {
    // A hit only moves the active cell, and the window stays open for the next search.
    if (editing::findAgain(book_)) {
        editing::requestRedraw();
        return;
    }
    // reject goes through done, which records the window's position.
    reject();
    showOutcome(parentWidget());
}

void FindNextWindow::done(int result) {
    // accept, reject and closing the window all go through done, so the position is kept however
    // the window closes.
    findNextPlace() = pos();
    QDialog::done(result);
}

// ---- Replace
// -------------------------------------------------------------------------------------

ReplaceDialog::ReplaceDialog(model::Workbook& book, QWidget* parent)
    : QDialog(parent), book_(book),
      findText_(searchTextField(this, "findText", settings().findText)),
      replaceText_(searchTextField(this, "replaceText", settings().replaceText)),
      searchBy_(searchByList(this)) {
    setWindowTitle(QStringLiteral("Replace"));
    findText_->selectAll();
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Find:"), findText_);
    form->addRow(QStringLiteral("Replace with:"), replaceText_);
    form->addRow(QStringLiteral("Search by:"), searchBy_);
    form->addRow(
        settingBox(this, "entireCells", QStringLiteral("Entire cells"), settings().entireCells));
    form->addRow(settingBox(this, "caseSensitive", QStringLiteral("Case sensitive"),
                            settings().caseSensitive));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* next =
        addButton(*buttons, "findNext", QStringLiteral("Find Next"), QDialogButtonBox::ActionRole);
    next->setDefault(true);
    QPushButton* all = addButton(*buttons, "replaceAll", QStringLiteral("Replace All"),
                                 QDialogButtonBox::ActionRole);
    addButton(*buttons, "cancel", QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(next, &QPushButton::clicked, this, &ReplaceDialog::findFirst);
    connect(all, &QPushButton::clicked, this, &ReplaceDialog::replaceAll);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    editing::takeSearchArea(book);
}

void ReplaceDialog::storeFields() {
    settings().findText = fieldText(*findText_);
    settings().replaceText = fieldText(*replaceText_);
    settings().order = chosenOrder(*searchBy_);
}

void ReplaceDialog::findFirst() {
    storeFields();
    // The dialog closes before the engine works, and found_ is set before exec returns, as in
    // Find.
    accept();
    found_ = editing::replaceCommand(book_, ReplaceMode::FindNext);
    showOutcome(parentWidget());
}

void ReplaceDialog::replaceAll() {
    storeFields();
    accept();
    // The wait cursor covers the whole Replace All run and is restored before any message is
    // shown.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The result is not kept in found_, which only findFirst sets.
    editing::replaceCommand(book_, ReplaceMode::ReplaceAll);
    QGuiApplication::restoreOverrideCursor();
    showOutcome(parentWidget());
}

ReplaceNextWindow::ReplaceNextWindow(model::Workbook& book, QWidget* parent)
    : QDialog(parent), book_(book) {
    setWindowTitle(QStringLiteral("Replace"));
    auto* buttons = new QDialogButtonBox(this);
    const struct {
        const char* name;
        QString label;
        ReplaceMode mode;
    } actions[] = {{"findNext", QStringLiteral("Find Next"), ReplaceMode::FindNext},
                   {"replace", QStringLiteral("Replace"), ReplaceMode::ReplaceOne},
                   {"replaceAll", QStringLiteral("Replace All"), ReplaceMode::ReplaceAll}};
    for (const auto& action : actions) {
        QPushButton* button =
            addButton(*buttons, action.name, action.label, QDialogButtonBox::ActionRole);
        // Each button's mode is copied into its lambda, so all three buttons share step.
        connect(button, &QPushButton::clicked, this, [this, mode = action.mode] { step(mode); });
    }
    (new QHBoxLayout(this))->addWidget(buttons);
    placeAt(*this, replaceNextPlace());
}

void ReplaceNextWindow::step(ReplaceMode mode) {
    // The same mode test before and after the step keeps the override cursor set and restored in
    // pairs.
    if (mode == ReplaceMode::ReplaceAll)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool goesOn = editing::replaceStep(book_, mode);
    if (mode == ReplaceMode::ReplaceAll)
        QGuiApplication::restoreOverrideCursor();
    // False from the engine closes the window, and the outcome is still shown after that.
    if (!goesOn)
        reject();
    showOutcome(parentWidget());
}

void ReplaceNextWindow::done(int result) {
    replaceNextPlace() = pos();
    QDialog::done(result);
}

// ---- Go to
// ---------------------------------------------------------------------------------------

GoToDialog::GoToDialog(model::Workbook& book, QWidget* parent)
    : QDialog(parent), book_(book), reference_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Go To"));
    reference_->setObjectName(QStringLiteral("reference"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Reference:"), reference_);
    form->addRow(okCancelButtons(*this));
}

void GoToDialog::accept() {
    // Blanks around the reference are trimmed; if the engine rejects it, its error is shown and
    // the dialog stays open with the text selected for correction.
    if (!editing::goTo(book_, reference_->text().trimmed().toStdU16String())) {
        reportPendingError(this);
        reference_->setFocus();
        reference_->selectAll();
        return;
    }
    editing::requestRedraw();
    QDialog::accept();
}

// ---- the commands
// --------------------------------------------------------------------------------

bool runFindCommand(QWidget* parent, model::Workbook& book) {
    FindDialog dialog(book, parent);
    dialog.exec();
    // The follow-up window opens only after a hit; it is modal too, so the command ends when it
    // closes.
    if (dialog.found())
        FindNextWindow(book, parent).exec();
    // Returns true whatever was found, so the command counts as handled.
    return true;
}

bool runReplaceCommand(QWidget* parent, model::Workbook& book) {
    ReplaceDialog dialog(book, parent);
    dialog.exec();
    if (dialog.found())
        ReplaceNextWindow(book, parent).exec();
    return true;
}

bool runGoToCommand(QWidget* parent, model::Workbook& book) {
    GoToDialog(book, parent).exec();
    return true;
}

} // namespace vexa::shell
