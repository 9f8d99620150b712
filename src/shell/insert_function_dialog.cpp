/*
 * Lets the user pick a function: a combo box of the categories offered for the origin, a list of
 * the chosen category's functions, and the selected function's description. The combo row indexes
 * pickerCategories(origin), and listed_ holds function indexes in the same order as the list rows,
 * so a list row maps straight to a function entry. Changing the category stores it in the picker
 * memory and fills the list again. OK stores the chosen function before closing, and
 * chooseFunction runs the dialog modally and reads the choice after it closes.
 */
#include "insert_function_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vexa::shell {
namespace {

// The description line shows at most this many characters.
constexpr qsizetype kMostDescriptionCharacters = 300;

// The size is passed explicitly because a string_view need not end in a null character.
QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

InsertFunctionDialog::InsertFunctionDialog(formula::PickerOrigin origin, QWidget* parent)
    : QDialog(parent), origin_(origin), categories_(new QComboBox(this)),
      functions_(new QListWidget(this)), description_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Insert Function"));
    categories_->setObjectName(QStringLiteral("category"));
    functions_->setObjectName(QStringLiteral("function"));
    description_->setObjectName(QStringLiteral("description"));
    description_->setWordWrap(true);
    // The combo rows follow pickerCategories(origin), the same sequence that showCategory and
    // shownCategory index by row.
    for (formula::FunctionCategory category : formula::pickerCategories(origin))
        categories_->addItem(latin1(formula::categoryName(category)));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double tap goes through accept as OK does, so the function is recorded as chosen there
    // too.
    connect(functions_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(functions_, &QListWidget::currentRowChanged, this, [this] { showDescription(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Category:"), this));
    layout->addWidget(categories_);
    layout->addWidget(new QLabel(QStringLiteral("Function:"), this));
    layout->addWidget(functions_);
    layout->addWidget(description_);
    layout->addWidget(buttons);

    // The opening category is set before the change handler is connected, so filling the dialog at
    // start does not write to the picker memory.
    const int opening = formula::openingCategoryRow(origin);
    categories_->setCurrentIndex(opening);
    showCategory(opening);
    connect(categories_, &QComboBox::currentIndexChanged, this, [this](int row) {
        // When the signal fires, currentIndex is already the new row, so the memory receives the
        // newly chosen category.
        formula::functionPickerMemory().lastCategory = shownCategory();
        showCategory(row);
    });
}

formula::FunctionCategory InsertFunctionDialog::shownCategory() const {
    // A current index of -1 (no row chosen) is read as the first category.
    return formula::pickerCategories(
        origin_)[static_cast<std::size_t>(std::max(categories_->currentIndex(), 0))];
}

std::string_view InsertFunctionDialog::helpTopic() const {
    return formula::pickerHelpTopic(shownCategory());
}

void InsertFunctionDialog::showCategory(int row) {
    const formula::FunctionCategory category =
        formula::pickerCategories(origin_)[static_cast<std::size_t>(row)];
    listed_ = formula::pickerFunctions(category, origin_);
    functions_->clear();
    for (int index : listed_)
        functions_->addItem(
            QString::fromStdString(formula::pickerText(formula::functionEntry(index))));
    // The explicit call below is needed because currentRowChanged fires only when the row really
    // changes; an empty list that stays at -1 would otherwise keep the old description.
    functions_->setCurrentRow(listed_.empty() ? -1 : 0);
    showDescription();
}

void InsertFunctionDialog::showDescription() {
    const std::optional<formula::FunctionChoice> chosen = choice();
    // An entry with no description leaves the label blank.
    const char* description = chosen ? formula::functionEntry(chosen->index).description : nullptr;
    description_->setText(
        description ? QString::fromUtf8(description).left(kMostDescriptionCharacters) : QString());
}

std::optional<formula::FunctionChoice> InsertFunctionDialog::choice() const {
    const int row = functions_->currentRow();
    // No current row (-1) or a row past the listed functions gives no choice.
    if (row < 0 || row >= static_cast<int>(listed_.size()))
        return std::nullopt;
    return formula::FunctionChoice{listed_[static_cast<std::size_t>(row)]};
}

void InsertFunctionDialog::accept() {
    // Only OK or a double tap records the function; Cancel does not reach this.
    if (const std::optional<formula::FunctionChoice> chosen = choice())
        formula::noteFunctionChosen(chosen->index);
    QDialog::accept();
}

std::optional<formula::FunctionChoice> chooseFunction(QWidget* parent,
                                                      formula::PickerOrigin origin) {
    InsertFunctionDialog dialog(origin, parent);
    // Cancel or closing the window gives no function; otherwise the choice is read from the
    // dialog, which is still alive after exec returns.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

} // namespace vexa::shell
