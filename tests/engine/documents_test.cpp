// The one dispatcher of document files: what a type would lose is named and asked about
// before saving, a
// task's save of an Excel file holds the active sheet alone, and a file of a type the program
// only exports does not open.

#include "engine/documents.h"
#include "engine/engine.h"
#include "formula/cell_entry.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::engine {
namespace {

using Lost = std::vector<std::string>;

// Each test starts from a fresh two-sheet workbook. The lock given to saves and opens is released
// before the workbook is destroyed.
class DocumentsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { start(display::LocaleSettings{}); }
    void SetUp() override {
        model::clearError();
        book_ = &model::createWorkbook(2);
    }
    void TearDown() override {
        lock_.release();
        model::destroyCurrentWorkbook();
    }
    void enter(int sheet, int column, int row, std::u16string_view text) {
        ASSERT_TRUE(formula::enterCell(*book_, sheet, column, row, text).ok);
    }

    model::Workbook* book_ = nullptr;
    platform::DocumentLock lock_;
    platform::HeadlessHost host_;
    test::ScratchFolder folder_;
};

TEST_F(DocumentsTest, WhatEachTypeWouldLoseIsNamed) {
    // An empty workbook loses nothing. After that, a formula, a defined name and a task each add
    // one line, in that order.
    EXPECT_EQ(contentLostIn(*book_, model::FileType::Excel97), Lost{});
    enter(0, 0, 0, u"=1+1");
    ASSERT_GE(book_->setName(u"Total", model::kNoHandle), 0);
    model::Task task;
    task.name = u"Greet";
    task.code = u"MsgBox(\"hi\")";
    book_->tasks().push_back(task);
    EXPECT_EQ(contentLostIn(*book_, model::FileType::Excel97),
              (Lost{"formulas are saved as their values", "defined names are left out",
                    "tasks are left out"}));
    // The Excel95 list has no line for defined names, and the native and Pocket Excel types name
    // no loss.
    EXPECT_EQ(contentLostIn(*book_, model::FileType::Excel95),
              (Lost{"formulas are saved as their values", "tasks are left out"}));
    EXPECT_EQ(contentLostIn(*book_, model::FileType::Native), Lost{});
    EXPECT_EQ(contentLostIn(*book_, model::FileType::PocketExcel), Lost{});
}

// Neither Excel writer carries validation rules.
TEST_F(DocumentsTest, ValidationRulesAreNamedAsLostInExcelFiles) {
    // The rule is added on the second sheet, and it is still named as lost for both Excel types.
    book_->sheet(1).validations().add(model::ValidationRule{}, model::RangeRef{0, 0, 3, 0}, 0);
    for (const model::FileType type : {model::FileType::Excel97, model::FileType::Excel95})
        EXPECT_EQ(contentLostIn(*book_, type), (Lost{"validation rules are left out"}));
    EXPECT_EQ(contentLostIn(*book_, model::FileType::Native), Lost{});
}

// The user is asked only when something would be lost, and the answer decides.
TEST_F(DocumentsTest, ASaveThatLosesContentAsksFirst) {
    // Nothing would be lost yet, so the answer is yes without any question reaching the host.
    EXPECT_TRUE(confirmContentLoss(*book_, model::FileType::Excel97, host_));
    EXPECT_TRUE(host_.transcript.empty());
    enter(0, 0, 0, u"=1+1");
    // The host's answers are used in order: "no" refuses the save, "yes" allows it. The native
    // save loses nothing and asks nothing, so only two questions appear.
    host_.answers = {u"no", u"yes"};
    EXPECT_FALSE(confirmContentLoss(*book_, model::FileType::Excel97, host_));
    EXPECT_TRUE(confirmContentLoss(*book_, model::FileType::Excel97, host_));
    EXPECT_TRUE(confirmContentLoss(*book_, model::FileType::Native, host_));
    // Newlines appear in the transcript escaped as a backslash followed by n.
    const std::string question = "An Excel file does not keep everything this workbook holds:\\n"
                                 "- formulas are saved as their values\\n"
                                 "Save it as an Excel file anyway?";
    EXPECT_EQ(host_.transcript, (std::vector<std::string>{"yesno\t" + question + "\tno",
                                                          "yesno\t" + question + "\tyes"}));
}

TEST_F(DocumentsTest, ASaveWithASeparatorHoldsTheActiveSheetAlone) {
    enter(0, 0, 0, u"first");
    enter(1, 0, 0, u"second");
    book_->activateSheet(1);
    const std::string path = folder_.pathOf("sheet.xls");
    const DocumentReport saved =
        saveDocumentFile(*book_, path, {model::FileType::Excel97, u';'}, lock_);
    ASSERT_TRUE(saved.ok) << model::errorText(model::currentError());
    EXPECT_EQ(book_->fileType(), model::FileType::Excel97);
    const DocumentReport opened = openDocumentFile(path, host_, lock_);
    ASSERT_TRUE(opened.ok);
    // Opening replaces the current workbook, so the pointer is fetched again.
    book_ = model::currentWorkbook();
    ASSERT_EQ(book_->sheetCount(), 1);
    EXPECT_EQ(book_->sheet(0).name(), u"Sheet2");
}

// A workbook save leaves nothing unsaved; an export leaves the workbook as modified as it was.
TEST_F(DocumentsTest, OnlyAWorkbookSaveClearsTheModifiedFlag) {
    // Each row names a file, its type and whether the workbook should still be modified after
    // saving.
    const struct {
        const char* name;
        model::FileType type;
        bool modifiedAfter;
    } cases[] = {
        {"book.tvf", model::FileType::Native, false},
        {"book.xls", model::FileType::Excel95, false},
        {"book.pxl", model::FileType::PocketExcel, false},
        {"sheet.csv", model::FileType::Csv, true},
        {"sheet.dbf", model::FileType::Dbf, true},
        {"sheet.xml", model::FileType::Xml, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Entering a cell in each round makes the workbook modified again before the next save.
        enter(0, 0, 0, u"NAME");
        ASSERT_TRUE(book_->modified());
        ASSERT_TRUE(saveDocumentFile(*book_, folder_.pathOf(c.name), {c.type}, lock_).ok);
        EXPECT_EQ(book_->modified(), c.modifiedAfter);
    }
}

TEST_F(DocumentsTest, AnXmlFileDoesNotOpen) {
    const std::string path = folder_.pathOf("data.xml");
    // The program only exports XML, so the file fails to open and the current error is set to
    // FileOpen.
    test::putFile(path, "<QQ></QQ>");
    EXPECT_FALSE(openDocumentFile(path, host_, lock_).ok);
    EXPECT_EQ(model::currentError(), model::ErrorCode::FileOpen);
}

} // namespace
} // namespace vexa::engine
