// Arbitrary text typed as a formula or task: compiling must never crash or read out of
// bounds, and whatever compiles must print and compile again.

#include "formula/parser.h"
#include "formula/printer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace vexa;

// A fresh workbook for every input, so that a finding reproduces from its input alone.
model::Workbook& freshWorkbook() {
    formula::installModelHooks();
    model::Workbook& book = model::createWorkbook(3);
    book.addSheet(u"My data");
    const std::uint8_t one[] = {1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0};
    book.setName(u"Interest", model::formulaPool().addCode(one));
    return book;
}

void compileAndPrint(model::Workbook& book, std::u16string_view text, bool taskMode,
                     char16_t decimal, char16_t list) {
    display::LocaleSettings settings;
    settings.decimalSeparator = decimal;
    settings.listSeparator = list;
    display::setLocaleSettings(settings);
    formula::CompileOptions options;
    options.origin = formula::FormulaOrigin{5, 3, 0};
    if (taskMode)
        options = formula::taskOptions(options.origin, nullptr);
    model::clearError();
    const formula::CompileResult result = formula::compile(text, book, options);
    if (result.ok() && !result.code.empty()) {
        const auto printed = formula::printFormula(result.code, options.origin, book);
        model::clearError();
        if (printed && !taskMode) {
            const formula::CompileResult again = formula::compile(*printed, book, options);
            if (!again.ok() && model::currentError() != model::ErrorCode::FormulaTooComplex)
                std::abort(); // the printer wrote text its own compiler refuses
            formula::releaseCodeContents(again.code);
        }
        formula::releaseCodeContents(result.code);
    }
    model::clearError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text =
        model::utf16FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    model::Workbook& book = freshWorkbook();
    compileAndPrint(book, text, false, u'.', u',');
    compileAndPrint(book, text, true, u'.', u',');
    compileAndPrint(book, text, false, u',', u';');
    return 0;
}
