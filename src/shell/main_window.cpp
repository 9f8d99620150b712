/*
 * Runs the main window: a stacked page that switches between the document list and the document
 * view, menus and a toolbar built from command tables, and the life of the current workbook
 * through open, new, save, close, trust and auto-save. Every command goes to runCommand, which
 * tries the view, then the workbook's menu-item tasks, then the engine, and opens windows here
 * only for the commands the engine hands back. Requests that replace the workbook wait in whenIdle
 * while running_ counts running work or a modal dialog is up.
 */
#include "shell/main_window.h"

#include "engine/commands.h"
#include "engine/documents.h"
#include "engine/options.h"
#include "formula/recalc.h"
#include "model/model.h"
#include "shell/command_dialogs.h"
#include "shell/document_list.h"
#include "shell/document_view.h"
#include "shell/options_dialog.h"
#include "shell/task_dialogs.h"
#include "shell/trust.h"
#include "tasks/events.h"
#include "tasks/global_tasks.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolBar>

#include <algorithm>
#include <span>

namespace vexa::shell {
namespace {

using engine::Command;

// Command number 0 marks a separator in the item tables below, so buildMenus creates no item for
// it.
constexpr int kSeparator = 0;
// A deferred request is tried again every 200 ms while the window is busy.
constexpr int kRetryMilliseconds = 200;
// The auto-save period is in minutes; 5 minutes gives a 300000 ms timer.
constexpr int kMillisecondsPerMinute = 60'000;

// The menu bar's layout; the labels come from the command table.
constexpr Command kFileItems[] = {Command::SaveAs, Command::Password, Command(kSeparator),
                                  Command::Close};
constexpr Command kZoomItems[] = {Command::Zoom70,  Command::Zoom80,  Command::Zoom90,
                                  Command::Zoom100, Command::Zoom150, Command::CustomZoom};
constexpr Command kOptionsItems[] = {Command::About};

// The toolbar's buttons in order; the buttons the menus never name carry their own text.
struct ToolButton {
    Command command;
    const char* text; // null: the command's menu label
    bool checkable;
};
constexpr ToolButton kToolButtons[] = {
    {Command::Undo, nullptr, false},     {Command::Cut, nullptr, false},
    {Command::Copy, nullptr, false},     {Command::Paste, nullptr, false},
    {Command::AutoSum, "\u03a3", false}, {Command::Chart, "Chart", false},
    {Command::Bold, "B", true},          {Command::Italic, "I", true},
    {Command::Underline, "U", true},
};

// The last folder is stored as UTF-8 bytes under this name within the program's settings.
const std::string kLastFolder = "LastFolder";

model::Workbook& book() {
    // Assumes a current workbook exists; the constructor creates one before anything reads it.
    return *model::currentWorkbook();
}

QString qtText(std::u16string_view text) {
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// The document's own tasks (not the user's global ones) are what trust is asked about.
bool holdsOwnTasks(const model::Workbook& workbook) {
    // Global tasks come from the user's settings and are not asked about; tasks without code are
    // skipped as well.
    return std::any_of(workbook.tasks().begin(), workbook.tasks().end(),
                       [](const model::Task& task) { return !task.global && task.code; });
}

struct FontState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

FontState activeCellFont(const model::Workbook& workbook) {
    const model::Sheet* sheet = workbook.activeSheet();
    if (!sheet)
        return {};
    const model::SheetView& view = sheet->view();
    // A negative style number is read as style 0.
    const int style = std::max(0, sheet->displayStyle(view.activeColumn, view.activeRow));
    const model::FontRecord& font = workbook.font(workbook.style(style).font);
    // Bold counts from the kBold weight upward; italic is one attribute bit, and any nonzero
    // underline counts.
    return {font.weight >= model::kBold, (font.attributes & model::kItalic) != 0,
            font.underline != 0};
}

} // namespace

MainWindow::MainWindow(platform::Host& host, QWidget* parent)
    : QMainWindow(parent), host_(host), trust_(std::make_unique<TrustStore>(settings_)),
      pages_(new QStackedWidget(this)), list_(new DocumentList(pages_)),
      view_(new DocumentView(host, pages_)) {
    setObjectName(QStringLiteral("Tovi"));
    engine::readProgramSettings(settings_);
    pages_->addWidget(list_);
    pages_->addWidget(view_);
    setCentralWidget(pages_);
    // The toolbar and menus read their labels from book(), so a workbook must exist before they
    // are built.
    if (!model::currentWorkbook())
        model::createWorkbook(1);
    buildToolbar();
    buildMenus();
    autoSave_.setSingleShot(true);
    connect(&autoSave_, &QTimer::timeout, this, &MainWindow::autoSaveDue);
    connect(list_, &DocumentList::openRequested, this,
            [this](const QString& path) { whenIdle([this, path] { openDocument(path); }); });
    connect(view_, &DocumentView::commandRequested, this, &MainWindow::runCommand);
    connect(view_, &DocumentView::workbookChanged, this, &MainWindow::afterWorkbookChange);
    // The window watches the view's paint events to run the document's open tasks after the first
    // paint.
    view_->installEventFilter(this);
    // The first workbook is set up the same way as any workbook that replaces another.
    workbookReplaced();
}

MainWindow::~MainWindow() = default;

// ---- the document's life ---------------------------------------------------------------------

bool MainWindow::openDocument(const QString& path) {
    host_.setFullScreen(false);
    // The wait cursor covers only the engine's read; it is restored before any message or
    // recalculation.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const engine::DocumentReport report =
        engine::openDocumentFile(path.toStdString(), host_, engine::documentLock());
    QApplication::restoreOverrideCursor();
    // Recalculation happens only when the load succeeded and the report asks for it.
    if (report.ok && report.needsRecalculation)
        formula::recalculate(book());
    // This runs on failure too, so the view, task items and title match whichever workbook is
    // current after the attempt.
    workbookReplaced();
    if (!report.ok) {
        reportError();
        // On failure the list returns to the file's folder with the file selected.
        showDocumentList(folderOf(path));
        list_->selectFile(QFileInfo(path).absoluteFilePath());
        return false;
    }
    for (const std::string& warning : report.warnings)
        host_.showMessage(platform::MessageKind::Warning, model::utf16FromUtf8(warning));
    rememberFolderOf(path);
    // Trust is settled before the open event is flagged; the flag lets eventFilter run the open
    // tasks after the first paint.
    decideTrust(path);
    openEventPending_ = true;
    showDocumentPage();
    return true;
}

void MainWindow::newDocument() {
    // The previous document's lock is released before the empty workbook replaces it.
    engine::documentLock().release();
    model::createWorkbook(1);
    workbookReplaced();
}

void MainWindow::workbookReplaced() {
    // The user's global tasks are loaded into each new workbook from the settings.
    tasks::loadGlobalTasks(book(), settings_);
    openEventPending_ = false;
    // Tasks start enabled for every workbook; decideTrust may turn them off for a document holding
    // its own tasks.
    tasksEnabled_ = true;
    view_->setTasksEnabled(true);
    view_->showWorkbook();
    rebuildTaskItems();
    // The timer stops here; afterWorkbookChange starts it again only if the new workbook is
    // modified.
    autoSave_.stop();
    afterWorkbookChange();
}

bool MainWindow::closeCheck() {
    // An edit that cannot be committed stops the close.
    if (!view_->commitEdit())
        return false;
    // Raised so that deferred requests wait while the check runs, since it may run tasks or ask
    // questions.
    ++running_;
    tasks::TaskSession session(book(), host_);
    const bool passed = engine::closeCheck(
        book(), host_, tasksEnabled_ ? &session : nullptr, [this] { return chooseSaveTarget(); },
        [this] { reportError(); });
    --running_;
    // Reports whatever error the check left pending, then refreshes the title, toolbar and timer.
    reportError();
    afterWorkbookChange();
    return passed;
}

bool MainWindow::save(bool askForName) {
    // The open edit is committed first so the save includes it; a refused commit does not stop the
    // save.
    view_->commitEdit();
    const bool saved = engine::saveDocument(
        book(), askForName, [this] { return chooseSaveTarget(); }, host_);
    reportError();
    afterWorkbookChange();
    return saved;
}

bool MainWindow::closeDocument() {
    if (!closeCheck())
        return false;
    // The path is read before newDocument replaces the workbook.
    const QString path = qtText(book().path());
    newDocument();
    // A document never saved returns to the folder the list already shows.
    showDocumentList(path.isEmpty() ? list_->folder() : folderOf(path));
    list_->selectFile(path);
    return true;
}

std::optional<engine::SaveTarget> MainWindow::chooseSaveTarget() {
    QStringList filters;
    for (const engine::SaveFilter& filter : engine::kSaveFilters)
        filters << qtText(filter.label);
    const QString current = qtText(book().path());
    QFileDialog dialog(this, QStringLiteral("Save File"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    // The filter preselected follows the document's current file type.
    dialog.selectNameFilter(filters[engine::preselectedSaveFilter(book().fileType())]);
    // An unnamed document starts in the list's folder; a named one is offered a name derived from
    // its path.
    if (current.isEmpty())
        dialog.setDirectory(list_->folder());
    else
        dialog.selectFile(qtText(engine::proposedSaveName(book().path())));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const engine::SaveTarget target =
        engine::saveTargetFor(dialog.selectedFiles().constFirst().toStdU16String(),
                              int(filters.indexOf(dialog.selectedNameFilter())));
    rememberFolderOf(qtText(target.path));
    return target;
}

void MainWindow::decideTrust(const QString& path) {
    if (!holdsOwnTasks(book()))
        return;
    // Answers are kept per path: a document is asked about once, and the answer is stored for the
    // next open.
    std::optional<bool> trusted = trust_->answerFor(path);
    if (!trusted) {
        trusted = host_.askYesNo(u"This form holds tasks, programs that run when it is used. "
                                 u"Let its tasks run?");
        trust_->remember(path, *trusted);
    }
    tasksEnabled_ = *trusted;
    view_->setTasksEnabled(*trusted);
}

// ---- the pages -------------------------------------------------------------------------------

void MainWindow::showDocumentList(const QString& folder) {
    list_->setFolder(folder);
    // The added slash makes folderOf return the folder itself: "/docs" becomes "/docs/", whose
    // folder is "/docs".
    rememberFolderOf(folder + QStringLiteral("/"));
    // The list page shows neither the menu bar nor the toolbar.
    menuBar()->hide();
    toolbar_->hide();
    pages_->setCurrentWidget(list_);
}

bool MainWindow::documentListShown() const {
    return pages_->currentWidget() == list_;
}

void MainWindow::showDocumentPage() {
    menuBar()->show();
    toolbar_->show();
    pages_->setCurrentWidget(view_);
}

void MainWindow::rememberFolderOf(const QString& path) {
    const QByteArray folder = folderOf(path).toUtf8();
    const std::vector<std::uint8_t> bytes(folder.begin(), folder.end());
    const platform::SettingValue* stored = settings_.find(engine::kProgramSettingsKey, kLastFolder);
    // An unchanged folder is not written again, which avoids saving the settings file.
    if (stored && *stored == platform::SettingValue(bytes))
        return;
    settings_.set(engine::kProgramSettingsKey, kLastFolder, bytes);
    // A settings file that cannot be written only loses the folder for the next start.
    const model::PendingErrorScope unreported;
    settings_.save();
}

QString MainWindow::lastFolder() const {
    const platform::SettingValue* stored = settings_.find(engine::kProgramSettingsKey, kLastFolder);
    const auto* bytes = stored ? std::get_if<std::vector<std::uint8_t>>(stored) : nullptr;
    const QString folder = bytes ? QString::fromUtf8(reinterpret_cast<const char*>(bytes->data()),
                                                     qsizetype(bytes->size()))
                                 : QString();
    // A stored folder that no longer exists falls back to the user's Documents location.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void MainWindow::updateTitle() {
    setWindowTitle(qtText(engine::windowTitleFor(book().path())));
}

// ---- menus and toolbar -----------------------------------------------------------------------

void MainWindow::buildMenus() {
    const auto build = [this](const QString& title, std::span<const Command> items) {
        QMenu* menu = menuBar()->addMenu(title);
        for (const Command command : items) {
            if (int(command) == kSeparator)
                menu->addSeparator();
            else
                addCommand(*menu, int(command));
        }
        // Each menu is greyed again every time it opens, using the view's current edit state.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { greyMenu(*menu); });
        return menu;
    };
    build(QStringLiteral("File"), kFileItems);
    build(QStringLiteral("Zoom"), kZoomItems);
    optionsMenu_ = build(QStringLiteral("Options"), kOptionsItems);
    // About is looked up after the Options menu exists; rebuildTaskItems inserts the task items
    // before it.
    about_ = commandAction(int(Command::About));
}

QAction* MainWindow::addCommand(QMenu& menu, int number) {
    QAction* action = menu.addAction(qtText(engine::commandLabel(book(), number)));
    action->setData(number);
    connect(action, &QAction::triggered, this, [this, number] { runCommand(number); });
    return action;
}

void MainWindow::greyMenu(QMenu& menu) {
    const engine::CellEdit edit = view_->cellEdit();
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator())
            action->setEnabled(engine::commandEnabled(book(), action->data().toInt(), edit));
    }
}

void MainWindow::buildToolbar() {
    toolbar_ = addToolBar(QStringLiteral("Toolbar"));
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setMovable(false);
    for (const ToolButton& button : kToolButtons) {
        const int number = int(button.command);
        QAction* action =
            toolbar_->addAction(button.text ? QString::fromUtf8(button.text)
                                            : qtText(engine::commandLabel(book(), number)));
        action->setData(number);
        action->setCheckable(button.checkable);
        connect(action, &QAction::triggered, this, [this, number] { runCommand(number); });
        // Only toolbar actions are kept here for refreshToolbar; menu items are greyed when their
        // menu opens.
        commandActions_.push_back(action);
    }
}

QAction* MainWindow::commandAction(int number) const {
    // Searches the toolbar and the menu bar, then one level into each menu's items.
    for (QAction* action : toolbar_->actions() + menuBar()->actions()) {
        if (action->data().toInt() == number && !action->isSeparator())
            return action;
        if (QMenu* menu = action->menu()) {
            for (QAction* item : menu->actions()) {
                if (!item->isSeparator() && item->data().toInt() == number)
                    return item;
            }
        }
    }
    return nullptr;
}

void MainWindow::refreshToolbar() {
    const engine::CellEdit edit = view_->cellEdit();
    const FontState font = activeCellFont(book());
    for (QAction* action : commandActions_) {
        const int number = action->data().toInt();
        action->setEnabled(engine::commandEnabled(book(), number, edit));
        switch (Command(number)) {
        // The Undo label is read from the engine on every refresh; the other buttons keep their
        // text.
        case Command::Undo:
            action->setText(qtText(engine::commandLabel(book(), number)));
            break;
        case Command::Bold:
            // Bold, Italic and Underline show the active cell's font, not the last button pressed.
            action->setChecked(font.bold);
            break;
        case Command::Italic:
            action->setChecked(font.italic);
            break;
        case Command::Underline:
            action->setChecked(font.underline);
            break;
        default:
            break;
        }
    }
}

// The workbook's menu-item tasks sit above About, behind a separator, and are made anew for
// every document.
void MainWindow::rebuildTaskItems() {
    // This also deletes the separator stored with the items, and deleting an action removes it
    // from the menu.
    for (QAction* action : taskItems_)
        delete action;
    taskItems_.clear();
    const std::vector<model::Task>& tasks = book().tasks();
    for (std::size_t index = 0; index < tasks.size(); ++index) {
        if (tasks[index].event != model::TaskEvent::MenuItem)
            continue;
        // The task at index 5 becomes command kFirstTaskCommand + 5; runCommand subtracts to find
        // the index again.
        const int number = engine::kFirstTaskCommand + int(index);
        // A menu-item task without a menu text of its own is offered under its name.
        const std::u16string label = engine::commandLabel(book(), number);
        auto* action = new QAction(qtText(label.empty() ? tasks[index].name : label), optionsMenu_);
        action->setData(number);
        connect(action, &QAction::triggered, this, [this, number] { runCommand(number); });
        optionsMenu_->insertAction(about_, action);
        taskItems_.push_back(action);
    }
    if (!taskItems_.empty())
        taskItems_.push_back(optionsMenu_->insertSeparator(about_));
}

// ---- commands --------------------------------------------------------------------------------

void MainWindow::runCommand(int number) {
    // The view gets the first chance at a command, since it answers those that concern the grid
    // and its edit.
    if (view_->handleCommand(number)) {
        afterCommand();
        return;
    }
    // The task command range is inclusive at both ends.
    if (number >= engine::kFirstTaskCommand && number <= engine::kLastTaskCommand) {
        runTaskItem(number - engine::kFirstTaskCommand);
        afterCommand();
        return;
    }
    // The count keeps deferred requests waiting while the engine runs the command.
    ++running_;
    const engine::CommandResult result = engine::runCommand(book(), number);
    --running_;
    // Only commands the engine hands back as NeedsShell open windows here.
    if (result == engine::CommandResult::NeedsShell)
        runShellCommand(number);
    afterCommand();
}

// The one place where the commands that need a window of this program are carried out.
void MainWindow::runShellCommand(int number) {
    switch (Command(number)) {
    case Command::New:
        // New, Open, Close and Exit replace or leave the workbook, so they wait until the window
        // is idle.
        whenIdle([this] {
            if (closeCheck())
                newDocument();
        });
        break;
    case Command::Open:
        whenIdle([this] {
            // If the close check fails, the current document stays open and no file dialog is
            // shown.
            if (!closeCheck())
                return;
            const QString path =
                QFileDialog::getOpenFileName(this, QStringLiteral("Open File"), list_->folder(),
                                             QStringLiteral("Tovi Form (*.tvf)"));
            if (!path.isEmpty())
                openDocument(path);
        });
        break;
    case Command::Save:
        save(false);
        break;
    case Command::SaveAs:
        save(true);
        break;
    case Command::Close:
        whenIdle([this] { closeDocument(); });
        break;
    case Command::Exit:
        whenIdle([this] {
            // close() triggers closeEvent, which runs the close check again, now on the new empty
            // workbook.
            if (closeDocument())
                close();
        });
        break;
    case Command::Toolbar:
        toolbar_->setVisible(!toolbar_->isVisible());
        break;
    case Command::Options:
        showOptions();
        break;
    // The task list needs the window's settings store and its task commands, and a task that
    // Run chose runs as a task command does.
    case Command::WorkbookTasks: {
        // Returns the index of a task the user chose to run, if any.
        const std::optional<int> run = editWorkbookTasks(this, book(), settings_);
        // The task list may have changed, so the menu items are rebuilt before any chosen task
        // runs.
        rebuildTaskItems();
        if (run)
            runTaskItem(*run);
        break;
    }
    case Command::About:
        QMessageBox::about(this, QStringLiteral("Tovi"),
                           QStringLiteral("Tovi %1: forms on the Vexa spreadsheet engine.")
                               .arg(QStringLiteral(VEXA_VERSION)));
        break;
    default:
        // The dialogs that are not built yet (Chart, Format Cells, Go to, Find and the rest)
        // show nothing.
        showCommandDialog(this, book(), number);
        break;
    }
}

// The dialog needs the window: the program's settings it changes are kept in the window's
// settings store (the one whose saving writes the whole file), and the auto-save timer starts
// over with the new period. The command's end shows or hides the bars.
void MainWindow::showOptions() {
    // A cancelled dialog changes neither the settings nor the timer.
    if (OptionsDialog(book(), this).exec() != QDialog::Accepted)
        return;
    engine::writeProgramSettings(settings_);
    settings_.save();
    // Stopping is enough: afterCommand's afterWorkbookChange restarts the timer with the new
    // period if the workbook is modified.
    autoSave_.stop();
}

void MainWindow::runTaskItem(int index) {
    // A document whose tasks are not trusted runs none of them.
    if (!tasksEnabled_)
        return;
    ++running_;
    tasks::TaskSession session(book(), host_);
    session.runTask(index);
    --running_;
}

void MainWindow::runOpenEvent() {
    if (!tasksEnabled_)
        return;
    ++running_;
    tasks::TaskSession session(book(), host_);
    tasks::documentOpened(session);
    --running_;
    // Refreshes the view and the bars so any changes the open tasks made are shown.
    afterCommand();
}

void MainWindow::afterCommand() {
    reportError();
    view_->refresh();
    afterWorkbookChange();
}

void MainWindow::afterWorkbookChange() {
    updateTitle();
    refreshToolbar();
    // Once the workbook is modified, the timer starts only if it is not already running, so later
    // edits do not push the save back: with 10 minutes it fires 600000 ms after the first change.
    if (!book().modified())
        autoSave_.stop();
    else if (engine::autoSave().on && !autoSave_.isActive())
        autoSave_.start(engine::autoSave().minutes * kMillisecondsPerMinute);
}

void MainWindow::reportError() {
    const model::ErrorCode code = model::currentError();
    if (code == model::ErrorCode::None)
        return;
    // The error is cleared before the message box opens, so a later report does not show it again.
    model::clearError();
    QMessageBox::critical(this, QStringLiteral("Tovi"),
                          QString::fromStdString(model::errorText(code)));
}

// ---- requests from outside and timers --------------------------------------------------------

void MainWindow::receive(const engine::InstanceMessage& message) {
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // Every message brings the window forward; only an OpenPath message also opens a document.
    if (message.tag != engine::InstanceTag::OpenPath)
        return;
    const QString path = qtText(message.path);
    whenIdle([this, path] {
        if (closeCheck())
            openDocument(path);
    });
}

bool MainWindow::busy() const {
    // Busy while a task, command or close check is running, or while any modal dialog is open.
    return running_ > 0 || QApplication::activeModalWidget();
}

void MainWindow::whenIdle(std::function<void()> request) {
    if (!busy()) {
        request();
        return;
    }
    // The request is retried every 200 ms until the window is idle, and then runs once.
    QTimer::singleShot(kRetryMilliseconds, this,
                       [this, request = std::move(request)] { whenIdle(request); });
}

// A workbook whose type would lose content is left for the user's own save: nobody watches
// auto-save to confirm the loss.
void MainWindow::autoSaveDue() {
    // An open cell edit also delays the save, as does a running task, command or dialog.
    const bool waiting = busy() || view_->cellEdit().open;
    switch (engine::autoSaveStep(book().modified(), !book().path().empty(), waiting)) {
    case engine::AutoSaveStep::Nothing:
        return;
    case engine::AutoSaveStep::RetryLater:
        // While waiting, the timer retries on the shorter retry period instead of the full
        // auto-save period.
        autoSave_.start(engine::kAutoSaveRetrySeconds * 1000);
        return;
    case engine::AutoSaveStep::Save:
        break;
    }
    // The save happens only when no content would be lost in the document's own file type;
    // otherwise this round skips it.
    if (engine::contentLostIn(book(), book().fileType()).empty())
        engine::saveToTarget(book(), {book().path(), book().fileType()});
    reportError();
    afterWorkbookChange();
    // After a save or a skip, the timer starts over with the full period.
    autoSave_.start(engine::autoSave().minutes * kMillisecondsPerMinute);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The open task runs once the document has been painted for the first time.
    if (watched == view_ && event->type() == QEvent::Paint && openEventPending_) {
        openEventPending_ = false;
        // The zero-delay timer runs the open tasks after the paint event has finished, not inside
        // it.
        QTimer::singleShot(0, this, &MainWindow::runOpenEvent);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // If the close check fails, the window stays open.
    if (closeCheck())
        event->accept();
    else
        event->ignore();
}

} // namespace vexa::shell
