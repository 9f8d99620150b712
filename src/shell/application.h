#pragma once
// The Tovi application: the engine's start-up as the program needs it, and the program's run
// from its command line to the end of the event loop.

#include <QMainWindow>

#include <memory>

namespace vexa::shell {

// Starts the engine with the user's regional settings and the system clock. Once per process,
// after the QApplication exists.
void startEngine();

// The main window, titled "Tovi" while no document is open.
std::unique_ptr<QMainWindow> createMainWindow();

// Runs the program with its command line; answers the process's exit code.
int runApplication(int argc, char** argv);

} // namespace vexa::shell
