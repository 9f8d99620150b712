/*
 * Builds the Data Validation dialog as three tab pages: criteria, error alert and input help. They
 * are seeded from the rule that editing::startingRule picks, which is kept as start_. Each combo
 * box's index is the value of its setting, so fields() casts indexes straight to the model enums.
 * The criteria page shows or hides controls as the type and operator change, and the alert and
 * input pages enable their fields from their switches. OK turns the fields into a rule with
 * ruleFromFields and applies it, returning to the criteria page when refused. The open page is
 * remembered through lastPage for the next dialog.
 */
#include "shell/validation_dialog.h"

#include "shell/command_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <span>

namespace vexa::shell {
namespace {

using model::ValidationOperator;
using model::ValidationStyle;
using model::ValidationType;

// The criteria tab is added first, so it is index 0. Both a refused OK and the very first opening
// land on it.
constexpr int kCriteriaPage = 0;

// The page shown when the sheet was last closed, for the next time it opens.
int& lastPage() {
    // A function-local static, shared by every dialog for the rest of the program.
    static int page = kCriteriaPage;
    return page;
}

QString qtText(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string engineText(const QLineEdit& field) {
    return field.text().toStdU16String();
}

// A box whose entries stand in the order of the setting's values.
QComboBox* choiceList(const char* name, std::span<const std::u16string_view> entries, int chosen,
                      QWidget* parent) {
    // chosen is used directly as the index, which holds only because the entries follow the enum's
    // values.
    auto* list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    for (const std::u16string_view entry : entries)
        list->addItem(qtText(entry));
    list->setCurrentIndex(chosen);
    return list;
}

QLineEdit* textField(const char* name, const std::u16string& text, std::size_t limit,
                     QWidget* parent) {
    auto* field = new QLineEdit(qtText(text), parent);
    field->setObjectName(QLatin1String(name));
    // The limit is narrowed to int for Qt.
    field->setMaxLength(static_cast<int>(limit));
    return field;
}

QCheckBox* switchBox(const char* name, const QString& label, bool on, QWidget* parent) {
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(on);
    return box;
}

template <class Setting> Setting settingAt(const QComboBox& list) {
    return static_cast<Setting>(list.currentIndex());
}

} // namespace

ValidationDialog::ValidationDialog(model::Workbook& book, QWidget* parent)
    : QDialog(parent), book_(book), start_(editing::startingRule(book)),
      pages_(new QTabWidget(this)) {
    setWindowTitle(QStringLiteral("Data Validation"));
    pages_->setObjectName(QStringLiteral("pages"));
    // Without scroll buttons all three tabs are shown.
    pages_->setUsesScrollButtons(false);
    const editing::ValidationFields opening = editing::fieldsOfRule(book, start_);
    QWidget* criteria = criteriaPage(opening);
    // The page keeps the room of its fullest form, so that choosing another type shows every
    // control it needs without the sheet growing.
    criteria->setMinimumSize(criteria->sizeHint());
    pages_->addTab(criteria, QStringLiteral("Validation Criteria"));
    pages_->addTab(alertPage(opening), QStringLiteral("Error Alert"));
    pages_->addTab(inputPage(opening), QStringLiteral("Input Help"));
    // Opens on the page that was showing when a previous dialog closed.
    pages_->setCurrentIndex(lastPage());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(okCancelButtons(*this));
    // These run once to match the opening values, since their signals fire only on later changes.
    showCriteriaControls();
    enableAlertFields();
    enableInputFields();
}

QWidget* ValidationDialog::criteriaPage(const editing::ValidationFields& opening) {
    auto* page = new QWidget(pages_);
    // The member widgets are created here, so the constructor must call criteriaPage before
    // showCriteriaControls.
    type_ = choiceList("type", editing::kValidationTypeNames, static_cast<int>(opening.type), page);
    operator_ = choiceList("operator", editing::kValidationOperatorNames,
                           static_cast<int>(opening.op), page);
    operatorLabel_ = new QLabel(QStringLiteral("&Operator:"), page);
    operatorLabel_->setBuddy(operator_);
    first_ = textField("field1", opening.field1, editing::kValidationFieldLength, page);
    second_ = textField("field2", opening.field2, editing::kValidationFieldLength, page);
    // The field labels start empty; showCriteriaControls sets their text for each type and
    // operator.
    firstLabel_ = new QLabel(page);
    firstLabel_->setObjectName(QStringLiteral("field1Label"));
    firstLabel_->setBuddy(first_);
    secondLabel_ = new QLabel(page);
    secondLabel_->setObjectName(QStringLiteral("field2Label"));
    secondLabel_->setBuddy(second_);
    ignoreBlank_ =
        switchBox("ignoreBlank", QStringLiteral("Ignore blank"), opening.ignoreBlank, page);
    dropDown_ = switchBox("dropDown", QStringLiteral("Combo box"), opening.dropDown, page);
    // Changing every cell that shares the rule is a choice made each time.
    applyToAll_ = switchBox(
        "applyToAll", QStringLiteral("Apply to all cells with the same criteria"), false, page);
    auto* typeLabel = new QLabel(QStringLiteral("&Type:"), page);
    typeLabel->setBuddy(type_);
    auto* grid = new QGridLayout(page);
    grid->addWidget(typeLabel, 0, 0);
    grid->addWidget(type_, 0, 1);
    grid->addWidget(operatorLabel_, 1, 0);
    grid->addWidget(operator_, 1, 1);
    grid->addWidget(firstLabel_, 2, 0, 1, 2);
    grid->addWidget(first_, 3, 0, 1, 2);
    grid->addWidget(secondLabel_, 4, 0, 1, 2);
    grid->addWidget(second_, 5, 0, 1, 2);
    grid->addWidget(ignoreBlank_, 6, 0, 1, 2);
    grid->addWidget(dropDown_, 7, 0, 1, 2);
    grid->addWidget(applyToAll_, 8, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // The stretch below the last row keeps the controls at the top as hidden ones free space.
    grid->setRowStretch(9, 1);
    // The operator affects the controls as well as the type, so both refresh them.
    connect(type_, &QComboBox::currentIndexChanged, this, &ValidationDialog::showCriteriaControls);
    connect(operator_, &QComboBox::currentIndexChanged, this,
            &ValidationDialog::showCriteriaControls);
    return page;
}

QWidget* ValidationDialog::alertPage(const editing::ValidationFields& opening) {
    auto* page = new QWidget(pages_);
    showError_ = switchBox("showError", QStringLiteral("Show alert after invalid data is entered"),
                           opening.showError, page);
    errorTitle_ =
        textField("errorTitle", opening.errorTitle, editing::kValidationTitleLength, page);
    errorMessage_ =
        textField("errorMessage", opening.errorMessage, editing::kValidationMessageLength, page);
    // The styles are listed in ValidationStyle order, which is what fields() casts back.
    style_ = choiceList("errorStyle", editing::kValidationStyleNames,
                        static_cast<int>(opening.style), page);
    auto* form = new QFormLayout(page);
    form->addRow(showError_);
    form->addRow(QStringLiteral("Title:"), errorTitle_);
    form->addRow(QStringLiteral("Message:"), errorMessage_);
    form->addRow(QStringLiteral("Style:"), style_);
    connect(showError_, &QCheckBox::toggled, this, &ValidationDialog::enableAlertFields);
    return page;
}

QWidget* ValidationDialog::inputPage(const editing::ValidationFields& opening) {
    auto* page = new QWidget(pages_);
    showInput_ = switchBox("showInput", QStringLiteral("Show message when cell is selected"),
                           opening.showInput, page);
    inputTitle_ =
        textField("inputTitle", opening.inputTitle, editing::kValidationTitleLength, page);
    inputMessage_ =
        textField("inputMessage", opening.inputMessage, editing::kValidationMessageLength, page);
    auto* form = new QFormLayout(page);
    form->addRow(showInput_);
    form->addRow(QStringLiteral("Title:"), inputTitle_);
    form->addRow(QStringLiteral("Message:"), inputMessage_);
    connect(showInput_, &QCheckBox::toggled, this, &ValidationDialog::enableInputFields);
    return page;
}

// The controls follow the type and the operator; hidden ones keep what was typed into them.
void ValidationDialog::showCriteriaControls() {
    // criteriaControls decides what shows. An empty label hides both that label and its field.
    const editing::CriteriaControls controls = editing::criteriaControls(
        settingAt<ValidationType>(*type_), settingAt<ValidationOperator>(*operator_));
    operatorLabel_->setVisible(controls.operatorShown);
    operator_->setVisible(controls.operatorShown);
    firstLabel_->setText(qtText(controls.firstLabel));
    firstLabel_->setVisible(!controls.firstLabel.empty());
    first_->setVisible(!controls.firstLabel.empty());
    secondLabel_->setText(qtText(controls.secondLabel));
    secondLabel_->setVisible(!controls.secondLabel.empty());
    second_->setVisible(!controls.secondLabel.empty());
    ignoreBlank_->setVisible(controls.ignoreBlankShown);
    dropDown_->setVisible(controls.dropDownShown);
}

void ValidationDialog::enableAlertFields() {
    const bool on = showError_->isChecked();
    errorTitle_->setEnabled(on);
    errorMessage_->setEnabled(on);
    style_->setEnabled(on);
}

void ValidationDialog::enableInputFields() {
    const bool on = showInput_->isChecked();
    inputTitle_->setEnabled(on);
    inputMessage_->setEnabled(on);
}

// Hidden and disabled fields are read too; their typed text goes to ruleFromFields along with the
// rest.
editing::ValidationFields ValidationDialog::fields() const {
    editing::ValidationFields fields;
    fields.type = settingAt<ValidationType>(*type_);
    fields.op = settingAt<ValidationOperator>(*operator_);
    fields.field1 = engineText(*first_);
    fields.field2 = engineText(*second_);
    fields.ignoreBlank = ignoreBlank_->isChecked();
    fields.dropDown = dropDown_->isChecked();
    fields.showError = showError_->isChecked();
    fields.style = settingAt<ValidationStyle>(*style_);
    fields.errorTitle = engineText(*errorTitle_);
    fields.errorMessage = engineText(*errorMessage_);
    fields.showInput = showInput_->isChecked();
    fields.inputTitle = engineText(*inputTitle_);
    fields.inputMessage = engineText(*inputMessage_);
    return fields;
}

// Only the criteria page can be at fault: its formula fields and list source.
void ValidationDialog::accept() {
    const std::optional<model::ValidationRule> rule =
        editing::ruleFromFields(book_, start_, fields());
    if (!rule) {
        // Switches to the criteria page so that the fields at fault are in view.
        pages_->setCurrentIndex(kCriteriaPage);
        reportPendingError(this);
        return;
    }
    // The Apply to all box starts unchecked on each opening, so this holds only what was ticked in
    // this dialog.
    editing::applyValidation(book_, *rule, applyToAll_->isChecked());
    QDialog::accept();
}

void ValidationDialog::done(int result) {
    // Both OK and Cancel pass through done, so the page is remembered either way.
    lastPage() = pages_->currentIndex();
    QDialog::done(result);
}

} // namespace vexa::shell
