#pragma once
// The installation, step by step: the agreement, the application manager, the extension's
// class and the desktop's file type, and the synchronisation filters in both directions.
// It never stops the program: every failure ends as a warning, a log line or nothing.

#include <QString>
#include <QStringList>

#include <functional>

namespace vexa::setup {

// What the installation needs of its surroundings: the program gives it dialogs, message
// boxes and real processes; tests give it their own.
struct InstallerHost {
    // Shows the agreement; true when the user agreed.
    std::function<bool(const QString& agreement)> agree;
    // Shows a warning box with the text that warningText made.
    std::function<void(const QString& text)> warn;
    // Starts a program without waiting for it; false when it could not be started.
    std::function<bool(const QString& program, const QStringList& arguments)> start;
    // Records a failure that the user is not shown.
    std::function<void(const QString& line)> log;
};

// "MESSAGE (Error #HEX)", the text of every warning.
QString warningText(const QString& message, int error);

// Reads the agreement texts from the folder, joined and decoded; 0 or the error number of
// the first file that could not be read (its name in `failedFile`).
int loadAgreement(const QString& folder, QString& agreement, QString& failedFile);

// Runs the whole installation; `installerFolder` is the absolute folder that holds the
// agreement texts and the description file.
void install(const QString& installerFolder, const InstallerHost& host);

} // namespace vexa::setup
