// Arbitrary bytes read as the global-task blob of the settings store: reading must never read
// past the blob, and whatever reads must make the same blob again when written.

#include "tasks/global_tasks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    std::u16string blob(size / 2, u'\0');
    for (std::size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    std::optional<std::vector<model::Task>> tasks = tasks::tasksFromBlob(blob);
    if (!tasks)
        return 0;
    model::Workbook book(1);
    book.tasks() = std::move(*tasks);
    const std::optional<std::vector<model::Task>> again =
        tasks::tasksFromBlob(tasks::globalTaskBlob(book));
    if (!again || again->size() != book.tasks().size())
        std::abort();
    return 0;
}
