/*
 * Builds the Sort dialog: one grid row per sort key, each with a key list and an order list, then
 * three switches and OK/Cancel, all seeded from the kept sort settings. The key lists come from
 * the active sheet's selection. They are refilled whenever Header row or Sort rows is toggled,
 * since those switches change what a key can name. On OK the widgets are read back into
 * SortDialogFields and handed with the kept settings to acceptSortDialog. The sort command then
 * runs with the kept settings before the dialog closes.
 */
#include "shell/sort_dialog.h"

#include "shell/command_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace vexa::shell {
namespace {

// An order list's entries, in the order of their positions: ascending first.
const QString kAscending = QStringLiteral("Ascending");
const QString kDescending = QStringLiteral("Descending");

// Entry 0 is Ascending, and fields() reads the order back as "index is 0". For example, ascending
// false selects index 1, which is Descending.
QComboBox* orderList(bool ascending, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->addItems({kAscending, kDescending});
    list->setCurrentIndex(ascending ? 0 : 1);
    return list;
}

QCheckBox* checkBox(const char* name, const QString& text, bool checked, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

} // namespace

SortDialog::SortDialog(model::Workbook& book, QWidget* parent) : QDialog(parent), book_(book) {
    setWindowTitle(QStringLiteral("Sort"));
    // The orders and switches reopen as last kept. Key positions are not applied here, because
    // fillKeyLists starts every key list on entry 0.
    const editing::SortDialogFields opening = editing::sortDialogFields(editing::sortSettings());
    auto* grid = new QGridLayout(this);
    // Grid rows run 0 to kSortKeyCount-1, and the labels count from 1. With three keys the rows
    // read 1.by:, 2.by: and 3.by:, and the switches start at grid row kSortKeyCount.
    for (int k = 0; k < editing::kSortKeyCount; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        keys_[i] = new QComboBox(this);
        keys_[i]->setObjectName(QStringLiteral("key%1").arg(k + 1));
        orders_[i] = orderList(opening.ascending[i], this);
        orders_[i]->setObjectName(QStringLiteral("order%1").arg(k + 1));
        grid->addWidget(new QLabel(QStringLiteral("%1.by:").arg(k + 1), this), k, 0);
        grid->addWidget(keys_[i], k, 1);
        grid->addWidget(orders_[i], k, 2);
    }
    header_ = checkBox("header", QStringLiteral("Header row"), opening.header, this);
    caseSensitive_ =
        checkBox("caseSensitive", QStringLiteral("Case sensitive"), opening.caseSensitive, this);
    sortRows_ = checkBox("sortRows", QStringLiteral("Sort rows"), opening.sortRows, this);
    grid->addWidget(header_, editing::kSortKeyCount, 0, 1, 3);
    grid->addWidget(caseSensitive_, editing::kSortKeyCount + 1, 0, 1, 3);
    grid->addWidget(sortRows_, editing::kSortKeyCount + 2, 0, 1, 3);
    grid->addWidget(okCancelButtons(*this), editing::kSortKeyCount + 3, 0, 1, 3);
    // Only column 1, the key lists, takes extra width.
    grid->setColumnStretch(1, 1);
    // fillKeyLists reads header_ and sortRows_, so it can only run once both boxes exist.
    fillKeyLists();
    // Either switch changes what the key lists name, so both rebuild all lists.
    connect(header_, &QCheckBox::toggled, this, &SortDialog::fillKeyLists);
    connect(sortRows_, &QCheckBox::toggled, this, &SortDialog::fillKeyLists);
}

// Each list opens on its first entry, whatever it showed before.
void SortDialog::fillKeyLists() {
    const model::Sheet& sheet = *book_.activeSheet();
    const model::RangeRef& range = sheet.view().selection;
    for (int k = 0; k < editing::kSortKeyCount; ++k) {
        QComboBox* list = keys_[static_cast<std::size_t>(k)];
        list->clear();
        // Columns are listed while Sort rows is off. k > 0 tells sortKeyEntries that this is a key
        // after the first.
        for (const std::u16string& entry : editing::sortKeyEntries(
                 sheet, range, !sortRows_->isChecked(), header_->isChecked(), k > 0))
            list->addItem(QString::fromStdU16String(entry));
        list->setCurrentIndex(0);
    }
}

// Positions are the key lists' indexes. An order is ascending when its list shows entry 0.
editing::SortDialogFields SortDialog::fields() const {
    editing::SortDialogFields fields;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        fields.positions[i] = keys_[i]->currentIndex();
        fields.ascending[i] = orders_[i]->currentIndex() == 0;
    }
    fields.header = header_->isChecked();
    fields.caseSensitive = caseSensitive_->isChecked();
    fields.sortRows = sortRows_->isChecked();
    return fields;
}

// The kept settings are updated before sortCommand reads them, so the sort uses what was just
// chosen and the next dialog reopens with it.
void SortDialog::accept() {
    editing::acceptSortDialog(fields(), editing::sortSettings());
    editing::sortCommand(book_, editing::sortSettings());
    QDialog::accept();
}

} // namespace vexa::shell
