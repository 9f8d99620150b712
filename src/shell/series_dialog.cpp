/*
 * Opens with the fields that editing::seriesFields derives from the stored series settings, shown
 * as three combo lists and two text fields. The date unit and the two values are enabled or
 * disabled to suit the chosen type. On OK the fields are read back, stored in the settings, and
 * the series command runs on the workbook with them. A combo's position is cast straight to its
 * enum, so each list's entries must keep the enum's order.
 */
#include "shell/series_dialog.h"

#include "shell/command_dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace vexa::shell {
namespace {

// Each list's entries in the order of the setting's values.
QComboBox* choiceList(const char* name, const QStringList& entries, int chosen, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(entries);
    // chosen is the setting's enum value, which serves as the entry's position.
    list->setCurrentIndex(chosen);
    return list;
}

QLineEdit* valueField(const char* name, const std::u16string& text, QWidget* parent) {
    auto* field = new QLineEdit(QString::fromStdU16String(text), parent);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

// With entries in enum order, position 2 of the type list reads back as the third SeriesType,
// Date.
template <class Setting> Setting settingAt(const QComboBox& list) {
    return static_cast<Setting>(list.currentIndex());
}

} // namespace

SeriesDialog::SeriesDialog(model::Workbook& book, QWidget* parent) : QDialog(parent), book_(book) {
    setWindowTitle(QStringLiteral("Series"));
    const editing::SeriesFields opening = editing::seriesFields(book, editing::seriesSettings());
    direction_ = choiceList("direction", {QStringLiteral("Right"), QStringLiteral("Down")},
                            static_cast<int>(opening.direction), this);
    type_ = choiceList("type",
                       {QStringLiteral("Linear"), QStringLiteral("Growth"), QStringLiteral("Date"),
                        QStringLiteral("Autofill")},
                       static_cast<int>(opening.type), this);
    unit_ = choiceList("unit",
                       {QStringLiteral("Day"), QStringLiteral("Weekday"), QStringLiteral("Month"),
                        QStringLiteral("Year")},
                       static_cast<int>(opening.unit), this);
    step_ = valueField("step", opening.step, this);
    stop_ = valueField("stop", opening.stop, this);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Fill:"), direction_);
    form->addRow(QStringLiteral("Type:"), type_);
    form->addRow(QStringLiteral("Date unit:"), unit_);
    form->addRow(QStringLiteral("Step value:"), step_);
    form->addRow(QStringLiteral("Stop value:"), stop_);
    form->addRow(okCancelButtons(*this));
    // Runs once before the connection so the opening type already sets which fields are enabled;
    // the connection covers every later change.
    enableForType();
    connect(type_, &QComboBox::currentIndexChanged, this, &SeriesDialog::enableForType);
}

void SeriesDialog::enableForType() {
    // Date enables the unit, step and stop; Autofill disables all three; Linear and Growth enable
    // only step and stop.
    const auto type = settingAt<editing::SeriesType>(*type_);
    unit_->setEnabled(type == editing::SeriesType::Date);
    step_->setEnabled(type != editing::SeriesType::AutoFill);
    stop_->setEnabled(type != editing::SeriesType::AutoFill);
}

editing::SeriesFields SeriesDialog::fields() const {
    editing::SeriesFields fields;
    fields.direction = settingAt<editing::SeriesDirection>(*direction_);
    fields.type = settingAt<editing::SeriesType>(*type_);
    // The unit is read back even while its list is disabled.
    fields.unit = settingAt<editing::DateUnit>(*unit_);
    fields.step = step_->text().toStdU16String();
    fields.stop = stop_->text().toStdU16String();
    return fields;
}

// A step that does not read keeps the previous one and a stop that does not read means no
// stop value, as the settings take them; nothing here is refused.
void SeriesDialog::accept() {
    // The fields go into the settings first, so the series command that follows works with the
    // values just entered.
    editing::acceptSeriesFields(fields(), editing::seriesSettings());
    editing::seriesCommand(book_, editing::seriesSettings());
    QDialog::accept();
}

} // namespace vexa::shell
