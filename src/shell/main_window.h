#pragma once
// The main window: the document list and the document page on one stack, the menus and the
// toolbar built from the engine's command table, and the life of the one open document
// (open, new, save, close, auto-save, the open and close events, trust in its tasks).

#include "engine/lifecycle.h"
#include "platform/platform.h"
#include "platform/settings_store.h"

#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QStackedWidget;
class QToolBar;

namespace vexa::shell {

class DocumentList;
class DocumentView;
class TrustStore;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The host answers the tasks' and the engine's questions; it outlives the window.
    explicit MainWindow(platform::Host& host, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens the file as the current document; on failure the error is shown and the list
    // comes back with the file selected.
    bool openDocument(const QString& path);
    void newDocument();
    // Before the document is replaced: its close task, then a save when it is modified. False
    // when the save was cancelled or failed; the workbook is then kept.
    bool closeCheck();
    bool save(bool askForName);
    // Close: after the close check, the list of the document's folder with it selected.
    bool closeDocument();
    // Shows the forms of the folder (remembered as the last folder).
    void showDocumentList(const QString& folder);
    bool documentListShown() const;
    // The folder of the last document (the user's Documents folder at the first start).
    QString lastFolder() const;

    // Carries out a command from a menu, the toolbar, the view or a task item.
    void runCommand(int number);
    // A request of a second start.
    void receive(const engine::InstanceMessage& message);
    // Shows the pending error, if any, and clears it.
    void reportError();

    DocumentList& documentList() { return *list_; }
    DocumentView& documentView() { return *view_; }
    QMenu& optionsMenu() { return *optionsMenu_; }
    QAction* commandAction(int number) const;
    const QTimer& autoSaveTimer() const { return autoSave_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    QAction* addCommand(QMenu& menu, int number);
    void greyMenu(QMenu& menu);
    void rebuildTaskItems();
    void afterCommand();
    void afterWorkbookChange();
    void refreshToolbar();
    void updateTitle();
    void showDocumentPage();
    void workbookReplaced();
    void decideTrust(const QString& path);
    void runOpenEvent();
    void runTaskItem(int index);
    void runShellCommand(int number);
    void autoSaveDue();
    void showOptions();
    std::optional<engine::SaveTarget> chooseSaveTarget();
    void rememberFolderOf(const QString& path);

    // Requests that replace the document wait while a task, an undo program or a modal
    // dialog runs; they are retried shortly after.
    bool busy() const;
    void whenIdle(std::function<void()> request);

    platform::Host& host_;
    platform::SettingsStore settings_;
    std::unique_ptr<TrustStore> trust_;
    QStackedWidget* pages_;
    DocumentList* list_;
    DocumentView* view_;
    QToolBar* toolbar_ = nullptr;
    QMenu* optionsMenu_ = nullptr;
    QAction* about_ = nullptr;
    std::vector<QAction*> taskItems_;
    std::vector<QAction*> commandActions_;
    QTimer autoSave_;
    bool tasksEnabled_ = true;
    bool openEventPending_ = false;
    int running_ = 0; // commands and tasks in progress
};

} // namespace vexa::shell
