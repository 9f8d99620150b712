/*
 * Tests the fill commands: the Series command over linear, growth and date steps with their stop
 * values, Fill Down and Fill Right over texts, numbers and formulas, autoFill from a drag range,
 * imported custom lists, and the series dialog's fields. The fixture installs the worksheet
 * functions and resets the custom lists before and after each test so an imported list does not
 * reach the next one. Its helpers write raw values, build serial dates and series settings, and
 * read column A back as display text.
 */
#include "editing_fixture.h"

#include "editing/fill.h"
#include "functions/functions.h"

#include <cmath>
#include <vector>

namespace vexa::editing {
namespace {

using model::CellValue;
using model::ValueKind;

class Fill : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        functions::installFunctions();
        resetCustomLists();
    }
    void TearDown() override {
        resetCustomLists();
        EditingTest::TearDown();
    }
    model::Sheet& sheet() { return book->sheet(0); }
    void enter(const char* cell, const char* text) {
        const formula::CellPosition p = at(cell);
        // Goes through formula::enterCell rather than typeIntoCell, and its result is not checked.
        formula::enterCell(*book, 0, p.column, p.row, u16(text));
    }
    void put(const char* cell, const CellValue& value) {
        const formula::CellPosition p = at(cell);
        // Writes the value as is, unparsed, so a serial can be stored with the DateTime kind.
        sheet().writeCell(p.column, p.row, model::Cell{value, -1});
    }
    CellValue valueOf(const char* cell) {
        const formula::CellPosition p = at(cell);
        CellValue value;
        sheet().valueAt(p.column, p.row, value);
        return value;
    }
    std::vector<std::string> columnA(int first, int last) {
        std::vector<std::string> texts;
        for (int row = first; row <= last; ++row)
            texts.push_back(computed(("A" + std::to_string(row)).c_str()));
        return texts;
    }
    static double date(int year, int month, int day, int hour = 0) {
        display::DateFields fields;
        fields.year = static_cast<std::uint16_t>(year);
        fields.month = static_cast<std::uint16_t>(month);
        fields.day = static_cast<std::uint16_t>(day);
        fields.hour = static_cast<std::uint16_t>(hour);
        // A date the fields cannot form gives -1 rather than failing.
        return display::serialFromFields(fields, true).value_or(-1);
    }
    static SeriesSettings series(SeriesType type, double step, std::optional<double> stop = {},
                                 DateUnit unit = DateUnit::Day) {
        SeriesSettings settings;
        settings.type = type;
        settings.step = step;
        settings.unit = unit;
        settings.hasStop = stop.has_value();
        // Without a stop, stop stays 0 and hasStop false.
        settings.stop = stop.value_or(0);
        return settings;
    }
};

TEST_F(Fill, NumberSeriesStopAtTheirStopValueInTheDirectionOfTheStep) {
    struct Case {
        double seed;
        SeriesSettings settings;
        std::vector<std::string> expected; // A2..A6; A6 held "x" before
    };
    // A2:A5 are filled from A1. The first cell a step would take past the stop, or to an overflow,
    // is emptied, and the cells after it keep y; A6 lies outside the selection. Linear 1 by 2 to 6
    // gives 3 and 5, then empties A4 since 7 passes 6. Growth 100 by 0.5 to 20 gives 50 and 25, as
    // 12.5 passes 20 downward. A date series from the plain number 1 empties A2.
    const Case cases[] = {
        {1, series(SeriesType::Linear, 2, 6), {"3", "5", "", "y", "x"}},
        {10, series(SeriesType::Linear, -3, 2), {"7", "4", "", "y", "x"}},
        {1, series(SeriesType::Linear, 0.5), {"1.5", "2", "2.5", "3", "x"}},
        {3, series(SeriesType::Growth, 2, 20), {"6", "12", "", "y", "x"}},
        {100, series(SeriesType::Growth, 0.5, 20), {"50", "25", "", "y", "x"}},
        {1e300, series(SeriesType::Growth, 1e10), {"", "y", "y", "y", "x"}},
        {1, series(SeriesType::Date, 1), {"", "y", "y", "y", "x"}},
    };
    for (const Case& c : cases) {
        put("A1", CellValue::number(c.seed));
        // Refilled on each pass so every case starts from the same cells.
        for (const char* cell : {"A2", "A3", "A4", "A5"})
            enter(cell, "y");
        enter("A6", "x");
        select("A1", "A5");
        ASSERT_TRUE(seriesCommand(*book, c.settings));
        EXPECT_EQ(columnA(2, 6), c.expected) << c.seed << " step " << c.settings.step;
    }
}

