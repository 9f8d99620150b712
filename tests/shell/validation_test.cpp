// Data validation in the window: the Data Validation property sheet driven as a user fills it
// in, and on the grid the input tip, the drop-down button and the list it opens, whose choice
// goes into the cell through cell entry and its "New value in" task.
#include "dialog_driving.h"
#include "shell/command_dialogs.h"

#include "shell/document_view.h"
#include "shell/grid_view.h"

#include "editing/editing.h"
#include "editing/format_commands.h"
#include "editing/navigation.h"
#include "editing/validation.h"
#include "engine/commands.h"
#include "formula/cell_entry.h"
#include "formula/reference.h"
#include "model/model.h"
#include "platform/platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

namespace vexa::shell {
namespace {

using namespace test;

using model::ValidationOperator;
using model::ValidationStyle;
using model::ValidationType;

// The command id as the int that showCommandDialog takes.
constexpr int kDataValidation = static_cast<int>(engine::Command::DataValidation);

// Converts through QString so that test literals are read as UTF-8.
std::u16string u16(const char* text) {
    return QString::fromUtf8(text).toStdU16String();
}

std::string u8(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}

formula::CellPosition at(const char* cell) {
    // A name that does not parse falls back to a default position; every name passed in these
    // tests parses.
    return formula::parseCellName(u16(cell)).value_or(formula::CellPosition{});
}

model::RangeRef range(const char* first, const char* last) {
    const formula::CellPosition a = at(first);
    const formula::CellPosition b = at(last);
    // Narrows to the row and column widths of RangeRef and keeps the corners in the order given,
    // without normalizing them.
    return model::RangeRef{static_cast<std::uint16_t>(a.row), static_cast<std::int16_t>(a.column),
                           static_cast<std::uint16_t>(b.row), static_cast<std::int16_t>(b.column)};
}

// The workbook, with the selection as the command sees it and the rules a test starts from.
class ValidationTest : public testing::Test {
protected:
    void SetUp() override {
        // Clears the error state and any workbook left by an earlier test before making a fresh
        // one, so tests share nothing.
        model::clearError();
        model::destroyCurrentWorkbook();
        book = &model::createWorkbook(1);
        editing::clearHistory();
        // Installs the headless host, whose calls list lets a test check that an alert was raised.
        platform::setHost(&host);
    }
    void TearDown() override {
        // Undoes SetUp: the host is detached first, then history and workbook are cleared.
        platform::setHost(nullptr);
        editing::clearHistory();
        model::destroyCurrentWorkbook();
        model::clearError();
    }

    model::Sheet& sheet() { return *book->activeSheet(); }
    // Selects the range with its first cell active.
    void select(const char* first, const char* last) {
        // Writes the selection and the active cell straight into the sheet view; nothing is
        // redrawn until a test asks the grid to show the sheet.
        sheet().view().selection = range(first, last);
        sheet().view().activeRow = static_cast<std::uint16_t>(at(first).row);
        sheet().view().activeColumn = static_cast<std::int16_t>(at(first).column);
    }
    // Gives the range a rule as OK in the dialog gives it.
    void validate(const char* first, const char* last, const editing::ValidationFields& fields) {
        select(first, last);
        // Goes the same way as OK: it starts from the rule the selection already has and overlays
        // the fields. An ASSERT failure here ends only this helper, not the calling test.
        const std::optional<model::ValidationRule> rule =
            editing::ruleFromFields(*book, editing::startingRule(*book), fields);
        ASSERT_TRUE(rule.has_value());
        ASSERT_TRUE(editing::applyValidation(*book, *rule, false));
    }
    // The fields the dialog shows for the rule of the cell; none without one.
    std::optional<editing::ValidationFields> ruleOf(const char* cell) {
        // ruleAt takes column before row, and a negative index means no rule covers the cell.
        const int entry = sheet().validations().ruleAt(at(cell).column, at(cell).row);
        if (entry < 0)
            return std::nullopt;
        // The cell is selected first, as the dialog would open on it.
        select(cell, cell);
        return editing::fieldsOfRule(*book, *sheet().validations()[entry].rule);
    }
    std::string text(const char* cell) {
        std::u16string shown;
        // textAt fills in the cell's displayed text; a blank cell leaves it empty, which the tests
        // compare with "".
        sheet().textAt(at(cell).column, at(cell).row, shown);
        return u8(shown);
    }

