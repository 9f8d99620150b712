#pragma once
// Workbooks on a freedesktop desktop: the file type of ".vx" and ".tvf" in the user's MIME
// database, Tovi's desktop entry, and Tovi as the type's default application.

#include <QString>

#include <functional>

namespace vexa::setup {

// $XDG_DATA_HOME, or ~/.local/share when it is unset or relative.
QString dataHome();

// Installs the type and the entry into dataHome() and runs the desktop's tools on them
// (update-mime-database, and xdg-mime when it is there). Nothing is shown: each failure
// becomes one line for `log`.
void integrateWithDesktop(const std::function<void(const QString&)>& log);

} // namespace vexa::setup
