#pragma once
// The hidden data sheet that carries a workbook's tasks through Excel and Pocket Excel files:
// a sheet named "#VexaData#" whose text cells hold, from row 4 on, one task per row (name,
// event, event argument, code in pieces of 250 characters). It is never part of the workbook
// in memory.

#include "model/model.h"

#include <string>
#include <string_view>
#include <vector>

namespace vexa::excel {

inline constexpr std::u16string_view kDataSheetName = u"#VexaData#";

// The event column's text of a task's event ("m." menu item, "tt" tap on cell, "e." new
// value in, "h." tap and hold); empty for a task without event.
std::u16string_view dataSheetEventText(model::TaskEvent event);

// One text cell of the data sheet as a writer emits it.
struct DataSheetCell {
    int row = 0;
    int column = 0;
    std::u16string text;
};

// The data sheet's text cells for the workbook's tasks, in row and column order: the notice,
// then each task other than a global one on rows of its own. Empty when no such task has code:
// the sheet is then not written at all.
std::vector<DataSheetCell> dataSheetCells(const model::Workbook& book);

// Turns the data sheet's text cells, given in file order, back into tasks of the workbook.
class DataSheetDecoder {
public:
    explicit DataSheetDecoder(model::Workbook& book) : book_(book) {}
    void decodeCell(int column, int row, std::u16string_view text);

private:
    model::Workbook& book_;
    model::Task* current_ = nullptr;
};

} // namespace vexa::excel