    // Installed by SetUp, it records platform calls such as alerts.
    platform::HeadlessHost host;
    model::Workbook* book = nullptr;
};

editing::ValidationFields listOf(const char* source) {
    editing::ValidationFields fields;
    // Only the type and the source are set; every other field keeps its default.
    fields.type = ValidationType::List;
    fields.field1 = u16(source);
    return fields;
}

editing::ValidationFields wholeBetween(const char* low, const char* high) {
    // The bounds go in as typed; the operator keeps its default, which the dialog then shows as
    // these two bounds.
    editing::ValidationFields fields;
    fields.type = ValidationType::Integer;
    fields.field1 = u16(low);
    fields.field2 = u16(high);
    return fields;
}

void choose(QDialog& dialog, const char* box, int index) {
    // The tests pass enum values cast to int as indices, so this relies on each combo box listing
    // its entries in enum order.
    child<QComboBox>(dialog, box)->setCurrentIndex(index);
}

QTabWidget& pagesOf(QDialog& dialog) {
    return *child<QTabWidget>(dialog, "pages");
}

// ---- the property sheet ------------------------------------------------------------------------

using ValidationDialogTest = ValidationTest;

struct DialogCase {
    const char* name;
    ValidationType type;
    ValidationOperator op;
    const char* first;
    const char* second;
    // The shown label depends on both type and operator, e.g. "&Minimum:" for Between and
    // "&Value:" for Greater.
    const char* label; // the first field's label for the type and operator
    // Bounds and formulas come back with a leading "=", e.g. "1" becomes "=1", while a typed list
    // source comes back trimmed around its commas.
    const char* kept;  // the fields as the stored rule shows them again
    const char* keptSecond;
};

// Lists and formulas use Between only because some index has to be chosen.
const DialogCase kDialogCases[] = {
    {"whole numbers between", ValidationType::Integer, ValidationOperator::Between, "1", "10",
     "&Minimum:", "=1", "=10"},
    {"decimals above a cell", ValidationType::Decimal, ValidationOperator::Greater, "A1*2", "",
     "&Value:", "=A1*2", ""},
    {"text of at most five", ValidationType::TextLength, ValidationOperator::LessOrEqual, "5", "",
     "&Value:", "=5", ""},
    {"a typed list", ValidationType::List, ValidationOperator::Between, " red, green ,blue", "",
     "&Source:", "red,green,blue", ""},
    {"a list of cells", ValidationType::List, ValidationOperator::Between, "=$E$1:$E$3", "",
     "&Source:", "=$E$1:$E$3", ""},
    {"a formula", ValidationType::Custom, ValidationOperator::Between, "B2>0", "",
     "&Formula:", "=B2>0", ""},
};

// Each case opens the sheet on the same B2:C4, so the new rule replaces the previous one and
// exactly one rule remains.
TEST_F(ValidationDialogTest, ThePagesFieldsBecomeTheRuleOfTheSelection) {
    // Screenshots of the three pages are taken in the first case only.
    bool shot = false;
    for (const DialogCase& c : kDialogCases) {
        SCOPED_TRACE(c.name);
        select("B2", "C4");
        answerNextDialog([&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Data Validation"));
            QTabWidget& pages = pagesOf(dialog);
            // The sheet remembers the last page shown, so each case first goes back to the
            // criteria page.
            pages.setCurrentIndex(0);
            choose(dialog, "type", static_cast<int>(c.type));
            choose(dialog, "operator", static_cast<int>(c.op));
            EXPECT_EQ(child<QLabel>(dialog, "field1Label")->text(), QString::fromUtf8(c.label));
            fill(dialog, "field1", QString::fromUtf8(c.first));
            // The second field is filled only for cases with a second bound.
            if (*c.second)
                fill(dialog, "field2", QString::fromUtf8(c.second));
            child<QCheckBox>(dialog, "ignoreBlank")->setChecked(false);
            choose(dialog, "errorStyle", static_cast<int>(ValidationStyle::Warning));
            fill(dialog, "errorTitle", QStringLiteral("Careful"));
            fill(dialog, "errorMessage", QStringLiteral("That is not on the form."));
            fill(dialog, "inputTitle", QStringLiteral("Entry"));
            fill(dialog, "inputMessage", QStringLiteral("Type what the form asks for."));
            if (!shot) {
                for (const char* page :
                     {"validation-criteria", "validation-alert", "validation-input"}) {
                    saveShot(dialog, page);
                    // Steps through the three pages in order: criteria, then alert, then input.
                    pages.setCurrentIndex(pages.currentIndex() + 1);
                }
                shot = true;
            }
            press(dialog, QDialogButtonBox::Ok);
        });
        EXPECT_TRUE(showCommandDialog(nullptr, *book, kDataValidation));
        ASSERT_EQ(sheet().validations().size(), 1);
        EXPECT_EQ(sheet().validations()[0].range, range("B2", "C4"));
        const std::optional<editing::ValidationFields> rule = ruleOf("B2");
        ASSERT_TRUE(rule.has_value());
        EXPECT_EQ(rule->type, c.type);
        EXPECT_EQ(u8(rule->field1), c.kept);
        EXPECT_EQ(u8(rule->field2), c.keptSecond);
        EXPECT_FALSE(rule->ignoreBlank);
        EXPECT_EQ(rule->style, ValidationStyle::Warning);
        EXPECT_EQ(u8(rule->errorTitle), "Careful");
        EXPECT_EQ(u8(rule->errorMessage), "That is not on the form.");
        EXPECT_EQ(u8(rule->inputTitle), "Entry");
        EXPECT_EQ(u8(rule->inputMessage), "Type what the form asks for.");
        // A successful OK records one undo step named after validation.
        EXPECT_EQ(u8(editing::history().undoLabel()), "Undo Validation");
    }
}

// B3:B4 lies inside the ruled B2:B5, so the sheet opens on that rule. Apply-to-all starts
// unchecked.
TEST_F(ValidationDialogTest, ItOpensOnTheRuleOfTheSelectionAndTheLastPageShown) {
    validate("B2", "B5", wholeBetween("1", "5"));
    select("B3", "B4");
    answerNextDialog([](QDialog& dialog) {
        EXPECT_EQ(child<QComboBox>(dialog, "type")->currentIndex(),
                  static_cast<int>(ValidationType::Integer));
        EXPECT_EQ(child<QLineEdit>(dialog, "field1")->text(), QStringLiteral("=1"));
        EXPECT_EQ(child<QLineEdit>(dialog, "field2")->text(), QStringLiteral("=5"));
        EXPECT_FALSE(child<QCheckBox>(dialog, "applyToAll")->isChecked());
        pagesOf(dialog).setCurrentIndex(2);
        dialog.reject();
    });
    EXPECT_TRUE(showCommandDialog(nullptr, *book, kDataValidation));
    answerNextDialog([](QDialog& dialog) {
        // The second opening starts on page 2, the page shown when the first one was cancelled.
        EXPECT_EQ(pagesOf(dialog).currentIndex(), 2);
        pagesOf(dialog).setCurrentIndex(0);
        dialog.reject();
    });
    EXPECT_TRUE(showCommandDialog(nullptr, *book, kDataValidation));
    // Cancelling twice leaves the one rule as it was.
    EXPECT_EQ(sheet().validations().size(), 1);
}

// A field the rule cannot take is reported over the sheet, which goes back to the criteria page
// and keeps everything typed; nothing changes.
TEST_F(ValidationDialogTest, ABadFieldIsRefusedAndTheSheetStaysOpenOnItsPage) {
    // The message a refused list source must show, with the same prefix the other errors are
    // checked for.
    const std::string badSource = "Tovi: " + model::errorText(model::ErrorCode::InvalidListSource);
    const struct {
        const char* name;
        ValidationType type;
        const char* first;
        const char* second;
        bool listSource; // the message is the one of a bad list source
    } cases[] = {
        {"a bound that does not compile", ValidationType::Integer, "1", "=2+", false},
        {"an empty bound", ValidationType::Decimal, "", "5", false},
        {"a list of separators only", ValidationType::List, " , ,", "", true},
        {"a list of two rows and columns", ValidationType::List, "=E1:F2", "", true},
        {"a formula that does not compile", ValidationType::Custom, "=(", "", false},
    };
    select("B2", "B2");
    // One dialog stays open through all the cases, since every refused OK leaves it open with its
    // fields as typed.
    answerNextDialog([&](QDialog& dialog) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            choose(dialog, "type", static_cast<int>(c.type));
            choose(dialog, "operator", static_cast<int>(ValidationOperator::Between));
            fill(dialog, "field1", QString::fromUtf8(c.first));
            fill(dialog, "field2", QString::fromUtf8(c.second));
            // Leaves the criteria page first, so the test can check that a refusal returns to it.
            pagesOf(dialog).setCurrentIndex(1);
            // Presses OK, expects it to be refused, and gives back the reported text.
            const std::string message = pressRefusedOk(dialog);
            if (c.listSource)
                EXPECT_EQ(message, badSource);
            else
                EXPECT_TRUE(message.starts_with("Tovi: ") && message != badSource) << message;
            EXPECT_EQ(pagesOf(dialog).currentIndex(), 0);
            EXPECT_EQ(child<QLineEdit>(dialog, "field1")->text(), QString::fromUtf8(c.first));
            EXPECT_EQ(child<QLineEdit>(dialog, "field2")->text(), QString::fromUtf8(c.second));
            // Reporting the error also clears it.
            EXPECT_EQ(model::currentError(), model::ErrorCode::None);
        }
        dialog.reject();
    });
    EXPECT_TRUE(showCommandDialog(nullptr, *book, kDataValidation));
    EXPECT_TRUE(sheet().validations().empty());
    // Cancelling after the refusals adds neither a rule nor an undo step.
    EXPECT_FALSE(editing::history().canUndo());
}

