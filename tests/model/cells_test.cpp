#include "model/model.h"
#include <gtest/gtest.h>
TEST(Smoke, Builds) { vexa::model::Workbook book(1); EXPECT_EQ(book.sheetCount(), 1); }
