// Arbitrary text compiled and run as task code, with a step limit so that endless loops end:
// every input must end with a run, a compile error or a stop, never a crash or a hang. What
// the compiler emits must pass the code verifier.

#include "engine/engine.h"
#include "formula/code_verifier.h"
#include "formula/parser.h"
#include "tasks/task_list.h"
#include "tasks/task_runner.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vexa;

// Another task to call, and the input itself as the task "Fuzz", which may call itself.
model::Workbook& fixtureWorkbook(std::u16string_view code) {
    static const bool started = [] {
        engine::start(display::LocaleSettings{});
        return true;
    }();
    (void)started;
    model::Workbook& book = model::createWorkbook(2);
    tasks::addDefaultTasks(book);
    book.tasks()[0].code = u"a=1 for i=1 to 3 a=a*2 end";
    model::Task fuzz;
    fuzz.name = u"Fuzz";
    fuzz.code = std::u16string(code);
    book.tasks().push_back(std::move(fuzz));
    return book;
}

class Variables final : public formula::TaskScope {
public:
    explicit Variables(const model::Workbook& book) : book_(book) {}
    int findVariable(std::u16string_view name) const override {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (model::equalsIgnoringCase(names_[i], name))
                return static_cast<int>(i);
        return -1;
    }
    int findTask(std::u16string_view name) const override { return tasks::findTask(book_, name); }
    int addVariable(std::u16string_view name) override {
        names_.emplace_back(name);
        return static_cast<int>(names_.size() - 1);
    }

private:
    const model::Workbook& book_;
    std::vector<std::u16string> names_;
};

void checkCompiledCode(model::Workbook& book, std::u16string_view code) {
    Variables scope(book);
    const formula::CompileResult result =
        formula::compileTask(code, book, model::FormulaOrigin{}, scope);
    if (result.ok() && !formula::verifyCode(result.code, formula::CodeKind::Task))
        std::abort();
    formula::releaseCodeContents(result.code);
    model::clearError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string code =
        model::utf16FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    model::Workbook& book = fixtureWorkbook(code);
    model::clearError();
    checkCompiledCode(book, code);
    {
        platform::HeadlessHost host;
        tasks::RunLimits limits;
        limits.maxSteps = 20000;
        tasks::TaskSession session(book, host, limits);
        session.runTask(tasks::findTask(book, u"Fuzz"));
    }
    model::destroyCurrentWorkbook();
    model::clearError();
    return 0;
}
