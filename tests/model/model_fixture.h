#pragma once
// A fresh workbook per test, with the pools emptied and no error pending afterwards.

#include "model/model.h"

#include <gtest/gtest.h>

namespace vexa::model {

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearError();
        book = &createWorkbook(1);
        sheet = &book->sheet(0);
    }
    void TearDown() override {
        failAllocationsFrom(-1);
        destroyCurrentWorkbook();
        clearError();
    }

    static Cell numberCell(double value, std::int16_t style = kNoStyle) {
        return Cell{CellValue::number(value), style};
    }
    static Cell textCell(std::u16string_view text) {
        return Cell{CellValue::text(stringPool().addText(text)), kNoStyle};
    }
    static Cell styledEmpty(std::int16_t style) { return Cell{CellValue::empty(), style}; }

    // A formula cell at (column, row) whose code is the given bytes.
    Cell formulaCell(int column, int row, std::initializer_list<std::uint8_t> code = {0}) {
        const std::int32_t handle = formulaPool().addCode(std::vector<std::uint8_t>(code));
        return Cell{newFormulaValue(handle, FormulaOrigin{row, column, sheet->index()}), kNoStyle};
    }

    Workbook* book = nullptr;
    Sheet* sheet = nullptr;
};

} // namespace vexa::model
