#pragma once
// The clipboard commands: Copy and Cut put the selection on the host's clipboard as a block of
// native records with a plain text beside it; Paste and Paste Special read it back at the
// active cell (or paste another program's text); Clear empties part of the selection. Each
// change is one undo step.

#include "editing.h"
#include "platform/platform.h"

#include <cstdint>
#include <string>

namespace vexa::editing {

// What this program last put on the clipboard. A cut is applied once: pasting it, replacing
// the workbook or another program taking the clipboard ends it.
struct ClipboardState {
    bool held = false;
    int sheet = 0;
    model::RangeRef range;
    bool cut = false;
    std::uint64_t serial = 0; // the host's clipboard serial right after our Copy or Cut
};
const ClipboardState& clipboardState();
// Forgets the copied rectangle and any pending cut; called when the workbook is replaced.
void forgetClipboard();

// The plain text of a copied rectangle: for each row up to the sheet's last, the cells from
// the first column to the row's last non-blank one (at most the last column), tab separated,
// each as the text of its value (a formula as its formula text); every row ends in CR LF.
std::u16string copiedText(const model::Workbook& book, int sheet, const model::RangeRef& range);

// Copy: both formats on the clipboard; code 23 when the clipboard cannot be filled.
bool copy(model::Workbook& book, platform::Host& host = platform::host());
// Cut: refused with code 31 for a selection of whole columns; otherwise Copy remembering the
// cut, then the step "Cut" that clears the contents of the selection.
bool cut(model::Workbook& book, platform::Host& host = platform::host());
// Paste takes the contents alone; Paste Special the given switches. Both restore the
// workbook's switches afterwards. Code 23 when the clipboard holds nothing usable, 31 when the
// paste would leave the grid, 53 onto merged cells; nothing changes then.
bool paste(model::Workbook& book, platform::Host& host = platform::host());
bool pasteSpecial(model::Workbook& book, const model::PasteOptions& options,
                  platform::Host& host = platform::host());

// The parts operation 225 clears, by its argument.
enum class ClearPart : int { All = 0, Contents = 1, Formats = 2, Validation = 3 };
// Clears the part of the range without recording anything: what operation 225 does to the
// selection, and what the task functions do.
void clearRange(model::Sheet& sheet, const model::RangeRef& range, ClearPart part);
// The step "Clear" over the selection; refused with code 31 for whole columns.
bool clear(model::Workbook& book, ClearPart part);

// Installs the handlers of operations 225 (clear part) and 227 (repeat a block).
void installClipboardOperations();

} // namespace vexa::editing