TEST_F(Fill, DateSeriesStepByDaysWeekdaysMonthsAndYears) {
    struct Case {
        double seed;
        double step;
        DateUnit unit;
        std::vector<double> expected;
    };
    const Case cases[] = {
        // 18 December 2026 is a Friday.
        {date(2026, 12, 18), 1, DateUnit::Weekday, {date(2026, 12, 21), date(2026, 12, 22)}},
        // Thursday by two: Saturday moves on to Monday.
        {date(2026, 12, 17), 2, DateUnit::Weekday, {date(2026, 12, 21), date(2026, 12, 23)}},
        // Monday back by one: Sunday moves back to Friday; then Thursday.
        {date(2026, 12, 21), -1, DateUnit::Weekday, {date(2026, 12, 18), date(2026, 12, 17)}},
        // Monday back by two: Saturday moves back to Friday.
        {date(2026, 12, 21), -2, DateUnit::Weekday, {date(2026, 12, 18), date(2026, 12, 16)}},
        {date(2026, 11, 15, 6), 3, DateUnit::Month, {date(2027, 2, 15, 6), date(2027, 5, 15, 6)}},
        {date(2026, 1, 31), 1, DateUnit::Month, {date(2026, 3, 3), date(2026, 4, 3)}},
        {date(2026, 2, 15), -1.7, DateUnit::Month, {date(2026, 1, 15), date(2025, 12, 15)}},
        {date(2024, 2, 29), 1, DateUnit::Year, {date(2025, 3, 1), date(2026, 3, 1)}},
        {date(2026, 12, 30), 2.5, DateUnit::Day, {date(2027, 1, 1) + 0.5, date(2027, 1, 4)}},
    };
    // Only A2 and A3 are checked. Month steps keep the time of day. A day past a shorter month's
    // end rolls into the next month, and later steps count from that result. A month step of -1.7
    // moves one month, and a day step of 2.5 keeps its half day.
    for (const Case& c : cases) {
        put("A1", CellValue::dateTime(c.seed));
        select("A1", "A3");
        ASSERT_TRUE(seriesCommand(*book, series(SeriesType::Date, c.step, {}, c.unit)));
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const CellValue value = valueOf(i == 0 ? "A2" : "A3");
            EXPECT_EQ(value.kind, ValueKind::DateTime);
            EXPECT_NEAR(value.asDouble(), c.expected[i], 1e-9) << c.seed << " case row " << i + 2;
        }
    }
}

TEST_F(Fill, DateSeriesStopsAtTheStopDateAndAtTheEndOfTheCalendar) {
    put("A1", CellValue::dateTime(date(2026, 12, 21)));
    select("A1", "A4");
    ASSERT_TRUE(
        seriesCommand(*book, series(SeriesType::Date, -1, date(2026, 12, 18), DateUnit::Weekday)));
    // The stop is reached exactly, so A2 takes it and A3 stays empty.
    EXPECT_NEAR(valueOf("A2").asDouble(), date(2026, 12, 18), 1e-9);
    EXPECT_EQ(valueOf("A3").kind, ValueKind::Empty);
    put("A1", CellValue::dateTime(date(9999, 11, 1)));
    ASSERT_TRUE(seriesCommand(*book, series(SeriesType::Date, 1, {}, DateUnit::Month)));
    // From November of the calendar's last year a month step reaches December; the next would pass
    // the calendar's end, so A3 stays empty.
    EXPECT_NEAR(valueOf("A2").asDouble(), date(9999, 12, 1), 1e-9);
    EXPECT_EQ(valueOf("A3").kind, ValueKind::Empty);
}

