#pragma once
// The Tovi application: the engine's start-up as the program needs it, and the program's run
// from its command line to the end of the event loop.

#include "shell/main_window.h"
#include "shell/qt_host.h"

#include <memory>

namespace vexa::shell {

// Starts the engine with the user's regional settings and the system clock. Once per process,
// after the QApplication exists.
void startEngine();

// The main window, titled "Tovi" while no document is open, with the host whose dialogs it
// owns; pop-up menus of the host open at its active cell.
std::unique_ptr<MainWindow> createMainWindow(QtHost& host);

// What the command line's argument shows first: a folder's document list, a file opened, or
// (without an argument) the list of the last folder.
void showStartDocument(MainWindow& window, const QString& argument);

// Runs the program with its command line; answers the process's exit code.
int runApplication(int argc, char** argv);

} // namespace vexa::shell
