// The Chart dialog driven as a user drives it: the type box, the options, Copy with its zoom,
// taps on the drawing and the save cell. With VEXA_DIALOG_SHOTS naming a folder, the dialogs
// are saved there as chart-NAME.png.
#include "dialog_driving.h"
#include "shell/chart_dialogs.h"

#include "display/display.h"
#include "engine/commands.h"
#include "formula/cell_entry.h"
#include "formula/recalc.h"
#include "model/model.h"
#include "shell/command_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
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

// child records a non-fatal failure when no push button has that object name.
void click(QWidget& parent, const char* name) {
    QTest::mouseClick(child<QPushButton>(parent, name), Qt::LeftButton);
}

// Sales of two products over three months, with a header row and column.
class ChartDialogs : public testing::Test {
protected:
    // The chart options are shared by the whole program, so they are reset before each test; the
    // block is then entered, recalculated once and selected, and that selection is the range the
    // dialog charts.
    void SetUp() override {
        model::clearError();
        book = &model::createWorkbook(2);
        charts::currentOptions() = charts::ChartOptions();
        // Each entry is column, row, typed text: row 0 holds the months in B1:D1, column 0 the
        // products in A2:A3, and B2:D3 the numbers.
        for (const auto& [column, row, typed] :
             {Cell{1, 0, u"Jan"}, Cell{2, 0, u"Feb"}, Cell{3, 0, u"Mar"}, Cell{0, 1, u"Apples"},
              Cell{1, 1, u"3"}, Cell{2, 1, u"5"}, Cell{3, 1, u"4"}, Cell{0, 2, u"Pears"},
              Cell{1, 2, u"2"}, Cell{2, 2, u"6"}, Cell{3, 2, u"1"}})
            ASSERT_TRUE(formula::enterCell(*book, 0, column, row, typed).ok);
        formula::recalculate(*book);
        book->activeSheet()->view().selection = kBlock;
    }
    void TearDown() override {
        charts::currentOptions() = charts::ChartOptions();
        model::destroyCurrentWorkbook();
        model::clearError();
    }

    struct Cell {
        int column;
        int row;
        std::u16string_view typed;
    };
    // RangeRef takes first row, first column, last row, last column, so {0, 0, 2, 3} covers rows 1
    // to 3 and columns A to D.
    static constexpr model::RangeRef kBlock{0, 0, 2, 3}; // A1:D3

    // Opens the dialog as a window, for the test to drive it.
    void open() {
        // Shown modeless, so the test keeps control and drives the dialog in turn; the chart area
        // is found by its object name.
        dialog = std::make_unique<ChartDialog>(*book);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        area = child<ChartArea>(*dialog, "chartArea");
    }
    QImage drawn() { return area->grab().toImage(); }
    std::u16string cellText(int sheet, int column, int row) {
        model::CellValue value;
        // An empty cell is expected to give an empty string, as the refusal tests check for F1.
        book->sheet(sheet).valueAt(column, row, value);
        return display::valueToText(value);
    }
    // Chooses the save cell and a title in the options.
    void chooseSaveCell(const QString& cell, const QString& title) {
        // The answer is queued before the Options button is clicked, because the options dialog is
        // modal and the click does not return until it closes.
        answerNextDialog([cell, title](QDialog& options) {
            child<QCheckBox>(options, "saveTicked")->setChecked(true);
            fill(options, "saveCell", cell);
            fill(options, "title", title);
            press(options, QDialogButtonBox::Ok);
        });
        click(*dialog, "options");
    }

    model::Workbook* book = nullptr;
    std::unique_ptr<ChartDialog> dialog;
    ChartArea* area = nullptr;
};

TEST_F(ChartDialogs, TheTypeBoxRedrawsTheChartAndSetsTheApplicationsType) {
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Chart"));
    auto* type = child<QComboBox>(*dialog, "type");
    // Seven types, with Bar shown first, as the reset options give.
    ASSERT_EQ(type->count(), 7);
    EXPECT_EQ(type->currentText(), QStringLiteral("Bar"));
    saveShot(*dialog, "chart-dialog");
    const QImage bars = drawn();
    // The choice reaches the shared options at once, without OK, and the redraw keeps the size but
    // changes the picture.
    type->setCurrentIndex(type->findText(QStringLiteral("Pie")));
    EXPECT_EQ(charts::currentOptions().type, charts::ChartType::Pie);
    const QImage pie = drawn();
    EXPECT_EQ(pie.size(), bars.size());
    EXPECT_NE(pie, bars);
}

TEST_F(ChartDialogs, ATapOnAPointShowsItsLabel) {
    open();
    // The first draw fills the drawing's hit areas, which the tap below reads.
    drawn();
    const charts::ChartDrawing& drawing = area->drawing();
    ASSERT_TRUE(drawing.plotted);
    // hits is read as category, then series: February's Apples bar, value 5.
    const platform::Point bar = drawing.hits.at(1).at(0).inside(); // Feb, Apples
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(bar.x, bar.y));
    // The percentage is the bar's share of its month: February holds 5 Apples and 6 Pears, and 5 /
    // 11 gives 45.45%.
    EXPECT_EQ(area->shownLabel(), QStringLiteral("Apples: 5.00 (45.45%)"));
    const QImage labelled = drawn();
    // A tap in the bottom-left corner, away from every point, clears the label, and the picture
    // then differs from the labelled one.
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(1, area->height() - 1));
    EXPECT_FALSE(area->shownLabel().has_value());
    EXPECT_NE(drawn(), labelled);
}