TEST_F(Fill, TextSeedsContinueTheirListsAndOtherValuesAreCopied) {
    enter("A1", "jan");
    enter("B1", "Dec");
    enter("C1", "Fri");
    enter("D1", "plain");
    enter("E1", "7");
    enter("F1", "=E1*2");
    select("A1", "F3");
    ASSERT_TRUE(fillCommand(*book, SeriesDirection::Down));
    // List items are matched without regard to case and continue in the list's own spelling, and
    // Dec wraps to Jan; the text plain and the number 7 are copied, and the formula moves its
    // reference to =E3*2.
    EXPECT_EQ(computed("A2") + " " + computed("A3"), "Feb Mar");
    EXPECT_EQ(computed("B2") + " " + computed("B3"), "Jan Feb");
    EXPECT_EQ(computed("C2") + " " + computed("C3"), "Sat Sun");
    EXPECT_EQ(computed("D3"), "plain");
    EXPECT_EQ(computed("E3"), "7");
    EXPECT_EQ(shown("F3"), "=E3*2");
    EXPECT_EQ(computed("F3"), "14");
    EXPECT_EQ(history().undoLabel(), u"Undo Fill Down");
    ASSERT_TRUE(history().undo(*book));
    // Undo empties both the list cells and the copied formula.
    EXPECT_EQ(computed("A2") + computed("F3"), "");
}

TEST_F(Fill, FillRightCopiesTheFirstColumnWithItsStyle) {
    enter("A1", "IV");
    enter("A2", "=A1");
    sheet().setCellStyle(0, 1, 2);
    select("A1", "C2");
    ASSERT_TRUE(fillCommand(*book, SeriesDirection::Right));
    // IV continues as a list item, V then VI, while A2's formula and its style 2 are copied along
    // the row.
    EXPECT_EQ(computed("B1") + " " + computed("C1"), "V VI");
    EXPECT_EQ(shown("C2"), "=C1");
    EXPECT_EQ(styleOf("C2"), 2);
    EXPECT_EQ(history().undoLabel(), u"Undo Fill Right");
}

TEST_F(Fill, AutoFillContinuesCopiesOrStepsByTheHour) {
    enter("A1", "2");
    enter("A2", "5");
    // From 2 and 5 the step is 3, so A3 and A4 take 8 and 11.
    ASSERT_TRUE(autoFill(*book, range("A1", "A2"), range("A1", "A4")));
    EXPECT_EQ(columnA(1, 4), (std::vector<std::string>{"2", "5", "8", "11"}));
    EXPECT_EQ(history().undoLabel(), u"Undo Fill Series");
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(columnA(1, 4), (std::vector<std::string>{"2", "5", "", ""}));
    ASSERT_TRUE(history().redo(*book));
    EXPECT_EQ(columnA(1, 4), (std::vector<std::string>{"2", "5", "8", "11"}));
    enter("B1", "2");
    ASSERT_TRUE(autoFill(*book, range("B1", "B1"), range("B1", "D1")));
    // A single number is copied, not stepped.
    EXPECT_EQ(computed("D1"), "2");
    put("C3", CellValue::dateTime(0.25));
    ASSERT_TRUE(autoFill(*book, range("C3", "C3"), range("C3", "C5")));
    // A single time of 0.25 days, six hours, steps by one hour: 7/24 then 8/24.
    EXPECT_NEAR(valueOf("C4").asDouble(), 7.0 / 24, 1e-12);
    EXPECT_NEAR(valueOf("C5").asDouble(), 8.0 / 24, 1e-12);
    // Refused: a target that does not contain the source, and one that grows in both directions.
    EXPECT_FALSE(autoFill(*book, range("A1", "A2"), range("A2", "A5")));
    EXPECT_FALSE(autoFill(*book, range("A1", "A2"), range("A1", "B4")));
}

