// The Quick Entry and Insert Function dialogs of the edit bar.

#include "formula/function_picker.h"
#include "model/model.h"
#include "shell/insert_function_dialog.h"
#include "shell/quick_entry_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vexa::shell {
namespace {

// Runs the answer on the modal dialog once it shows.
void whenModalShows(std::function<void(QDialog&)> answer) {
    // Polls from a parentless timer because the dialog is shown by a blocking modal call. The
    // timer keeps firing inside that modal event loop every 5 ms until some QDialog is the active
    // modal widget. If none ever shows, it keeps polling.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Stopping before the answer runs keeps a later timeout from answering the same dialog
            // a second time. deleteLater frees the timer only after its own timeout handler has
            // returned.
            timer->stop();
            timer->deleteLater();
            answer(*modal);
        }
    });
    timer->start();
}

class EntryDialogsTest : public ::testing::Test {
protected:
    // The picker memory is shared state, so each test starts and ends with it empty. The
    // remembered-category and recent-list checks below depend on that clean start.
    void SetUp() override { formula::functionPickerMemory() = {}; }
    void TearDown() override { formula::functionPickerMemory() = {}; }
};

TEST_F(EntryDialogsTest, QuickEntryOpensOnTheFirstTextAndOkAnswersIt) {
    model::Workbook& book = model::createWorkbook(1);
    model::Sheet& sheet = book.sheet(0);
    // Column 1 gets the numbers 3, 2 and 1 in rows 0 to 2, giving the three texts the dialog is
    // expected to list.
    for (int row : {0, 1, 2})
        sheet.writeCell(1, row, {model::CellValue::number(3 - row), model::kNoStyle});
    std::string title;
    std::string selected;
    whenModalShows([&](QDialog& dialog) {
        title = dialog.windowTitle().toStdString();
        const auto* list = dialog.findChild<QListWidget*>(QStringLiteral("texts"));
        selected =
            list->currentItem()->text().toStdString() + " of " + std::to_string(list->count());
        dialog.accept();
    });
    // Blocks in the dialog until the answer accepts it. Accepting while "1" is the current item
    // returns that text.
    const std::optional<std::u16string> chosen = chooseQuickEntry(nullptr, sheet, 1);
    model::destroyCurrentWorkbook();
    EXPECT_EQ(title, "Quick Entry");
    EXPECT_EQ(selected, "1 of 3");
    EXPECT_EQ(chosen, u"1");
}

TEST_F(EntryDialogsTest, InsertFunctionSwitchesCategoryAndOkRemembersTheChoice) {
    std::string firstOfLogical;
    std::string description;
    std::string topic;
    whenModalShows([&](QDialog& dialog) {
        auto* categories = dialog.findChild<QComboBox*>(QStringLiteral("category"));
        auto* functions = dialog.findChild<QListWidget*>(QStringLiteral("function"));
        // Index 6 is the Logical category, as the remembered category checked below confirms.
        // Changing it refills the function list, whose first entry must be AND.
        categories->setCurrentIndex(6);
        firstOfLogical = functions->item(0)->text().toStdString();
        // Row 2 of the Logical list is IF, which OK returns and records as the only recent choice.
        functions->setCurrentRow(2);
        topic = std::string(static_cast<InsertFunctionDialog&>(dialog).helpTopic());
        description =
            dialog.findChild<QLabel*>(QStringLiteral("description"))->text().toStdString();
        dialog.accept();
    });
    const std::optional<formula::FunctionChoice> chosen = chooseFunction(nullptr);
    ASSERT_TRUE(chosen.has_value());
    const int ifIndex = static_cast<int>(formula::FunctionId::If);
    EXPECT_EQ(chosen->index, ifIndex);
    EXPECT_EQ(firstOfLogical, formula::pickerText(formula::functionEntry(
                                  static_cast<int>(formula::FunctionId::And))));
    EXPECT_EQ(description, formula::functionEntry(ifIndex).description);
    EXPECT_EQ(topic, "fn_logical");
    EXPECT_EQ(formula::functionPickerMemory().lastCategory, formula::FunctionCategory::Logical);
    EXPECT_EQ(formula::functionPickerMemory().recent, std::vector<int>{ifIndex});

    int openingRow = -1;
    whenModalShows([&](QDialog& dialog) {
        openingRow = dialog.findChild<QComboBox*>(QStringLiteral("category"))->currentIndex();
        // The reopened dialog starts on the remembered category row. Rejecting returns no choice
        // and leaves the recent list as it was.
        dialog.reject();
    });
    EXPECT_EQ(chooseFunction(nullptr), std::nullopt);
    EXPECT_EQ(openingRow, 6);
    EXPECT_EQ(formula::functionPickerMemory().recent, std::vector<int>{ifIndex});
}

} // namespace
} // namespace vexa::shell