TEST_F(ChartDialogs, CopyRefusesAZoomOutOfRangeAndPutsTheZoomedPictureOnTheClipboard) {
    open();
    QGuiApplication::clipboard()->clear();
    answerNextDialog([](QDialog& zoom) {
        saveShot(zoom, "chart-zoom");
        EXPECT_EQ(zoom.windowTitle(), QStringLiteral("Zoom Chart Picture"));
        EXPECT_EQ(child<QLineEdit>(zoom, "percent")->text(), QStringLiteral("100"));
        // Refused: one below 25, one above 200 and a word; each must show the range message and
        // leave the dialog open.
        for (const char* refused : {"24", "201", "half"}) {
            fill(zoom, "percent", QString::fromLatin1(refused));
            EXPECT_EQ(pressRefusedOk(zoom), "Tovi: The number must be between 25 and 200.")
                << refused;
        }
        fill(zoom, "percent", QStringLiteral("50"));
        press(zoom, QDialogButtonBox::Ok);
    });
    click(*dialog, "copy");
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), area->size() / 2);
    EXPECT_EQ(copied.dotsPerMeterX(), 3780);
}

TEST_F(ChartDialogs, OptionsOkChangesTheApplicationsOptionsAndCancelKeepsThem) {
    open();
    const QImage before = drawn();
    answerNextDialog([](QDialog& options) {
        saveShot(options, "chart-options");
        EXPECT_EQ(options.windowTitle(), QStringLiteral("Chart Options"));
        // Series in rows is the default, and the title takes at most 50 characters.
        EXPECT_TRUE(child<QRadioButton>(options, "seriesInRows")->isChecked());
        EXPECT_EQ(child<QLineEdit>(options, "title")->maxLength(), 50);
        fill(options, "title", QStringLiteral("Fruit"));
        fill(options, "yTitle", QStringLiteral("Boxes"));
        child<QRadioButton>(options, "seriesInColumns")->setChecked(true);
        child<QCheckBox>(options, "legend")->setChecked(true);
        child<QCheckBox>(options, "yGrid")->setChecked(false);
        press(options, QDialogButtonBox::Ok);
    });
    click(*dialog, "options");
    const charts::ChartOptions& options = charts::currentOptions();
    // The text has the five changes made above, quoted and comma-separated, and nothing for the
    // options left alone.
    EXPECT_EQ(charts::optionsText(options),
              u"\"Title:Fruit\",\"YTitle:Boxes\",\"Series:Columns\",\"Legend\",\"Ygrid:No\"");
    EXPECT_NE(drawn(), before);

    // Cancel after typing another title must leave the title that OK stored.
    answerNextDialog([](QDialog& dialog) {
        fill(dialog, "title", QStringLiteral("Other"));
        dialog.reject();
    });
    click(*dialog, "options");
    EXPECT_EQ(options.title, u"Fruit");
}

TEST_F(ChartDialogs, ASaveCellThatIsNoCellIsRefusedKeepingWhatWasTyped) {
    open();
    answerNextDialog([](QDialog& options) {
        child<QCheckBox>(options, "saveTicked")->setChecked(true);
        // Refused: a bare name, a range, a sheet that does not exist and an empty field; each
        // keeps the typed text in the box.
        for (const char* refused : {"total", "A1:B2", "Nowhere!B2", ""}) {
            fill(options, "saveCell", QString::fromLatin1(refused));
            EXPECT_EQ(pressRefusedOk(options), "Tovi: Reference expected") << refused;
            EXPECT_EQ(child<QLineEdit>(options, "saveCell")->text(), QString::fromLatin1(refused));
        }
        options.reject();
    });
    click(*dialog, "options");
    dialog->reject();
    // Column 5, row 0 is F1, still empty because the options were cancelled.
    EXPECT_EQ(cellText(0, 5, 0), u"");
}

TEST_F(ChartDialogs, ClosingSavesTheChartsCellTaskIntoTheChosenCell) {
    open();
    chooseSaveCell(QStringLiteral("Sheet2!B2"), QStringLiteral("Fruit"));
    dialog->reject();
    // Sheet2!B2 is sheet 1, column 1, row 1. Closing stores the title, then the icon and a task
    // that selects the charted block and charts it with the options text.
    EXPECT_EQ(cellText(1, 1, 1), u"Fruit#Icon:5#Task:Sel(Sheet1!A1:D3)\r\nChart(\"Title:Fruit\")");
    EXPECT_TRUE(book->modified());
}

TEST_F(ChartDialogs, ATaskTooLongForTheCellIsRefusedAndNothingStored) {
    // F1 already has 200 characters; the task with the 32-character title below adds more than 55
    // and passes the 255 limit.
    const std::u16string visible(200, u'v');
    ASSERT_TRUE(formula::enterCell(*book, 0, 5, 0, visible).ok);
    open();
    chooseSaveCell(QStringLiteral("F1"), QStringLiteral("The sales of the northern region"));
    std::string message;
    // Queued before closing, because the refusal comes when the dialog closes and tries to store
    // the task.
    readNextMessage(message);
    dialog->reject();
    EXPECT_EQ(message, "Tovi: Task is too long (max. length of cell task + cell text is 255 "
                       "characters).");
    EXPECT_EQ(cellText(0, 5, 0), visible);
}

// The toolbar's Chart command opens the dialog; its Close button closes it.
TEST_F(ChartDialogs, TheChartCommandOpensTheDialog) {
    answerNextDialog([](QDialog& chart) {
        EXPECT_EQ(chart.windowTitle(), QStringLiteral("Chart"));
        QTest::mouseClick(chart.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close),
                          Qt::LeftButton);
    });
    // True means the command has a dialog here and it was run until its Close button ended it.
    EXPECT_TRUE(showCommandDialog(nullptr, *book, static_cast<int>(engine::Command::Chart)));
}

} // namespace
} // namespace vexa::shell