TEST_F(Fill, MergedCellsAreRefused) {
    ASSERT_TRUE(sheet().addMerged(range("A2", "B2")));
    select("A1", "B3");
    EXPECT_FALSE(fillCommand(*book, SeriesDirection::Down));
    EXPECT_EQ(model::currentError(), model::ErrorCode::CannotFillMerged);
    model::clearError();
    EXPECT_FALSE(seriesCommand(*book, series(SeriesType::Linear, 1)));
    EXPECT_EQ(model::currentError(), model::ErrorCode::CannotFillMerged);
    // Neither command recorded a step into the history SetUp left empty.
    EXPECT_EQ(history().stepCount(), 0);
}

TEST_F(Fill, UserListsAreImportedAndDeleted) {
    enter("A1", "north");
    enter("A2", "5");
    enter("A3", "south");
    ASSERT_TRUE(importCustomList(sheet(), range("A1", "A3")));
    const int index = static_cast<int>(customLists().size()) - 1;
    // The number in A2 is left out and each item is followed by a comma.
    EXPECT_EQ(customLists().back(), u"north,south,");
    // Found without regard to case; the item counts from 0.
    const std::optional<ListItem> item = findListItem(u"SOUTH");
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->list, index);
    EXPECT_EQ(item->item, 1);
    EXPECT_FALSE(importCustomList(sheet(), range("A2", "A2")));
    // List 0 is refused while the imported one can be deleted.
    EXPECT_FALSE(deleteCustomList(0));
    EXPECT_TRUE(deleteCustomList(index));
    EXPECT_FALSE(findListItem(u"south").has_value());
}

TEST_F(Fill, ImportedListsStayBelowTheirLimit) {
    const std::string longText(1000, 'w');
    for (const char* cell : {"A1", "A2", "A3", "A4"})
        enter(cell, longText.c_str());
    ASSERT_TRUE(importCustomList(sheet(), range("A1", "A4")));
    // Two items of 1000 plus a comma each make 2002; a third would push the list past its limit,
    // so it is left out.
    EXPECT_EQ(customLists().back().size(), 2002u);
}

TEST_F(Fill, SeriesDialogOpensOnTheActiveCellAndReadsItsFields) {
    SeriesSettings settings;
    settings.type = SeriesType::Date;
    settings.hasStop = true;
    settings.stop = 9;
    enter("A1", "4");
    select("A1", "C1");
    // The selection runs across, so the direction is Right; a number in the active cell gives
    // Linear with no time unit, and the call clears settings.hasStop.
    SeriesFields fields = seriesFields(*book, settings);
    EXPECT_EQ(fields.direction, SeriesDirection::Right);
    EXPECT_EQ(fields.type, SeriesType::Linear);
    EXPECT_FALSE(settings.hasStop);
    EXPECT_EQ(fields.step, u"1");
    EXPECT_FALSE(fields.unitEnabled);
    enter("A1", "March");
    EXPECT_EQ(seriesFields(*book, settings).type, SeriesType::AutoFill);
    put("A1", CellValue::dateTime(date(2026, 1, 1)));
    EXPECT_EQ(seriesFields(*book, settings).type, SeriesType::Date);

    fields.step = u"2.5";
    fields.stop = u"x";
    // An unreadable stop, x, turns hasStop off while the readable step is taken.
    acceptSeriesFields(fields, settings);
    EXPECT_EQ(settings.step, 2.5);
    EXPECT_FALSE(settings.hasStop);
    fields.step = u"abc";
    fields.stop = u"12";
    // An unreadable step keeps the previous 2.5 while the readable stop is taken.
    acceptSeriesFields(fields, settings);
    EXPECT_EQ(settings.step, 2.5);
    ASSERT_TRUE(settings.hasStop);
    EXPECT_EQ(settings.stop, 12);
}

} // namespace
} // namespace vexa::editing
