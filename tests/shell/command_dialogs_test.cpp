// The command dialogs driven as a user drives them: each test answers the modal dialog from a
// timer, types into its fields, presses OK and then looks at the workbook. With
// VEXA_DIALOG_SHOTS naming a folder, each dialog is also saved there as dialog-NAME.png.
#include "dialog_driving.h"
#include "shell/command_dialogs.h"

#include "editing/clipboard.h"
#include "editing/editing.h"
#include "editing/format_commands.h"
#include "engine/commands.h"
#include "model/model.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vexa::shell {
namespace {

using namespace test;

using engine::Command;
QString text(const std::u16string& s) {
    return QString::fromStdU16String(s);
}

class CommandDialogs : public testing::Test {
protected:
    // Each test gets a two-sheet workbook and an empty undo history, so the undo labels checked
    // below come from that test alone.
    void SetUp() override {
        model::clearError();
        book = &model::createWorkbook(2);
        editing::clearHistory();
    }
    void TearDown() override {
        editing::clearHistory();
        model::destroyCurrentWorkbook();
        model::clearError();
    }

    model::Sheet& sheet() { return *book->activeSheet(); }
    // Types into sheet 0 as a user would; the text is UTF-8, and a refused entry fails the test at
    // once.
    void type(int column, int row, const char* typed) {
        ASSERT_TRUE(editing::typeIntoCell(*book, 0, column, row,
                                          QString::fromUtf8(typed).toStdU16String()));
    }
    // Reads the text the active sheet shows, after formatting, not the value typed.
    std::string shown(int column, int row) {
        std::u16string s;
        sheet().textAt(column, row, s);
        return text(s).toStdString();
    }
    // The active cell is put on the range's first cell; Sort finds its data from the active cell.
    void select(const model::RangeRef& range) {
        sheet().view().selection = range;
        sheet().view().activeRow = range.firstRow;
        sheet().view().activeColumn = range.firstColumn;
    }
    // True when the command has a dialog here; false leaves the command to the window, as the
    // first test checks.
    bool show(Command command) {
        return showCommandDialog(nullptr, *book, static_cast<int>(command));
    }
    std::string undoLabel() { return text(editing::history().undoLabel()).toStdString(); }

