/*
 * Builds the "Filter - Show Rows" dialog for one column. It reads the column's stored criteria
 * through the editing layer into flat fields and lays them out as kind radio buttons, Top's count
 * and order, and two operator-and-text conditions. On OK it gathers the fields back and hands them
 * to the editing layer to confirm. The kind buttons' ids are the FilterKind values, which lets
 * checkedId turn back into a kind. enableFields runs on each toggle and enables only the chosen
 * kind's fields.
 */
#include "shell/filter_dialog.h"

#include "shell/command_dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace vexa::shell {
namespace {

using model::FilterKind;

// The radio buttons of the kinds, in the order of their numbers.
struct KindButton {
    FilterKind kind;
    const char* name;
    const char* text;
};
// The button group's ids are these kinds cast to int, so each entry's kind must differ from the
// others.
constexpr std::array kKindButtons = {
    KindButton{FilterKind::All, "all", "All"},
    KindButton{FilterKind::Top, "top", "Top:"},
    KindButton{FilterKind::Blanks, "blanks", "Blanks"},
    KindButton{FilterKind::NonBlanks, "nonBlanks", "NonBlanks"},
    KindButton{FilterKind::Custom, "custom", "Where cells in this column:"},
};

// The operators in the order of their codes, from 1; the second list starts with " " for none.
constexpr std::array kOperatorTexts = {"=",         "<>",      ">",           ">=",
                                       "<",         "<=",      "begins with", "not begin",
                                       "ends with", "not end", "contains",    "not contain"};

// The order list of "Top:", largest first.
constexpr std::array kOrderTexts = {"with largest values", "with smallest values"};

// A criterion text keeps at most this many characters, so the field takes no more.
constexpr int kLongestText = 200;

QString qtText(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

QComboBox* list(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QComboBox* operatorList(QWidget* parent, const char* name, bool withNone) {
    QComboBox* box = list(parent, name);
    if (withNone)
        box->addItem(QStringLiteral(" "));
    for (const char* text : kOperatorTexts)
        box->addItem(QString::fromLatin1(text));
    return box;
}

// An editable field that offers the column's values.
QComboBox* textField(QWidget* parent, const char* name, const std::vector<std::u16string>& values,
                     const std::u16string& text) {
    QComboBox* box = list(parent, name);
    box->setEditable(true);
    // NoInsert keeps typed text out of the offered values; the text is still read back through
    // currentText.
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const std::u16string& value : values)
        box->addItem(qtText(value));
    // Typing stops at kLongestText characters.
    box->lineEdit()->setMaxLength(kLongestText);
    box->setCurrentText(qtText(text));
    return box;
}

} // namespace

FilterDialog::FilterDialog(model::Workbook& book, int column, QWidget* parent)
    : QDialog(parent), book_(book), column_(column), kinds_(new QButtonGroup(this)),
      count_(new QLineEdit(this)), order_(list(this, "order")),
      firstOperator_(operatorList(this, "firstOperator", false)),
      both_(new QRadioButton(QStringLiteral("And"), this)),
      either_(new QRadioButton(QStringLiteral("Or"), this)),
      secondOperator_(operatorList(this, "secondOperator", true)) {
    setWindowTitle(QStringLiteral("Filter - Show Rows"));
    const model::Sheet& sheet = *book.activeSheet();
    // A column with no stored criteria opens from a default-constructed FilterCriteria.
    const model::FilterCriteria* criteria = sheet.autoFilter().criteriaOf(column);
    const editing::FilterFields opening =
        editing::filterFieldsOf(criteria ? *criteria : model::FilterCriteria{});
    // The distinct values are read once and offered in both text fields.
    const std::vector<std::u16string> values = editing::distinctFilterValues(sheet, column);
    firstText_ = textField(this, "firstText", values, opening.firstText);
    secondText_ = textField(this, "secondText", values, opening.secondText);

    auto* grid = new QGridLayout(this);
    std::array<QRadioButton*, kKindButtons.size()> kindButtons{};
    for (std::size_t i = 0; i < kKindButtons.size(); ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(kKindButtons[i].text), this);
        button->setObjectName(QString::fromLatin1(kKindButtons[i].name));
        kinds_->addButton(button, static_cast<int>(kKindButtons[i].kind));
        kindButtons[i] = button;
    }
    // A stored kind with no matching button falls back to the first button, All, so some kind is
    // checked from the start.
    if (QAbstractButton* chosen = kinds_->button(static_cast<int>(opening.kind)))
        chosen->setChecked(true);
    else
        kindButtons.front()->setChecked(true);

