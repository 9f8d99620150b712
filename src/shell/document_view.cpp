/*
 * Builds the document page from the edit bar, the grid wrapped in outline bars and the sheet tabs,
 * and keeps them in step with the current workbook. Grid signals flow up to the edit line and out
 * to the window, while text typed in the edit line flows down into the grid's in-place edit. A tab
 * change commits any open edit before it switches sheets. Every view is kept in a shared list that
 * the engine's redraw hook walks to refresh each one. Edit bar buttons, AutoSum, Cut, Copy and
 * Paste all arrive as command numbers in handleCommand.
 */
#include "editing/editing.h"

#include "shell/document_view.h"

#include "shell/edit_bar.h"
#include "shell/grid_view.h"
#include "shell/insert_function_dialog.h"
#include "shell/outline_bar.h"
#include "shell/qt_font_metrics.h"
#include "shell/quick_entry_dialog.h"

#include "editing/navigation.h"
#include "engine/options.h"

#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QVBoxLayout>

#include <vector>

namespace vexa::shell {
namespace {

constexpr int kAutoSum = 904;
constexpr int kCut = 40008;
constexpr int kCopy = 40009;
constexpr int kPaste = 40010;

QString qtText(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The engine's redraw notice repaints every document page there is.
std::vector<QPointer<DocumentView>>& liveViews() {
    // Guarded pointers become null when their view is destroyed instead of dangling, and
    // redrawViews skips them.
    static std::vector<QPointer<DocumentView>> views;
    return views;
}

void redrawViews() {
    for (const QPointer<DocumentView>& view : liveViews()) {
        if (view)
            view->refresh();
    }
}

} // namespace

DocumentView::DocumentView(platform::Host& host, QWidget* parent)
    : QWidget(parent), editBar_(new EditBar(this)), grid_(new GridView(host, this)),
      outlineBars_(new OutlineBars(*grid_, this)), tabs_(new QTabBar(this)) {
    installQtFontMetrics();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(editBar_);
    // Stretch 1 gives all spare height to the outline bars and the grid inside them; the edit bar
    // and tabs keep their natural heights.
    layout->addWidget(outlineBars_, 1);
    layout->addWidget(tabs_);
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->setExpanding(false);
    connect(tabs_, &QTabBar::currentChanged, this, &DocumentView::chooseSheet);
    connect(editBar_, &EditBar::buttonPressed, this, &DocumentView::handleCommand);
    connect(editBar_->line(), &QLineEdit::textEdited, this, &DocumentView::editLineEdited);
    // The grid's edit text is mirrored into the edit line; QLineEdit::setText does not emit
    // textEdited, so this does not loop back into editLineEdited.
    connect(grid_, &GridView::editTextEdited, editBar_->line(), &QLineEdit::setText);
    connect(grid_, &GridView::activeCellChanged, this, &DocumentView::showActiveCell);
    connect(grid_, &GridView::commandRequested, this, &DocumentView::commandRequested);
    connect(grid_, &GridView::workbookChanged, this, &DocumentView::workbookChanged);
    connect(outlineBars_, &OutlineBars::workbookChanged, this, &DocumentView::workbookChanged);
    // Destroyed entries are dropped before this view is added, so the list does not keep growing
    // as views come and go.
    std::erase_if(liveViews(), [](const QPointer<DocumentView>& view) { return view.isNull(); });
    liveViews().emplace_back(this);
    // Each view sets the same free function, which walks all views in the list rather than just
    // this one.
    editing::setRedrawHook(&redrawViews);
    // A view made while a workbook is already open shows it at once; otherwise showWorkbook must
    // be called later.
    if (model::currentWorkbook())
        showWorkbook();
}

DocumentView::~DocumentView() = default;

void DocumentView::showWorkbook() {
    // An open edit belongs to the workbook shown before, so it is dropped without storing.
    grid_->cancelEdit();
    buildTabs();
    showBars();
    grid_->showSheet();
    outlineBars_->refresh();
    showActiveCell();
}

void DocumentView::refresh() {
    if (!model::currentWorkbook())
        return;
    // Tabs are rebuilt only when the number of sheets differs from the number of tabs.
    if (tabs_->count() != model::currentWorkbook()->sheetCount())
        buildTabs();
    showBars();
    grid_->refresh();
    outlineBars_->refresh();
    showActiveCell();
}

void DocumentView::buildTabs() {
    const model::Workbook& book = *model::currentWorkbook();
    // removeTab, addTab and setCurrentIndex all emit currentChanged, and the flag makes
    // chooseSheet ignore them, so a rebuild neither switches sheets nor commits an edit.
    buildingTabs_ = true;
    while (tabs_->count() > 0)
        tabs_->removeTab(0);
    // Hidden sheets keep a tab that is only made invisible, so tab indexes stay equal to sheet
    // indexes, which chooseSheet and activeSheet()->index() depend on.
    for (int sheet = 0; sheet < book.sheetCount(); ++sheet) {
        const int tab = tabs_->addTab(qtText(book.sheet(sheet).name()));
        tabs_->setTabVisible(tab,
                             book.sheet(sheet).visibility() == model::SheetVisibility::Visible);
    }
    tabs_->setCurrentIndex(book.activeSheet()->index());
    buildingTabs_ = false;
}

// The formula bar follows the program's setting, the sheet tabs the workbook's.
void DocumentView::showBars() {
    editBar_->setVisible(engine::formulaBarShown());
    tabs_->setVisible(model::currentWorkbook()->sheetTabsShown());
}

void DocumentView::chooseSheet(int tab) {
    model::Workbook* book = model::currentWorkbook();
    // The tab bar reports -1 when it has no tabs; choosing the sheet that is already active does
    // nothing.
    if (buildingTabs_ || !book || tab < 0 || tab == book->activeSheet()->index())
        return;
    // If the open edit refuses to commit, the tab bar is put back on the active sheet under the
    // flag, so that reset does not re-enter this method.
    if (!grid_->commitEdit(GridView::CommitKey::Tap)) {
        buildingTabs_ = true;
        tabs_->setCurrentIndex(book->activeSheet()->index());
        buildingTabs_ = false;
        return;
    }
    book->activateSheet(tab);
    grid_->showSheet();
    outlineBars_->refresh();
    showActiveCell();
}

void DocumentView::showActiveCell() {
    // While an edit is open the edit line shows the edit text, and the cell's stored text must not
    // overwrite it.
    if (!grid_->editOpen())
        editBar_->line()->setText(grid_->activeCellText());
}

// Typing into the edit line edits the active cell; on a cell that may not be edited the line
// goes back to what the cell holds.
void DocumentView::editLineEdited(const QString& text) {
    // The first keystroke in the edit line opens an in-place edit seeded with the whole line; if
    // startEdit refuses, the line is reset to the cell's text.
    if (!grid_->editOpen() && !grid_->startEdit(editing::EditStart::Typing, text)) {
        showActiveCell();
        return;
    }
    // The caret is taken from the edit line, so the grid's edit places its caret where the user is
    // typing.
    const int caret = editBar_->line()->cursorPosition();
    grid_->setEditLine(
        editing::EditLine{std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                                         static_cast<std::size_t>(text.size())),
                          caret});
    // Keeps further typing in the edit line rather than in the grid's editor.
    editBar_->line()->setFocus();
}

void DocumentView::setTasksEnabled(bool enabled) {
    grid_->setTasksEnabled(enabled);
}

engine::CellEdit DocumentView::cellEdit() const {
    // Undo is reported only while an edit is open, because the editor is asked only then.
    return engine::CellEdit{grid_->editOpen(),
                            grid_->editOpen() && grid_->editor()->isUndoAvailable()};
}

bool DocumentView::commitEdit() {
    return grid_->commitEdit(GridView::CommitKey::Tap);
}

void DocumentView::cancelEdit() {
    grid_->cancelEdit();
    showActiveCell();
}

bool DocumentView::handleCommand(int number) {
    if (!model::currentWorkbook())
        return false;
    const model::SheetView& view = model::currentWorkbook()->activeSheet()->view();
    // This is computed for every command, but only Insert Function uses it: it tells whether a tap
    // could start an edit on the active cell.
    const bool editable =
        editing::mayStartEdit(*model::currentWorkbook()->activeSheet(), view.activeColumn,
                              view.activeRow, editing::EditStart::Tap);
    switch (number) {
    case EditBar::kAccept:
        // Enter commits with the move after Enter; the result is not checked, so a refused commit
        // leaves the edit open.
        grid_->commitEdit(GridView::CommitKey::Enter);
        return true;
    case EditBar::kCancel:
        cancelEdit();
        return true;
    case EditBar::kInsertFunction:
        if (editable)
            insertFunction();
        return true;
    case EditBar::kQuickEntry:
        quickEntry();
        return true;
    case kAutoSum:
        // AutoSum rewrites the open edit line, or opens a new edit from an AutoSum line built from
        // nothing.
        if (grid_->editOpen())
            grid_->setEditLine(editing::autoSumLine(grid_->editLine()));
        else
            grid_->startEditWith(editing::autoSumLine(std::nullopt));
        // Checked again because startEditWith may leave no edit open; the edit line is synced only
        // when an edit is open.
        if (grid_->editOpen())
            editBar_->line()->setText(grid_->editor()->text());
        return true;
    default:
        // Every other number, Cut, Copy and Paste among them, goes to editTextCommand; false from
        // there leaves the command to the window.
        return editTextCommand(number);
    }
}

// The chosen function goes in at the caret of the open edit, or starts one.
void DocumentView::insertFunction() {
    // If the chooser is cancelled it returns no value, and nothing changes.
    const std::optional<formula::FunctionChoice> choice = chooseFunction(this);
    if (!choice)
        return;
    if (grid_->editOpen())
        grid_->setEditLine(formula::insertFunctionCall(grid_->editLine(), *choice));
    else
        grid_->startEditWith(formula::insertFunctionCall({}, *choice));
    if (grid_->editOpen())
        editBar_->line()->setText(grid_->editor()->text());
}

// The chosen text is stored as if typed and committed with Enter: through cell entry, then the
// new-value task and the move after Enter.
void DocumentView::quickEntry() {
    const model::Sheet& sheet = *model::currentWorkbook()->activeSheet();
    const std::optional<std::u16string> text =
        chooseQuickEntry(this, sheet, sheet.view().activeColumn);
    // A cancelled choice, or an open edit that refuses to commit, ends here, so the chosen text
    // never replaces a pending edit.
    if (!text || !grid_->commitEdit(GridView::CommitKey::Tap))
        return;
    // The caret goes after the last character, as if the text had been typed in full; for example,
    // "abc" gives caret 3.
    const editing::EditLine line{*text, static_cast<int>(text->size())};
    // If the cell cannot be edited, no edit opens and nothing is stored.
    if (grid_->startEditWith(line))
        grid_->commitEdit(GridView::CommitKey::Enter);
}

// Cut, Copy and Paste act on the edit text while a cell is edited, and are the window's
// otherwise.
bool DocumentView::editTextCommand(int number) {
    // Without an open edit these commands belong to the window, so false passes them on.
    if (!grid_->editOpen())
        return false;
    QLineEdit* editor = grid_->editor();
    switch (number) {
    case kCut:
        editor->cut();
        break;
    case kCopy:
        editor->copy();
        break;
    case kPaste:
        editor->paste();
        break;
    default:
        // Unknown numbers return false without touching the edit line.
        return false;
    }
    // The edit line is reloaded from the editor after each handled command, Copy included.
    editBar_->line()->setText(editor->text());
    return true;
}

} // namespace vexa::shell
