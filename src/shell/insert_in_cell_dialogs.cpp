/*
 * Carries out the Insert in Cell commands. insertFileCellTask asks the host for a file, starting
 * in the open workbook's folder, converts the chosen path into cell text for the task kind and
 * enters that text into the active cell. HyperlinkDialog collects the text to display, prefilled
 * from the active cell's visible text, one of the link kinds and a target, then enters the text
 * the tasks module builds from them. A refusal is left as the pending error; the dialog reports it
 * and stays open.
 */
#include "shell/insert_in_cell_dialogs.h"

#include "platform/platform.h"
#include "shell/command_dialogs.h"
#include "shell/task_dialogs.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <iterator>
#include <optional>

namespace vexa::shell {
namespace {

// The choices of what a hyperlink leads to, in the order of tasks::LinkKind.
struct LinkChoice {
    const char* label;
    const char* name;
};
constexpr LinkChoice kLinkChoices[] = {
    {"Cell reference", "cellReference"},
    {"Web page", "webPage"},
    {"E-mail address", "emailAddress"},
};
// Each radio button's position is cast straight to tasks::LinkKind, so the table must have exactly
// one entry per kind.
static_assert(std::size(kLinkChoices) == tasks::kLinkKindCount);

QString qtText(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The folder of the open document, where the chooser starts; none for a new one.
std::u16string_view documentFolder(const model::Workbook& book) {
    const std::u16string_view path = book.path();
    // For "/docs/a.tvf" the folder is "/docs"; a path without a slash, the empty path included,
    // gives an empty folder.
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash);
}

} // namespace

bool insertFileCellTask(model::Workbook& book, const tasks::FileCellTask& kind) {
    const std::optional<std::u16string> path =
        platform::host().chooseFile(kind.title, kind.filter, documentFolder(book));
    // A cancelled chooser returns true, the same as an entered task.
    if (!path)
        return true;
    if (const std::optional<std::u16string> text = tasks::fileCellText(kind, *path))
        enterIntoActiveCell(book, *text);
    return true;
}

HyperlinkDialog::HyperlinkDialog(model::Workbook& book, QWidget* parent)
    : QDialog(parent), book_(book), displayText_(new QLineEdit(this)), kinds_{},
      target_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Hyperlink"));
    displayText_->setObjectName(QStringLiteral("displayText"));
    displayText_->setText(qtText(model::visibleCellText(activeCellText(book))));
    target_->setObjectName(QStringLiteral("target"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Text to display:"), displayText_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // kinds_ starts out null and is filled here, one button per table entry, with the table's
    // label and object name.
    for (std::size_t i = 0; i < std::size(kLinkChoices); ++i) {
        kinds_[i] = new QRadioButton(QString::fromLatin1(kLinkChoices[i].label), this);
        kinds_[i]->setObjectName(QLatin1String(kLinkChoices[i].name));
        layout->addWidget(kinds_[i]);
    }
    // The first kind, a cell reference, starts checked.
    kinds_[0]->setChecked(true);
    auto* link = new QFormLayout;
    link->addRow(QStringLiteral("Link to:"), target_);
    layout->addLayout(link);
    layout->addWidget(okCancelButtons(*this));
    // Room for a typical web address without scrolling the field.
    resize(360, sizeHint().height());
}

tasks::LinkKind HyperlinkDialog::chosenKind() const {
    for (std::size_t i = 0; i < std::size(kLinkChoices); ++i) {
        // The buttons exclude each other; if none is checked, the result is a cell reference.
        if (kinds_[i]->isChecked())
            return static_cast<tasks::LinkKind>(i);
    }
    return tasks::LinkKind::CellReference;
}

void HyperlinkDialog::accept() {
    const std::optional<std::u16string> text =
        tasks::hyperlinkCellText(book_, displayText_->text().toStdU16String(), chosenKind(),
                                 target_->text().trimmed().toStdU16String());
    // Both a refusal to build the text and a refused entry are reported here; focus returns to the
    // target and the dialog stays open with everything typed.
    if (!text || !enterIntoActiveCell(book_, *text)) {
        reportPendingError(this);
        target_->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace vexa::shell
