// The auto filter on the screen: the header buttons drawn over the grid (blue while their
// column filters something), a tap on one opening "Filter - Show Rows", and the dialog's fields
// becoming the column's criterion. With VEXA_DIALOG_SHOTS naming a folder, the filled dialog
// is saved there as filter-dialog.png.
#include "dialog_driving.h"
#include "shell/filter_dialog.h"
#include "shell/grid_view.h"
#include "shell/qt_font_metrics.h"

#include "editing/editing.h"
#include "editing/filter.h"
#include "formula/cell_entry.h"
#include "model/model.h"
#include "platform/platform.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexa::shell {
namespace {

using namespace test;
using model::FilterKind;

// Converts the UTF-8 literals to the UTF-16 text that cell entry takes.
std::u16string u16(const char* text) {
    return QString::fromUtf8(text).toStdU16String();
}

// Column A holds numbers, column B texts, under the headers of row 1; the filter covers A1:B6.
const std::vector<std::vector<const char*>> kColumns = {
    {"Count", "5", "9", "9", "1", "7"},
    {"Name", "ab", "Abc", "x", "ABX", "y"},
};

class FilterButtons : public testing::Test {
protected:
    // Each test gets a fresh one-sheet workbook, and any book left by the previous test is
    // destroyed first, since TearDown keeps it. Every literal of kColumns is entered as if typed,
    // so "5" becomes a number.
    void SetUp() override {
        model::clearError();
        model::destroyCurrentWorkbook();
        book = &model::createWorkbook(1);
        editing::clearHistory();
        installQtFontMetrics();
        for (std::size_t column = 0; column < kColumns.size(); ++column) {
            for (std::size_t row = 0; row < kColumns[column].size(); ++row)
                ASSERT_TRUE(formula::enterCell(*book, 0, static_cast<int>(column),
                                               static_cast<int>(row), u16(kColumns[column][row]))
                                .ok);
        }
        // The fields are first row, first column, last row, last column, so this covers rows 0 to
        // 5 and columns 0 to 1, that is A1:B6, with row 1 as headers.
        ASSERT_TRUE(editing::startFilter(sheet(), model::RangeRef{0, 0, 5, 1}));
        grid.resize(500, 400);
        grid.show();
        // Painting and mouse clicks need the window really exposed, not just shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        grid.showSheet();
    }
    void TearDown() override {
        editing::clearHistory();
        model::clearError();
    }
    model::Sheet& sheet() { return *book->activeSheet(); }
    // Needs a running filter that covers the column; these tests use only columns 0 and 1.
    model::FilterCriteria& criteria(int column) { return *sheet().autoFilter().criteriaOf(column); }

    // The header button of the column, in the grid's viewport.
    QRect button(int column) {
        // Row 0 holds the headers, so the button lies in the header cell. Its rectangle comes from
        // editing::filterButton applied to that cell's viewport rectangle.
        const QRect cell = grid.cellRect(column, 0);
        const editing::FilterButtonRect rect =
            editing::filterButton({cell.left(), cell.top(), cell.width(), cell.height()});
        return QRect(rect.left, rect.top, rect.width, rect.height);
    }
    // The colour inside the button's triangle, freshly painted.
    QColor triangleColour(int column) {
        // grab renders the viewport anew, so a criterion changed directly in the model shows up
        // without waiting for a repaint. The sample point is a fixed offset inside the button's
        // top-left corner.
        const QImage shot = grid.viewport()->grab().toImage();
        return QColor(shot.pixel(button(column).topLeft() + QPoint(6, 5)));
    }
    void tapButton(int column) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, button(column).center());
    }
    // The 1-based numbers of the hidden rows, as "2,5".
    std::string hiddenRows() {
        std::string rows;
        // Checks rows 0 to 7, past the filter's last row 5, and adds one to each index, so a
        // hidden index 4 is reported as 5.
        for (int row = 0; row < 8; ++row) {
            if (sheet().isRowHidden(row))
                rows += (rows.empty() ? "" : ",") + std::to_string(row + 1);
        }
        return rows;
    }

    // Declared before grid, so the host exists when the grid is built with it and outlives the
    // grid.
    platform::HeadlessHost host;
    model::Workbook* book = nullptr;
    GridView grid{host};
};

