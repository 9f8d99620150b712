#pragma once
// Task functions called from formulas compiled in task mode (where every function may be
// called), on a new workbook, with the headless host answering.

#include "engine/engine.h"
#include "engine/eval_session.h"
#include "formula/cell_entry.h"
#include "formula/evaluator.h"
#include "formula/parser.h"
#include "platform/platform.h"
#include "support/text.h"
#include "task_functions/task_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::task_functions {

using test::u16;
using test::u8;

class TaskFunctionTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::start(display::LocaleSettings{});
        model::clearError();
        book = &model::createWorkbook(1);
        platform::setHost(&host);
    }
    void TearDown() override {
        platform::setHost(nullptr);
        closeTaskTextFile();
        model::destroyCurrentWorkbook();
        model::clearError();
    }

    // Evaluates a formula in task mode at A1 of the active sheet: its result as `vexa eval
    // --raw` prints it, or "compile error".
    std::string run(std::string_view text) {
        const formula::CompileOptions options = formula::taskOptions(
            formula::FormulaOrigin{0, 0, book->activeSheet()->index()}, nullptr);
        const formula::CompileResult compiled = formula::compile(u16(text), *book, options);
        if (!compiled.ok())
            return "compile error";
        std::optional<model::CellValue> value =
            formula::evaluator().evaluate(*book, compiled.code, options.origin, true);
        formula::releaseCodeContents(compiled.code);
        if (!value)
            return "run failed";
        const std::string raw = engine::rawValueText(*value);
        model::releaseValue(*value, nullptr);
        return raw;
    }

    // Types text into a cell of the active sheet ("B2").
    void type(std::string_view cell, std::string_view text) {
        const std::optional<formula::CellPosition> at = formula::parseCellName(u16(cell));
        ASSERT_TRUE(at);
        ASSERT_TRUE(
            formula::enterCell(*book, book->activeSheet()->index(), at->column, at->row, u16(text))
                .ok);
    }

    // A cell's value of the active sheet as `--raw` prints it.
    std::string cell(std::string_view name) {
        const std::optional<formula::CellPosition> at = formula::parseCellName(u16(name));
        model::CellValue value;
        book->activeSheet()->valueAt(at->column, at->row, value);
        return engine::rawValueText(value);
    }

    model::Workbook* book = nullptr;
    platform::HeadlessHost host;
};

} // namespace vexa::task_functions
