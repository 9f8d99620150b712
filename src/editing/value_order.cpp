#include "value_order.h"

#include "functions/compare.h"

namespace vexa::editing {
namespace {

// Where a cell goes regardless of direction: values first, then empty cells, then missing.
int placeOf(const model::CellValue* value) {
    if (!value)
        return 2;
    return value->kind == model::ValueKind::Empty ? 1 : 0;
}

} // namespace

int compareForOrder(const model::CellValue* a, const model::CellValue* b, bool ascending,
                    bool caseSensitive) {
    const int placeA = placeOf(a);
    const int placeB = placeOf(b);
    if (placeA != placeB || placeA != 0)
        return placeA - placeB;
    const int order = functions::compareValues(*a, *b, {.caseSensitive = caseSensitive});
    return ascending ? order : -order;
}

} // namespace vexa::editing