TEST_F(FilterButtons, AFilteredColumnsButtonIsDrawnBlue) {
    const struct {
        FilterKind kind;
        QColor colour;
    } cases[] = {
        {FilterKind::All, Qt::black},
        {FilterKind::Top, QColor(0, 0, 255)},
        {FilterKind::Blanks, QColor(0, 0, 255)},
        {FilterKind::NonBlanks, QColor(0, 0, 255)},
        {FilterKind::Custom, QColor(0, 0, 255)},
    };
    // Only All leaves the triangle black; each of the other listed kinds turns it blue. Column B
    // stays All throughout, so its triangle stays black in every case.
    for (const auto& [kind, colour] : cases) {
        criteria(0).kind = kind;
        EXPECT_EQ(triangleColour(0), colour) << static_cast<int>(kind);
        EXPECT_EQ(triangleColour(1), QColor(Qt::black)) << "column B filters nothing";
        if (kind == FilterKind::Top)
            saveShot(grid, "filter-buttons");
    }
    // Once the filter stops, the sample point no longer shows a black triangle, since no button is
    // drawn.
    editing::stopFilter(sheet());
    EXPECT_NE(triangleColour(0), QColor(Qt::black)) << "no filter, no button";
}

TEST_F(FilterButtons, ATapOnAButtonOpensTheDialogForItsColumn) {
    bool opened = false;
    answerNextDialog([&](QDialog& dialog) {
        opened = true;
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Filter - Show Rows");
        press(dialog, QDialogButtonBox::Cancel);
    });
    // Column B's button opens the dialog modally, and the answer set up above closes it with
    // Cancel before tapButton returns.
    tapButton(1);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(grid.editOpen());
    EXPECT_EQ(criteria(1).kind, FilterKind::All) << "Cancel changes nothing";

    // Beside the button the tap selects the header cell and opens nothing.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.cellRect(1, 0).topLeft());
    // The click at the header cell's top-left corner, away from the button, makes B1 the active
    // cell.
    EXPECT_EQ(sheet().view().activeColumn, 1);
    EXPECT_EQ(sheet().view().activeRow, 0);
}

// What a test does to the dialog's fields.
using Filling = std::function<void(QDialog&)>;

// Clicks the radio button named after a filter kind, which also switches which fields are enabled.
void choose(QDialog& dialog, const char* kind) {
    child<QRadioButton>(dialog, kind)->click();
}

void pick(QDialog& dialog, const char* list, int position) {
    child<QComboBox>(dialog, list)->setCurrentIndex(position);
}

// The text fields are editable combo boxes. Typing goes into their line edit key by key after
// clearing it, so any length limit applies to it.
void typeText(QDialog& dialog, const char* field, const char* text) {
    QLineEdit* line = child<QComboBox>(dialog, field)->lineEdit();
    line->clear();
    QTest::keyClicks(line, QString::fromUtf8(text));
}

// One filling of the dialog: the column tapped, what the test does to the fields, and the
// criterion kind and 1-based hidden rows expected after OK.
struct FieldsCase {
    const char* name;
    int column;
    Filling fill;
    FilterKind kind;
    const char* hidden;
};

TEST_F(FilterButtons, TheDialogsFieldsBecomeTheCriterion) {
    // Column A holds 5, 9, 9, 1, 7 in rows 2 to 6. Top three largest keeps 9, 9 and 7, hiding rows
    // 2 and 5. Top two smallest keeps 1 and 5, hiding 3, 4 and 6. A count that is not a number
    // hides nothing here.
    const FieldsCase cases[] = {
        {"top three largest", 0,
         [](QDialog& d) {
             choose(d, "top");
             fill(d, "count", QStringLiteral("3"));
         },
         FilterKind::Top, "2,5"},
        {"top two smallest", 0,
         [](QDialog& d) {
             choose(d, "top");
             fill(d, "count", QStringLiteral("2"));
             pick(d, "order", 1);
         },
         FilterKind::Top, "3,4,6"},
        {"a count that is no number is ten", 0,
         [](QDialog& d) {
             choose(d, "top");
             fill(d, "count", QStringLiteral("many"));
         },
         FilterKind::Top, ""},
        {"blanks", 0, [](QDialog& d) { choose(d, "blanks"); }, FilterKind::Blanks, "2,3,4,5,6"},
        {"begins with ignores case", 1,
         [](QDialog& d) {
             // Column B holds ab, Abc, x, ABX, y. The three that start with ab in any case stay,
             // so rows 4 and 6, holding x and y, are hidden.
             choose(d, "custom");
             pick(d, "firstOperator", 6);
             typeText(d, "firstText", "ab");
         },
         FilterKind::Custom, "4,6"},
        {"equal or greater", 0,
         [](QDialog& d) {
             // Only 5 and the two 9s stay, so rows 5 and 6, holding 1 and 7, are hidden.
             choose(d, "custom");
             typeText(d, "firstText", "5");
             child<QRadioButton>(d, "or")->click();
             pick(d, "secondOperator", 3);
             typeText(d, "secondText", "8");
         },
         FilterKind::Custom, "5,6"},
        {"all shows every row", 0, [](QDialog& d) { choose(d, "all"); }, FilterKind::All, ""},
    };
    for (const FieldsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so the modified check shows that this case's OK marked the workbook changed.
        book->setModified(false);
        answerNextDialog([&](QDialog& dialog) {
            c.fill(dialog);
            // The equal-or-greater case is the only custom one on column A, so the saved picture
            // shows both conditions filled.
            if (c.kind == FilterKind::Custom && c.column == 0)
                saveShot(dialog, "filter-dialog");
            press(dialog, QDialogButtonBox::Ok);
        });
        tapButton(c.column);
        EXPECT_EQ(criteria(c.column).kind, c.kind);
        EXPECT_EQ(hiddenRows(), c.hidden);
        EXPECT_TRUE(book->modified());
        // Resetting the criterion and reapplying the filter shows every row again before the next
        // case.
        criteria(c.column) = model::FilterCriteria{};
        editing::applyFilter(sheet());
    }
}

