/*
 * Builds the edit bar: one tool button for each entry of the button table, placed left of a line
 * edit that takes the spare width. Each button's click is sent on as buttonPressed with its
 * command number.
 */
#include "shell/edit_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include <array>

namespace vexa::shell {
namespace {

struct Button {
    int command;
    const char* text;
    const char* tip;
};
constexpr std::array<Button, 4> kButtons = {{
    {EditBar::kAccept, "\u2713", "Accept"},
    {EditBar::kCancel, "\u2717", "Cancel"},
    {EditBar::kInsertFunction, "fx", "Insert Function"},
    {EditBar::kQuickEntry, "\u2630", "Quick Entry"},
}};

} // namespace

EditBar::EditBar(QWidget* parent) : QWidget(parent), line_(new QLineEdit(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    for (const Button& button : kButtons) {
        auto* tool = new QToolButton(this);
        tool->setText(QString::fromUtf8(button.text));
        tool->setToolTip(QString::fromUtf8(button.tip));
        // Object names come from the command, so kAccept's 9100 gives "command9100", and a button
        // can be found by its number.
        tool->setObjectName(QStringLiteral("command%1").arg(button.command));
        tool->setFocusPolicy(Qt::NoFocus); // the edit keeps the focus while a button is used
        // The command is copied out of the loop's element so the lambda owns its value after the
        // loop moves on.
        const int command = button.command;
        connect(tool, &QToolButton::clicked, this,
                [this, command] { Q_EMIT buttonPressed(command); });
        layout->addWidget(tool);
    }
    line_->setObjectName(QStringLiteral("editLine"));
    layout->addWidget(line_, 1);
}

} // namespace vexa::shell
