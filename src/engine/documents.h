#pragma once
// Opening and saving a document file of any type the program reads or writes, chosen by the
// file's extension: the one dispatcher that the vexa tool, the shell and the Save task
// function share.

#include "io/io.h"
#include "model/model.h"
#include "platform/platform.h"

#include <string>
#include <vector>

namespace vexa::engine {

struct DocumentReport {
    bool ok = false;
    // A formula of the file calls a volatile function: the caller recalculates.
    bool needsRecalculation = false;
    // What was dropped or cut on the way, for the user.
    io::Warnings warnings;
};

// Makes the file's content the current workbook. Workbook files (native, Excel, Pocket Excel)
// stay bound to their path under a shared lock; delimited text and dBase tables are imported
// into a new untitled workbook. On failure the code is pending and the current workbook is a
// new empty one. The host answers a native file's password prompt.
DocumentReport openDocumentFile(const std::string& path, platform::Host& host,
                                platform::DocumentLock& lock);

// The lock of the one open document: whoever opens or saves the current workbook holds it
// here, so that a task's Save, which writes through the same lock, moves it with the document
// instead of finding its own file locked by another.
platform::DocumentLock& documentLock();

struct SaveRequest {
    model::FileType type = model::FileType::Native;
    // A task's item separator: delimited text uses it in place of the type's own, and an
    // Excel file then holds only the active sheet. 0 when none was given.
    char16_t separator = 0;
};

// Writes the workbook in the requested type through a replacement file: the previous file is
// never harmed by a failure. Workbook types bind the workbook to the new path and type, move
// the lock to the new file and clear the modified flag; exports (delimited text, dBase, XML)
// leave the workbook bound to its own file, and modified as it was.
DocumentReport saveDocumentFile(model::Workbook& book, const std::string& path,
                                const SaveRequest& request, platform::DocumentLock& lock);

// What saving in that type would not keep of the workbook, one phrase each ("formulas are
// saved as their values"); empty when the type keeps everything.
std::vector<std::string> contentLostIn(const model::Workbook& book, model::FileType type);

// Before a save the user asked for in a type that loses content: names what would be lost and
// asks whether to save all the same. True when nothing would be lost or the user says yes.
// Saves nobody watches (auto-save) write native files instead of asking.
bool confirmContentLoss(const model::Workbook& book, model::FileType type, platform::Host& host);

} // namespace vexa::engine