// A1:A2 and C1:C2 carry equal rules; editing C's rule with apply-to-all sets the new upper bound
// on A's cells as well.
TEST_F(ValidationDialogTest, ApplyToAllChangesEveryCellOfTheSameCriteria) {
    validate("A1", "A2", wholeBetween("1", "5"));
    validate("C1", "C2", wholeBetween("1", "5"));
    select("C1", "C2");
    answerNextDialog([](QDialog& dialog) {
        fill(dialog, "field2", QStringLiteral("9"));
        child<QCheckBox>(dialog, "applyToAll")->setChecked(true);
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(showCommandDialog(nullptr, *book, kDataValidation));
    EXPECT_EQ(u8(ruleOf("A1")->field2), "=9");
    EXPECT_EQ(u8(ruleOf("C2")->field2), "=9");
}

// ---- on the grid -------------------------------------------------------------------------------

// The grid of a document page, with B2:B9 unlocked so that the form lets them be typed into.
class ValidationGridTest : public ValidationTest {
protected:
    void SetUp() override {
        ValidationTest::SetUp();
        // Unlocking happens before the view exists, so the view opens on a sheet whose B column
        // accepts typing.
        unlock("B2", "B9");
        view = std::make_unique<DocumentView>(host);
        view->resize(640, 480);
        view->show();
        // Waits until the window is really shown, so widget geometry and popups behave as on
        // screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Tasks are enabled so that a "New value in" task runs when a choice is stored.
        view->setTasksEnabled(true);
        view->showWorkbook();
    }
    void TearDown() override {
        // Any popup still open is closed before the view it belongs to is destroyed.
        closePopup();
        view.reset();
        ValidationTest::TearDown();
    }

    GridView& grid() { return *view->grid(); }
    void unlock(const char* first, const char* last) {
        sheet().view().selection = range(first, last);
        // Only the protection group is flagged, so formatCells changes just the locked bit of the
        // selected cells.
        editing::CellFormat format = editing::cellFormatOf(*book, 0);
        model::setLocked(format.style, false);
        format.groups.set(static_cast<std::size_t>(editing::FormatGroup::Protection));
        ASSERT_TRUE(editing::formatCells(*book, format));
        // Resets the selection and clears history, so each test starts with no undo steps; the
        // first validate then adds "Undo Validation".
        select("A1", "A1");
        editing::clearHistory();
    }
    // Makes the cell active as the keys do, without opening an edit in it.
    void activate(const char* cell) {
        select(cell, cell);
        // showSheet redraws the grid for the new active cell, which places or hides the button and
        // the tip.
        grid().showSheet();
    }
    QRect cellRect(const char* cell) { return grid().cellRect(at(cell).column, at(cell).row); }
    QWidget& button() { return *child<QWidget>(*grid().viewport(), "dropDownButton"); }
    QLabel& tip() { return *child<QLabel>(*grid().viewport(), "inputTip"); }
    // Taps the drop-down button and gives the list it opens.
    QListWidget* openList() {
        // (6, 6) lies inside the 13-pixel-wide button.
        QTest::mouseClick(&button(), Qt::LeftButton, {}, QPoint(6, 6));
        QWidget* popup = QApplication::activePopupWidget();
        EXPECT_NE(popup, nullptr);
        return popup ? popup->findChild<QListWidget*>(QStringLiteral("dropDownItems")) : nullptr;
    }
    void tapItem(QListWidget& list, int row) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(list.item(row)).center());
        // Runs pending deletions, so that a popup closed by the choice is gone before the test
        // looks for it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void closePopup() {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void bindNewValueTask(const char* cell, const char* code) {
        model::Task task;
        task.name = u"Chosen";
        // The tests read E9 afterwards: a 1 there shows that this task ran.
        task.code = u16(code);
        task.event = model::TaskEvent::NewValue;
        task.cells.range = range(cell, cell);
        // Pushed straight into the workbook's tasks and bound to one cell only.
        book->tasks().push_back(task);
    }
    // Sends a press, moves and a release of the left button to the widget, in its own pixels.
    static void drag(QWidget& widget, QPoint from, std::initializer_list<QPoint> moves) {
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button,
                              Qt::MouseButtons held) {
            // sendEvent delivers the event at once, so the widget has moved before the next event
            // is built.
            QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(&widget, &event);
        };
        // Positions are taken from where the press was, as the widget moves under the stylus.
        const QPoint origin = widget.mapToGlobal(from);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        QPoint last = from;
        for (const QPoint move : moves) {
            last = widget.mapFromGlobal(origin + move - from);
            send(QEvent::MouseMove, last, Qt::NoButton, Qt::LeftButton);
        }
        // The release comes at the last move's position, or at the press point if there were no
        // moves.
        send(QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
    }

    std::unique_ptr<DocumentView> view;
};

