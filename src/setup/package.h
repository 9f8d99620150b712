#pragma once
// The application manager's work: installing the form package that a description file
// (tovi.ini) names into the user's own folders, and registering itself where the installer
// looks for it.

#include <QString>
#include <QStringList>

namespace vexa::setup {

struct PackageOutcome {
    int error = 0; // 0, or an error number with the message
    QString message;
    QStringList installed; // the paths written
};

// Where the forms go: the "tovi/forms" folder of the user's data home.
QString formsFolder();

// Copies every plain file of the description's form folder (a folder name beside it, never a
// path) into formsFolder(), replacing older copies.
PackageOutcome installPackage(const QString& descriptionFile);

// Records `program` (absolute) as the application manager in the desktop-sync store; 0 or
// the layer's error number.
int registerAppManager(const QString& program);

} // namespace vexa::setup
