/*
 * Builds the Options dialog from one engine::OptionsFields snapshot taken from the workbook, and
 * writes the fields back through the engine only when OK passes its number checks. The constructor
 * fills the View and General pages from that snapshot. The Custom Lists page instead edits the
 * editing library's lists directly and redraws itself after each change. On accept, the percent is
 * read before the minutes, each through its own engine clamp, and the first field that fails stops
 * the accept before anything is applied.
 */
#include "shell/options_dialog.h"

#include "editing/fill.h"
#include "shell/command_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <iterator>

namespace vexa::shell {
namespace {

using editing::MoveAfterEnter;

// The entries of "Move after Enter:", in the order of the setting's values.
const QString kMoveAfterEnterLabels[] = {QStringLiteral("None"), QStringLiteral("Right"),
                                         QStringLiteral("Down")};
// The combo box index is cast straight to MoveAfterEnter in fields() and back from it in
// generalPage(), so the labels must match the enum values one for one; with three labels, Down
// must be 2.
static_assert(std::size(kMoveAfterEnterLabels) == std::size_t(MoveAfterEnter::Down) + 1);

// The page the dialog opens on: the one shown when it last closed.
int& lastPage() {
    // A function-local static, so it lasts for the program's run and is shared by every dialog; it
    // is 0, the View page, until a dialog first finishes.
    static int page = 0;
    return page;
}

QCheckBox* switchBox(const QString& text, bool checked, const char* name, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

QLineEdit* numberField(int number, const char* name, QWidget* parent) {
    auto* field = new QLineEdit(QString::number(number), parent);
    field->setObjectName(QString::fromLatin1(name));
    // Room for the widest number either range holds, with a little to spare.
    field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    return field;
}

} // namespace

OptionsDialog::OptionsDialog(model::Workbook& book, QWidget* parent)
    : QDialog(parent), book_(book), pages_(new QTabWidget(this)) {
    setWindowTitle(QStringLiteral("Options"));
    // Read once, before any page is built; every widget on the first two pages starts from this
    // snapshot.
    const engine::OptionsFields opening = engine::optionsFields(book);
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->addTab(viewPage(opening), QStringLiteral("View"));
    pages_->addTab(generalPage(opening), QStringLiteral("General"));
    pages_->addTab(customListsPage(), QStringLiteral("Custom Lists"));
    pages_->setCurrentIndex(lastPage());
    // finished is emitted for OK and Cancel alike, so the page is remembered either way. An accept
    // refused by readNumber does not finish the dialog, so the page it switched to is kept only if
    // the dialog is then closed.
    connect(this, &QDialog::finished, this, [this] { lastPage() = pages_->currentIndex(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(okCancelButtons(*this));
}

QWidget* OptionsDialog::viewPage(const engine::OptionsFields& opening) {
    auto* page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("viewPage"));
    formulaBar_ = switchBox(QStringLiteral("Formula bar"), opening.formulaBar, "formulaBar", page);
    titles_ = switchBox(QStringLiteral("Column and row titles"), opening.titles, "titles", page);
    gridlines_ = switchBox(QStringLiteral("Gridlines"), opening.gridlines, "gridlines", page);
    sheetTabs_ = switchBox(QStringLiteral("Sheet tabs"), opening.sheetTabs, "sheetTabs", page);
    zeroValues_ = switchBox(QStringLiteral("Zero values"), opening.zeroValues, "zeroValues", page);
    auto* layout = new QVBoxLayout(page);
    for (QCheckBox* box : {formulaBar_, titles_, gridlines_, sheetTabs_, zeroValues_})
        layout->addWidget(box);
    layout->addStretch();
    return page;
}

QWidget* OptionsDialog::generalPage(const engine::OptionsFields& opening) {
    auto* page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("generalPage"));
    moveAfterEnter_ = new QComboBox(page);
    moveAfterEnter_->setObjectName(QStringLiteral("moveAfterEnter"));
    for (const QString& label : kMoveAfterEnterLabels)
        moveAfterEnter_->addItem(label);
    // Works because the labels follow the enum's order, as the static_assert requires.
    moveAfterEnter_->setCurrentIndex(int(opening.moveAfterEnter));
    fullScreenZoom_ = switchBox(QStringLiteral("Full screen zoom:"), opening.fullScreenZoom.on,
                                "fullScreenZoom", page);
    fullScreenPercent_ = numberField(opening.fullScreenZoom.percent, "fullScreenPercent", page);
    autoSave_ =
        switchBox(QStringLiteral("&Auto save every:"), opening.autoSave.on, "autoSave", page);
    autoSaveMinutes_ = numberField(opening.autoSave.minutes, "autoSaveMinutes", page);

    // The combo box spans columns 1 and 2. The stretch in column 3 and row 3 takes the spare room,
    // so the fields keep their natural sizes and stay in the top left.
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Move after Enter:"), page), 0, 0);
    grid->addWidget(moveAfterEnter_, 0, 1, 1, 2);
    grid->addWidget(fullScreenZoom_, 1, 0);
    grid->addWidget(fullScreenPercent_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), page), 1, 2);
    grid->addWidget(autoSave_, 2, 0);
    grid->addWidget(autoSaveMinutes_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("minutes"), page), 2, 2);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(3, 1);
    return page;
}

