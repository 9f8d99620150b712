/*
 * Shows the given texts in a list with the first row current, and gives back the current row's
 * text once the user accepts with OK or a double tap on an item. chooseQuickEntry collects the
 * column's texts from the sheet through editing::quickEntryTexts, runs the dialog modally, and
 * reads the choice only when exec returns Accepted.
 */
#include "quick_entry_dialog.h"

#include "editing/quick_entry.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace vexa::shell {

QuickEntryDialog::QuickEntryDialog(const std::vector<std::u16string>& texts, QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)) {
    setWindowTitle(QStringLiteral("Quick Entry"));
    list_->setObjectName(QStringLiteral("texts"));
    for (const std::u16string& text : texts)
        list_->addItem(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    // On an empty list row 0 does not exist, so no item becomes current and chosenText returns
    // none.
    list_->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
}

std::optional<std::u16string> QuickEntryDialog::chosenText() const {
    const QListWidgetItem* item = list_->currentItem();
    if (!item)
        return std::nullopt;
    const QString text = item->text();
    // The QString's UTF-16 code units are copied unchanged, and size counts code units, so a
    // surrogate pair stays as two char16_t.
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

std::optional<std::u16string> chooseQuickEntry(QWidget* parent, const model::Sheet& sheet,
                                               int column) {
    QuickEntryDialog dialog(editing::quickEntryTexts(sheet, column), parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosenText();
}

} // namespace vexa::shell