TEST_F(ValidationGridTest, TheButtonSitsThirteenPixelsRightOfTheActiveCell) {
    validate("B2", "B9", listOf("a,b,c"));
    activate("B3");
    ASSERT_TRUE(button().isVisible());
    const QRect cell = cellRect("B3");
    // The button is 13 pixels wide, starts one pixel right of the cell's last column, and shares
    // the cell's top and height.
    EXPECT_EQ(button().geometry(), QRect(cell.right() + 1, cell.top(), 13, cell.height()));
    select("B3", "B4");
    grid().showSheet();
    // A selection of more than one cell shows no button, and neither does a cell without a list
    // rule.
    EXPECT_FALSE(button().isVisible());
    activate("D3");
    EXPECT_FALSE(button().isVisible());
}

TEST_F(ValidationGridTest, TheListShowsAtMostSevenRowsAndEscapeLeavesTheCell) {
    validate("B2", "B2", listOf("one,two,three"));
    validate("B3", "B3", listOf("1,2,3,4,5,6,7,8,9,10,11,12"));
    const struct {
        const char* cell;
        int items;
        int rows;
    } cases[] = {{"B2", 3, 3}, {"B3", 12, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        activate(c.cell);
        QListWidget* list = openList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), c.items);
        // Integer division of the visible height by one row's height gives the number of whole
        // rows: 3 items show 3 rows, 12 items show 7.
        EXPECT_EQ(list->viewport()->height() / list->sizeHintForRow(0), c.rows);
        EXPECT_EQ(list->verticalScrollBar()->isVisible(), c.items > 7);
        EXPECT_EQ(list->window()->geometry().top(),
                  grid().viewport()->mapToGlobal(cellRect(c.cell).bottomLeft()).y() + 1);
        QTest::keyClick(list, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // Escape stores nothing, so the cell stays blank and the last undo step is still the
        // validation.
        EXPECT_EQ(text(c.cell), "");
    }
    EXPECT_EQ(u8(editing::history().undoLabel()), "Undo Validation");
}