    count_->setObjectName(QStringLiteral("count"));
    count_->setText(qtText(opening.count));
    for (const char* text : kOrderTexts)
        order_->addItem(QString::fromLatin1(text));
    // Index 0 is the largest order, matching kOrderTexts, and fields() reads it back the same way.
    order_->setCurrentIndex(opening.largest ? 0 : 1);
    firstOperator_->setCurrentIndex(opening.firstOperator);
    secondOperator_->setCurrentIndex(opening.secondOperator);
    both_->setObjectName(QStringLiteral("and"));
    either_->setObjectName(QStringLiteral("or"));
    auto* joins = new QButtonGroup(this);
    joins->addButton(both_);
    joins->addButton(either_);
    (opening.both ? both_ : either_)->setChecked(true);

    // One row for each kind; Top's count and order share its row.
    for (std::size_t i = 0; i < kindButtons.size(); ++i) {
        const int row = static_cast<int>(i);
        // Only Top shares its row; every other kind spans all three columns.
        if (kKindButtons[i].kind != FilterKind::Top) {
            grid->addWidget(kindButtons[i], row, 0, 1, 3);
            continue;
        }
        grid->addWidget(kindButtons[i], row, 0);
        grid->addWidget(count_, row, 1);
        grid->addWidget(order_, row, 2);
    }
    // The two conditions below the kinds.
    const int first = static_cast<int>(kindButtons.size());
    grid->addWidget(firstOperator_, first, 0);
    grid->addWidget(firstText_, first, 1, 1, 2);
    auto* joinRow = new QHBoxLayout;
    joinRow->addWidget(both_);
    joinRow->addWidget(either_);
    joinRow->addStretch(1);
    grid->addLayout(joinRow, first + 1, 0, 1, 3);
    grid->addWidget(secondOperator_, first + 2, 0);
    grid->addWidget(secondText_, first + 2, 1, 1, 2);
    grid->addWidget(okCancelButtons(*this), first + 3, 0, 1, 3);
    // Column 2 takes the spare width, so the order list and the text fields widen with the dialog.
    grid->setColumnStretch(2, 1);

    // idToggled fires for both the button turned off and the one turned on; enableFields reads
    // checkedId, so either call gives the same result.
    connect(kinds_, &QButtonGroup::idToggled, this, [this] { enableFields(); });
    // Called once so the fields match the opening kind before any toggle.
    enableFields();
}

void FilterDialog::enableFields() {
    // The id is the FilterKind value given to the button in the constructor.
    const auto chosen = static_cast<FilterKind>(kinds_->checkedId());
    const bool top = chosen == FilterKind::Top;
    const bool custom = chosen == FilterKind::Custom;
    count_->setEnabled(top);
    order_->setEnabled(top);
    for (QWidget* field : std::initializer_list<QWidget*>{firstOperator_, firstText_, both_,
                                                          either_, secondOperator_, secondText_})
        field->setEnabled(custom);
}

editing::FilterFields FilterDialog::fields() const {
    editing::FilterFields fields;
    fields.kind = static_cast<FilterKind>(kinds_->checkedId());
    fields.count = count_->text().toStdU16String();
    fields.largest = order_->currentIndex() == 0;
    fields.firstOperator = firstOperator_->currentIndex();
    fields.both = both_->isChecked();
    fields.secondOperator = secondOperator_->currentIndex();
    fields.firstText = firstText_->currentText().toStdU16String();
    fields.secondText = secondText_->currentText().toStdU16String();
    return fields;
}

// Out of memory leaves its error pending and the dialog closes without filtering.
void FilterDialog::accept() {
    // The criterion is confirmed before the dialog closes, and the dialog closes whatever the
    // confirmation did.
    editing::confirmFilterFields(book_, *book_.activeSheet(), column_, fields());
    QDialog::accept();
}

void runFilterDialog(QWidget* parent, model::Workbook& book, int column) {
    FilterDialog(book, column, parent).exec();
    // Runs after exec, whether OK or Cancel closed the dialog.
    reportPendingError(parent);
}

} // namespace vexa::shell
