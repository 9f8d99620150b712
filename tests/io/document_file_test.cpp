// Saving and exporting whole files through a replacement file: what the writer left in the
// stream's buffer reaches the file, and an export leaves the workbook bound to its own file.

#include "io/document_file.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::io {
namespace {

class DocumentFileTest : public ::testing::Test {
protected:
    void SetUp() override { model::clearError(); }
    void TearDown() override { lock_.release(); }

    test::ScratchFolder folder_;
    platform::DocumentLock lock_;
};

const auto kWriteHello = [](ByteStream& out) {
    out.write("hello", 5);
    return true;
};

TEST_F(DocumentFileTest, WhatAWriterLeavesBufferedReachesTheFile) {
    model::Workbook book(1);
    const std::string saved = folder_.pathOf("saved.bin");
    ASSERT_TRUE(saveDocument(book, saved, lock_, kWriteHello));
    EXPECT_EQ(test::fileText(saved), "hello");
    EXPECT_EQ(book.path(), model::utf16FromUtf8(saved));

    const std::string exported = folder_.pathOf("exported.bin");
    ASSERT_TRUE(exportDocument(exported, kWriteHello));
    EXPECT_EQ(test::fileText(exported), "hello");
    EXPECT_EQ(book.path(), model::utf16FromUtf8(saved)) << "an export binds nothing";
    EXPECT_EQ(lock_.path(), saved);
}

TEST_F(DocumentFileTest, AFailedExportLeavesThePreviousFile) {
    const std::string path = folder_.pathOf("kept.csv");
    test::putFile(path, "previous");
    EXPECT_FALSE(exportDocument(path, [](ByteStream& out) {
        out.write("partial", 7);
        return false;
    }));
    EXPECT_EQ(test::fileText(path), "previous");
    EXPECT_EQ(folder_.fileCount(), 1u);
}

} // namespace
} // namespace vexa::io