    model::Workbook* book = nullptr;
};

TEST_F(CommandDialogs, CommandsWithoutADialogHereAreLeftToTheWindow) {
    EXPECT_FALSE(show(Command::Copy));
    EXPECT_FALSE(show(Command::SaveAs));
}

TEST_F(CommandDialogs, CustomZoomRefusesNumbersOutsideItsRangeAndZoomsEverySheet) {
    // Cleared first so the check at the end shows that the zoom marked the workbook modified.
    book->setModified(false);
    answerNextDialog([](QDialog& dialog) {
        saveShot(dialog, "dialog-zoom");
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Custom Zoom"));
        EXPECT_EQ(child<QLineEdit>(dialog, "percent")->text(), QStringLiteral("100"));
        // Refused: two above 200, one below 25, a word, a decimal and an empty field; each keeps
        // the text as typed.
        for (const char* refused : {"300", "24", "201", "eighty", "80.5", ""}) {
            fill(dialog, "percent", QString::fromLatin1(refused));
            EXPECT_EQ(pressRefusedOk(dialog), "Tovi: The number must be between 25 and 200.")
                << refused;
            EXPECT_EQ(child<QLineEdit>(dialog, "percent")->text(), QString::fromLatin1(refused));
        }
        fill(dialog, "percent", QStringLiteral("80"));
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(show(Command::CustomZoom));
    // OK zooms both sheets, not only the active one.
    EXPECT_EQ(book->sheet(0).zoom(), 80);
    EXPECT_EQ(book->sheet(1).zoom(), 80);
    EXPECT_TRUE(book->modified());
}

TEST_F(CommandDialogs, ColumnWidthShowsCharactersAndBelowHalfAUnitHides) {
    // Row 0 to the last row of column 1 is the whole of column B.
    select(model::RangeRef{0, 1, model::kLastRow, 1});
    answerNextDialog([](QDialog& dialog) {
        saveShot(dialog, "dialog-column-width");
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Column width"));
        // A fresh column shows its width in characters, 8.27, and a word is refused with its own
        // message.
        EXPECT_EQ(child<QLineEdit>(dialog, "size")->text(), QStringLiteral("8.27"));
        fill(dialog, "size", QStringLiteral("wide"));
        EXPECT_EQ(pressRefusedOk(dialog), "Tovi: Please enter a number.");
        // Exactly 0.5 stores a width of 218; only the 0.001 below hides column B, and column C
        // stays shown.
        fill(dialog, "size", QStringLiteral("0.5"));
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(show(Command::ColumnWidth));
    EXPECT_EQ(sheet().columnWidth(1), 218);
    answerNextDialog([](QDialog& dialog) {
        fill(dialog, "size", QStringLiteral("0.001"));
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(show(Command::ColumnWidth));
    EXPECT_TRUE(sheet().isColumnHidden(1));
    EXPECT_FALSE(sheet().isColumnHidden(2));
    EXPECT_EQ(undoLabel(), "Undo Column Width");
}

TEST_F(CommandDialogs, RowHeightShowsPointsAndClampsAt409) {
    // Rows 3 and 4 across every column; the dialog shows a fresh row's height in points, 12.75.
    select(model::RangeRef{2, 0, 3, model::kLastColumn});
    answerNextDialog([](QDialog& dialog) {
        saveShot(dialog, "dialog-row-height");
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Row height"));
        EXPECT_EQ(child<QLineEdit>(dialog, "size")->text(), QStringLiteral("12.75"));
        fill(dialog, "size", QStringLiteral("1000"));
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(show(Command::RowHeight));
    // The typed 1000 is clamped: both rows store 8180, which is 409 times 20.
    EXPECT_EQ(sheet().rowHeight(2), 8180);
    EXPECT_EQ(sheet().rowHeight(3), 8180);
    EXPECT_EQ(undoLabel(), "Undo Row Height");
}

TEST_F(CommandDialogs, SortOrdersTheDataAroundTheActiveCellAsOneUndoStep) {
    type(0, 0, "Name");
    type(1, 0, "Size");
    type(0, 1, "b");
    type(1, 1, "2");
    type(0, 2, "c");
    type(1, 2, "3");
    type(0, 3, "a");
    type(1, 3, "1");
    // Only B2 is selected; the sort still takes the whole block A1:B4 around it.
    select(model::RangeRef{1, 1, 1, 1});
    answerNextDialog([](QDialog& dialog) {
        // Keys are named by column letter until the header box is ticked, then by the header row's
        // text.
        auto* key = child<QComboBox>(dialog, "key1");
        EXPECT_EQ(key->itemText(1), QStringLiteral("Column B"));
        child<QCheckBox>(dialog, "header")->setChecked(true);
        EXPECT_EQ(key->itemText(1), QStringLiteral("Size"));
        EXPECT_EQ(child<QComboBox>(dialog, "key2")->itemText(0), QStringLiteral("(none)"));
        // Sorting on Size with the second order gives sizes 3, 2, 1, so the names read c, b, a
        // under the kept header.
        key->setCurrentIndex(1);
        child<QComboBox>(dialog, "order1")->setCurrentIndex(1);
        saveShot(dialog, "dialog-sort");
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(show(Command::Sort));
    EXPECT_EQ(shown(0, 0), "Name");
    EXPECT_EQ(shown(0, 1), "c");
    EXPECT_EQ(shown(0, 2), "b");
    EXPECT_EQ(shown(0, 3), "a");
    EXPECT_EQ(undoLabel(), "Undo Sort");
    // One undo restores the whole sort, b first and a last.
    ASSERT_TRUE(editing::history().undo(*book));
    EXPECT_EQ(shown(0, 1), "b");
    EXPECT_EQ(shown(0, 3), "a");
}

TEST_F(CommandDialogs, SortOverMergedCellsOpensNoDialogAndLeavesTheRefusalPending) {
    type(0, 0, "2");
    type(0, 1, "1");
    // Merges A1:B1, which the selection A1:B2 overlaps, so Sort refuses before any dialog opens.
    ASSERT_TRUE(sheet().addMerged(model::RangeRef{0, 0, 0, 1}));
    select(model::RangeRef{0, 0, 1, 1});
    EXPECT_TRUE(show(Command::Sort)); // a dialog would wait here for an answer
    // show still returns true; the refusal is left pending for the caller to report, and A1 keeps
    // 2.
    EXPECT_EQ(model::currentError(), model::ErrorCode::CannotSortMerged);
    EXPECT_EQ(shown(0, 0), "2");
}

TEST_F(CommandDialogs, SeriesFillsALinearSeriesWithTheTypedStep) {
    type(0, 0, "1");
    // A1 holds 1 and A1:A5 is selected; step 2.5 gives 3.5 in A2 and 1 + 4 × 2.5 = 11 in A5.
    select(model::RangeRef{0, 0, 4, 0});
    answerNextDialog([](QDialog& dialog) {
        EXPECT_EQ(child<QComboBox>(dialog, "direction")->currentText(), QStringLiteral("Down"));
        EXPECT_EQ(child<QComboBox>(dialog, "type")->currentText(), QStringLiteral("Linear"));
        // Unit stays disabled while the type is Linear.
        EXPECT_FALSE(child<QComboBox>(dialog, "unit")->isEnabled());
        fill(dialog, "step", QStringLiteral("2.5"));
        saveShot(dialog, "dialog-series");
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(show(Command::Series));
    EXPECT_EQ(shown(0, 1), "3.5");
    EXPECT_EQ(shown(0, 4), "11");
    EXPECT_EQ(undoLabel(), "Undo Fill Series");
}

TEST_F(CommandDialogs, PasteSpecialWithFormatsOnlyKeepsTheTargetsValue) {
    // A1 holds a bold 5 that is copied; C1 holds 7 and is the paste target.
    type(0, 0, "5");
    select(model::RangeRef{0, 0, 0, 0});
    ASSERT_TRUE(editing::switchBold(*book));
    ASSERT_TRUE(editing::copy(*book));
    type(2, 0, "7");
    select(model::RangeRef{0, 2, 0, 2});
    answerNextDialog([](QDialog& dialog) {
        saveShot(dialog, "dialog-paste-special");
        EXPECT_TRUE(child<QCheckBox>(dialog, "contents")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(dialog, "skipEmpty")->isChecked());
        // With contents and validation unticked, only the format is pasted: C1 keeps 7 but takes
        // A1's style.
        child<QCheckBox>(dialog, "contents")->setChecked(false);
        child<QCheckBox>(dialog, "validation")->setChecked(false);
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(show(Command::PasteSpecial));
    EXPECT_EQ(shown(2, 0), "7");
    const int style = sheet().displayStyle(2, 0);
    EXPECT_EQ(sheet().displayStyle(0, 0), style);
    EXPECT_NE(style, 0);
    EXPECT_EQ(undoLabel(), "Undo Paste");
}

TEST_F(CommandDialogs, PasswordIsStoredWhenBothFieldsAgree) {
    // Cleared so the check below shows that storing the password marks the workbook modified.
    book->setModified(false);
    answerNextDialog([](QDialog& dialog) {
        fill(dialog, "password", QStringLiteral("secret"));
        fill(dialog, "verify", QStringLiteral("secret"));
        saveShot(dialog, "dialog-password");
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(show(Command::Password));
    EXPECT_EQ(text(book->protection().password), QStringLiteral("secret"));
    EXPECT_TRUE(book->modified());
}

TEST_F(CommandDialogs, MismatchedPasswordsAreReportedAndTheDialogStaysOpen) {
    answerNextDialog([](QDialog& dialog) {
        fill(dialog, "password", QStringLiteral("secret"));
        fill(dialog, "verify", QStringLiteral("secrat"));
        EXPECT_EQ(pressRefusedOk(dialog), "Tovi: The passwords don't match. Please retype the "
                                          "password in the Verify password box.");
        EXPECT_EQ(child<QLineEdit>(dialog, "password")->text(), QStringLiteral("secret"));
        // Cancel after the refusal stores nothing and leaves no error pending, the mismatch having
        // been shown in the message box.
        press(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_TRUE(show(Command::Password));
    EXPECT_TRUE(book->protection().password.empty());
    EXPECT_FALSE(model::errorPending());
}

// One case: the command, the radio button to choose, and the cell where the text typed in B2 is
// found afterwards.
struct CellsCase {
    Command command;
    const char* choice;
    int column; // where the value of B2 is afterwards
    int row;
};

TEST_F(CommandDialogs, InsertAndDeleteCellsAskForRowsOrColumns) {
    // With A1 selected, inserting rows moves B2 to B3, inserting columns moves it to C2, deleting
    // rows to B1 and deleting columns to A2.
    const CellsCase cases[] = {
        {Command::InsertCells, "rows", 1, 2},
        {Command::InsertCells, "columns", 2, 1},
        {Command::DeleteCells, "rows", 1, 0},
        {Command::DeleteCells, "columns", 0, 1},
    };
    for (const CellsCase& c : cases) {
        SCOPED_TRACE(c.choice);
        // Each case starts with the text in B2 and A1 selected; the undo at the end returns the
        // text to B2.
        type(1, 1, "here");
        select(model::RangeRef{0, 0, 0, 0});
        answerNextDialog([&c](QDialog& dialog) {
            if (c.command == Command::InsertCells)
                saveShot(dialog, "dialog-insert-cells");
            // Rows is the preset choice in both dialogs.
            EXPECT_TRUE(child<QRadioButton>(dialog, "rows")->isChecked());
            child<QRadioButton>(dialog, c.choice)->setChecked(true);
            press(dialog, QDialogButtonBox::Ok);
        });
        EXPECT_TRUE(show(c.command));
        EXPECT_EQ(shown(c.column, c.row), "here");
        ASSERT_TRUE(editing::history().undo(*book));
        EXPECT_EQ(shown(1, 1), "here");
    }
}

} // namespace
} // namespace vexa::shell
