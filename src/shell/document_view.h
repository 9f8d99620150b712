#pragma once
// The document page of the main window: the edit bar, the grid of the active sheet and the
// sheet tabs below it. It carries out what happens on the grid (taps, holds, keys, the edit in
// place and the tasks they trigger) and hands the commands it does not own to the window.

#include "engine/commands.h"
#include "platform/platform.h"

#include <QWidget>

class QTabBar;

namespace vexa::shell {

class EditBar;
class GridView;
class OutlineBars;

class DocumentView : public QWidget {
    Q_OBJECT
public:
    // The host is the one the view's tasks run with; it outlives the view.
    explicit DocumentView(platform::Host& host, QWidget* parent = nullptr);
    ~DocumentView() override;

    // Shows the current workbook afresh, after it was opened, made new or closed: sheet tabs
    // rebuilt, the active sheet's grid at its stored scroll position.
    void showWorkbook();
    // Repaints after the workbook changed outside the view (a command, a task, an undo).
    void refresh();

    // Whether gestures may run the workbook's tasks (off until the user trusts the document).
    void setTasksEnabled(bool enabled);

    // The in-place edit, as the menu needs it.
    engine::CellEdit cellEdit() const;
    // Commits an open edit as a tap elsewhere does: false when the commit was refused and the
    // edit stays open. True when no edit was open.
    bool commitEdit();
    // Ends an open edit without storing anything.
    void cancelEdit();
    // Carries out a command that acts on the grid or the edit (AutoSum, the edit bar's
    // buttons, Cut, Copy and Paste while a cell is edited); false when it is not the view's.
    bool handleCommand(int number);

    GridView* grid() const { return grid_; }
    OutlineBars* outlineBars() const { return outlineBars_; }
    EditBar* editBar() const { return editBar_; }
    QTabBar* sheetTabs() const { return tabs_; }

signals:
    // A command chosen in a context menu that the main window carries out.
    void commandRequested(int number);
    // The workbook may have changed: the window updates its title, auto-save and toolbar.
    void workbookChanged();

private:
    void buildTabs();
    void showBars();
    void chooseSheet(int tab);
    void editLineEdited(const QString& text);
    void showActiveCell();
    bool editTextCommand(int number);
    void insertFunction();
    void quickEntry();

    EditBar* editBar_;
    GridView* grid_;
    OutlineBars* outlineBars_; // holds the grid
    QTabBar* tabs_;
    bool buildingTabs_ = false;
};

} // namespace vexa::shell
