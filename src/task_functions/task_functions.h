#pragma once
// The task functions: the commands of the task language that act on the workbook, the
// user interface (through the host), files and other programs. Their rows stay in the one
// function list; the engine's start-up installs their handlers.

#include "model/model.h"

#include <string>

namespace vexa::task_functions {

// Installs the handler of every implemented task function.
void installTaskFunctions();

// Writes out what WriteLn left buffered; the file stays open for the next run, as a text
// file outlives the task that opened it. The task driver calls it when a run ends.
void flushTaskTextFile();
// Closes the text file that OpenText opened (if any), writing out what was buffered: when the
// workbook closes or the program ends.
void closeTaskTextFile();

// Writes the workbook to the path in the type, as the shell's save does; the separator is a
// task's item separator (0 for none). False with the code pending on failure, the previous file
// intact. The dispatcher of every file type sits above the task functions, so the engine's
// start-up hands it in.
using DocumentSaver = bool (*)(model::Workbook& book, const std::string& path, model::FileType type,
                               char16_t separator);
void setDocumentSaver(DocumentSaver saver);

} // namespace vexa::task_functions