// The lists change at once, as the buttons say, whether the dialog then ends with OK or Cancel.
QWidget* OptionsDialog::customListsPage() {
    auto* page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("customListsPage"));
    customLists_ = new QListWidget(page);
    customLists_->setObjectName(QStringLiteral("customLists"));
    auto* importList = new QPushButton(QStringLiteral("Import list from selection"), page);
    importList->setObjectName(QStringLiteral("importList"));
    deleteList_ = new QPushButton(QStringLiteral("Delete list"), page);
    deleteList_->setObjectName(QStringLiteral("deleteList"));
    connect(importList, &QPushButton::clicked, this, &OptionsDialog::importCustomList);
    connect(deleteList_, &QPushButton::clicked, this, &OptionsDialog::deleteCustomList);
    // Only the user's lists can go; the built-in ones come first.
    connect(customLists_, &QListWidget::currentRowChanged, this,
            [this](int row) { deleteList_->setEnabled(row >= editing::builtInListCount()); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(importList);
    buttons->addWidget(deleteList_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(customLists_);
    layout->addLayout(buttons);
    showCustomLists();
    return page;
}

// Each list as its items separated by ", ", without the comma that ends the last one.
void OptionsDialog::showCustomLists() {
    customLists_->clear();
    // Lists are addressed by index, built-in ones first, so row n of the widget is list n of the
    // library.
    for (int list = 0; list < int(editing::customLists().size()); ++list) {
        QStringList items;
        for (std::u16string_view item : editing::listItems(list))
            items << QString::fromUtf16(item.data(), qsizetype(item.size()));
        customLists_->addItem(items.join(QStringLiteral(", ")));
    }
    // clear() leaves no row chosen, so Delete starts off; the currentRowChanged handler turns it
    // on only for rows past the built-in lists.
    deleteList_->setEnabled(false);
}

void OptionsDialog::importCustomList() {
    const model::Sheet& sheet = *book_.activeSheet();
    // On false the message is shown and the page is left as it was.
    if (!editing::importCustomList(sheet, sheet.view().selection)) {
        showDialogMessage(this, QStringLiteral("The selection holds no text to make a list of."));
        return;
    }
    showCustomLists();
    // Selecting the last row also goes through the currentRowChanged handler, which enables Delete
    // when that row is past the built-in lists.
    customLists_->setCurrentRow(customLists_->count() - 1);
}

void OptionsDialog::deleteCustomList() {
    // Redraws only when the library reports a deletion; otherwise the rows and the current row
    // stay as they were.
    if (editing::deleteCustomList(customLists_->currentRow()))
        showCustomLists();
}

// A field that holds no number is shown on its page with the message, keeping what was typed.
std::optional<int> OptionsDialog::readNumber(QLineEdit& field, int (*clamp)(double)) {
    // A value that parses but is NaN is refused like text. Any other value, however far out of
    // range, is brought into range by the clamp rather than refused.
    const std::optional<double> number = fieldNumber(field);
    if (number && !std::isnan(*number))
        return clamp(*number);
    // Each field was created with its page as parent, so this switches the tab to the page that
    // holds the field.
    pages_->setCurrentWidget(field.parentWidget());
    showNotANumber(this);
    field.setFocus();
    field.selectAll();
    return std::nullopt;
}

// The check boxes and the combo box are read as they stand; the two numbers come in already
// clamped from accept().
engine::OptionsFields OptionsDialog::fields(int percent, int minutes) const {
    engine::OptionsFields fields;
    fields.formulaBar = formulaBar_->isChecked();
    fields.titles = titles_->isChecked();
    fields.gridlines = gridlines_->isChecked();
    fields.sheetTabs = sheetTabs_->isChecked();
    fields.zeroValues = zeroValues_->isChecked();
    fields.moveAfterEnter = MoveAfterEnter(moveAfterEnter_->currentIndex());
    fields.fullScreenZoom = {fullScreenZoom_->isChecked(), percent};
    fields.autoSave = {autoSave_->isChecked(), minutes};
    return fields;
}

void OptionsDialog::accept() {
    // The percent is checked first: when both fields are bad, only the zoom field is shown, and
    // the minutes error appears on the next OK.
    const std::optional<int> percent =
        readNumber(*fullScreenPercent_, &engine::clampFullScreenZoom);
    if (!percent)
        return;
    const std::optional<int> minutes = readNumber(*autoSaveMinutes_, &engine::clampAutoSaveMinutes);
    if (!minutes)
        return;
    // Applied only after both numbers are read. Custom-list changes were made earlier and are not
    // undone by Cancel.
    engine::applyOptions(book_, fields(*percent, *minutes));
    QDialog::accept();
}

} // namespace vexa::shell