// The choice goes through cell entry, as typing it would: the rule checks it, it is one undo
// step, and the cell's "New value in" task runs.
TEST_F(ValidationGridTest, ChoosingAnItemStoresItAndRunsTheNewValueTask) {
    bindNewValueTask("B2", "Set(E9,1)");
    validate("B2", "B2", listOf("small, medium ,large"));
    activate("B2");
    QListWidget* list = openList();
    ASSERT_NE(list, nullptr);
    saveShot(*list->window(), "validation-dropdown");
    saveShot(*view, "validation-button");
    tapItem(*list, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(text("B2"), "medium");
    EXPECT_EQ(text("E9"), "1");
    EXPECT_FALSE(grid().editOpen());
    EXPECT_EQ(u8(editing::history().undoLabel()), "Undo Typing in B2");
    // The list opens on the cell's item; Enter chooses as a tap does.
    list = openList();
    ASSERT_NE(list, nullptr);
    // Reopening highlights the row that matches the cell's current value.
    EXPECT_EQ(list->currentRow(), 1);
    list->setCurrentRow(2);
    QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(text("B2"), "large");
}

TEST_F(ValidationGridTest, AChoiceTheRuleRefusesIsNotStored) {
    bindNewValueTask("B2", "Set(E9,1)");
    // A typed formula is no item of a list, whatever its text.
    validate("B2", "B2", listOf("yes,=1"));
    activate("B2");
    QListWidget* list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    tapItem(*list, 1);
    EXPECT_EQ(text("B2"), "");
    EXPECT_EQ(text("E9"), "");
    EXPECT_FALSE(grid().editOpen());
    ASSERT_FALSE(host.calls.empty());
    // The refusal is shown through the host as an alert, and no typing step is added.
    EXPECT_EQ(host.calls.back().operation, "alert");
    EXPECT_EQ(u8(editing::history().undoLabel()), "Undo Validation");
}

TEST_F(ValidationGridTest, TheTipShowsTheMessageBesideTheCellAndIsDraggedForTheSheet) {
    editing::ValidationFields fields = listOf("a,b");
    fields.inputTitle = u"Size";
    fields.inputMessage = u"Pick the size printed on the label.";
    validate("B2", "B9", fields);
    activate("D2");
    // D2 has no rule, so no tip is shown there.
    EXPECT_FALSE(tip().isVisible());
    activate("B3");
    ASSERT_TRUE(tip().isVisible());
    saveShot(*view, "validation-tip");
    // The tip shows the title, a blank line, then the message.
    EXPECT_EQ(tip().text(), QStringLiteral("Size\n\nPick the size printed on the label."));
    const QRect cell = cellRect("B3");
    // The tip's corner sits 6 pixels right of and below the cell's bottom-right pixel.
    EXPECT_EQ(tip().pos(), cell.bottomRight() + QPoint(6, 6));

    const QPoint start = tip().pos();
    // Pressing at (4, 4) and ending at (44, 34) moves the tip by (40, 30); the sheet then marks
    // the tip as placed by the user.
    drag(tip(), QPoint(4, 4), {QPoint(6, 6), QPoint(44, 34)});
    EXPECT_EQ(tip().pos(), start + QPoint(40, 30));
    EXPECT_TRUE(sheet().view().inputTip.placed);
    // A move past the grid's top edge is not made.
    drag(tip(), QPoint(4, 4), {QPoint(4, -500)});
    EXPECT_EQ(tip().pos(), start + QPoint(40, 30));
    activate("B5");
    // Once placed, the tip stays where it was dragged when another cell with the same rule becomes
    // active.
    EXPECT_EQ(tip().pos(), start + QPoint(40, 30));
}

} // namespace
} // namespace vexa::shell
