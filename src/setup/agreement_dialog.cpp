/*
 * Builds the licence agreement dialog with fixed, absolute geometry. Each widget's rectangle is
 * given in dialog units and turned into pixels through the base units of the dialog's font, so the
 * whole layout scales with that font. The two buttons end the dialog through done with kAgreed or
 * kDeclined, and askAgreement runs it modally and reports whether the result was kAgreed.
 */
#include "setup/agreement_dialog.h"

#include "setup/dialog_units.h"
#include "setup/setup_texts.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace vexa::setup {

namespace {

// The layout in dialog units. The label's size is its text's; the icon is the style's
// 32-pixel one.
namespace layout {
constexpr DialogRect dialog = {0, 0, 356, 269};
constexpr DialogRect icon = {14, 19, 21, 20};
constexpr DialogRect introduction = {66, 19, 257, 25};
constexpr DialogRect label = {7, 61, 100, 8};
constexpr DialogRect agreement = {7, 74, 342, 166};
constexpr DialogRect agree = {97, 248, 68, 14};
constexpr DialogRect decline = {189, 248, 68, 14};
} // namespace layout

// kDeclined equals QDialog::Rejected, so Esc and the close box, which reject the dialog, end it
// with the same result as the decline button.
constexpr int kAgreed = 1;
constexpr int kDeclined = 0;

QFont dialogFont() {
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void place(QWidget* widget, DialogRect units, QSize base) {
    widget->setGeometry(pixelRect(units, base));
}

} // namespace

AgreementDialog::AgreementDialog(const QString& agreement, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromLatin1(kCaption));
    // The font must be set before the base units are taken from font(), or every placement would
    // use the wrong scale.
    setFont(dialogFont());
    const QSize base = dialogBaseUnits(QFontMetrics(font()));
    // The size is fixed because the children are placed absolutely and would not follow a resize.
    setFixedSize(pixelRect(layout::dialog, base).size());

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
    place(icon, layout::icon, base);
    auto* introduction = new QLabel(QString::fromLatin1(kIntroduction), this);
    introduction->setWordWrap(true);
    introduction->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(introduction, layout::introduction, base);
    auto* label = new QLabel(QString::fromLatin1(kAgreementLabel), this);
    place(label, layout::label, base);
    // adjustSize after place keeps the top-left corner from the layout and fits the size to the
    // label's text.
    label->adjustSize();

    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("agreement"));
    text->setReadOnly(true);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setPlainText(agreement);
    place(text, layout::agreement, base);

    auto* agree = new QPushButton(QString::fromLatin1(kAgreeButton), this);
    agree->setDefault(true);
    place(agree, layout::agree, base);
    connect(agree, &QPushButton::clicked, this, [this] { done(kAgreed); });
    auto* decline = new QPushButton(QString::fromLatin1(kDeclineButton), this);
    place(decline, layout::decline, base);
    connect(decline, &QPushButton::clicked, this, [this] { done(kDeclined); });
    agree->setFocus();
}

bool askAgreement(const QString& agreement) {
    // exec blocks until done or reject ends the dialog; only kAgreed counts as agreement.
    AgreementDialog dialog(agreement);
    return dialog.exec() == kAgreed;
}

} // namespace vexa::setup