TEST_F(FilterButtons, TheDialogOpensOnTheCriterionAndEnablesOnlyItsKindsFields) {
    // A custom criterion with only a first condition; both set to 0 makes the dialog open with
    // "or" checked.
    criteria(1).kind = FilterKind::Custom;
    criteria(1).firstOperator = model::FilterOperator::EndsWith;
    criteria(1).firstText = std::u16string(u"x");
    criteria(1).both = 0;
    answerNextDialog([](QDialog& dialog) {
        EXPECT_TRUE(child<QRadioButton>(dialog, "custom")->isChecked());
        EXPECT_EQ(child<QComboBox>(dialog, "firstOperator")->currentText().toStdString(),
                  "ends with");
        EXPECT_EQ(child<QComboBox>(dialog, "firstText")->currentText().toStdString(), "x");
        EXPECT_TRUE(child<QRadioButton>(dialog, "or")->isChecked());
        // The second operator, with no second condition set, shows a single space.
        EXPECT_EQ(child<QComboBox>(dialog, "secondOperator")->currentText().toStdString(), " ");
        // Both text fields offer the column's values in order.
        QComboBox* offered = child<QComboBox>(dialog, "secondText");
        QStringList values;
        for (int i = 0; i < offered->count(); ++i)
            values << offered->itemText(i);
        // These are column B's five data values without the header, ordered with case ignored.
        EXPECT_EQ(values.join(u',').toStdString(), "ab,Abc,ABX,x,y");
        EXPECT_FALSE(child<QLineEdit>(dialog, "count")->isEnabled());
        EXPECT_TRUE(child<QComboBox>(dialog, "firstText")->isEnabled());
        // Choosing Top enables its count and order and disables the custom fields, including the
        // and/or choice.
        choose(dialog, "top");
        EXPECT_TRUE(child<QLineEdit>(dialog, "count")->isEnabled());
        EXPECT_TRUE(child<QComboBox>(dialog, "order")->isEnabled());
        EXPECT_FALSE(child<QComboBox>(dialog, "firstText")->isEnabled());
        EXPECT_FALSE(child<QRadioButton>(dialog, "and")->isEnabled());
        press(dialog, QDialogButtonBox::Cancel);
    });
    tapButton(1);
    EXPECT_EQ(criteria(1).kind, FilterKind::Custom) << "Cancel keeps the criterion";
}

TEST_F(FilterButtons, ATextFieldTakesNoMoreThanTheCriterionKeeps) {
    answerNextDialog([](QDialog& dialog) {
        choose(dialog, "custom");
        // A 250-character entry is cut to 200 characters in the field, and OK stores exactly those
        // 200 characters.
        pick(dialog, "firstOperator", 10);
        typeText(dialog, "firstText", std::string(250, 'y').c_str());
        EXPECT_EQ(child<QComboBox>(dialog, "firstText")->currentText().size(), 200);
        press(dialog, QDialogButtonBox::Ok);
    });
    tapButton(1);
    EXPECT_EQ(criteria(1).firstText, std::u16string(200, u'y'));
}

} // namespace
} // namespace vexa::shell
