#pragma once
// A workbook with a few sheets and a defined name, and helpers to compile and print formulas.

#include "formula/function_table.h"
#include "formula/parser.h"
#include "formula/printer.h"
#include "formula/reference.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::formula {

using test::u16;
using test::u8;

class FormulaTest : public ::testing::Test {
protected:
    void SetUp() override {
        model::clearError();
        display::install(display::LocaleSettings{});
        installModelHooks();
        book = &model::createWorkbook(3);
        book->addSheet(u"My data");
        book->addSheet(u"2005");
        const std::uint8_t one[] = {1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0};
        book->setName(u"Interest", model::formulaPool().addCode(one));
    }
    void TearDown() override {
        display::setLocaleSettings(display::LocaleSettings{});
        model::destroyCurrentWorkbook();
        model::clearError();
    }

    CompileResult compileAt(std::string_view text, int column = 0, int row = 0) {
        CompileOptions options = optionsFor(column, row);
        return compile(u16(text), *book, options);
    }

    CompileOptions optionsFor(int column, int row) const {
        CompileOptions options = base;
        options.origin = FormulaOrigin{row, column, 0};
        return options;
    }

    // The canonical text of a formula compiled and printed at the same cell.
    std::string roundTrip(std::string_view text, int column = 0, int row = 0) {
        const CompileResult result = compileAt(text, column, row);
        if (!result.ok()) {
            const int code = static_cast<int>(model::currentError());
            model::clearError();
            return "error " + std::to_string(code);
        }
        const auto printed = printFormula(result.code, optionsFor(column, row).origin, *book);
        releaseCodeContents(result.code);
        return printed ? u8(*printed) : "print error";
    }

    // The error code a text compiles to (0 when it compiles).
    int errorOf(std::string_view text, bool taskMode = false) {
        model::clearError();
        CompileOptions options =
            taskMode ? taskOptions(FormulaOrigin{}, nullptr) : optionsFor(0, 0);
        const CompileResult result = compile(u16(text), *book, options);
        releaseCodeContents(result.code);
        const int code = static_cast<int>(model::currentError());
        model::clearError();
        return code;
    }

    // Comma decimals and semicolon lists, as in much of Europe.
    static void useCommaLocale() {
        display::LocaleSettings comma;
        comma.decimalSeparator = u',';
        comma.listSeparator = u';';
        comma.thousandsSeparator.assign(1, u'.');
        display::setLocaleSettings(comma);
    }

    model::Workbook* book = nullptr;
    CompileOptions base;
};

} // namespace vexa::formula
