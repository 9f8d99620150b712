// tovi_setup: the companion installer. It takes no arguments and always exits with 0; what
// went wrong is shown in warning boxes, and what the user is not shown goes to stderr.
//
// TOVI_SYNC_FAIL=N makes the Nth call of the desktop-sync layer fail, to try the
// installer's failure paths by hand.
#include "setup/agreement_dialog.h"
#include "setup/installer.h"
#include "setup/setup_texts.h"
#include "setup/sync_store.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>

#include <cstdio>

namespace {

void printToStderr(const QString& line) {
    std::fprintf(stderr, "tovi_setup: %s\n", line.toLocal8Bit().constData());
}

vexa::setup::InstallerHost desktopHost() {
    return {
        vexa::setup::askAgreement,
        [](const QString& text) {
            QMessageBox::warning(nullptr, QString::fromLatin1(vexa::setup::kWarningTitle), text);
        },
        [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        },
        printToStderr,
    };
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int failingCall = qEnvironmentVariableIntValue("TOVI_SYNC_FAIL");
    if (failingCall > 0)
        vexa::setup::sync::failNthCall(static_cast<unsigned>(failingCall));
    vexa::setup::install(QCoreApplication::applicationDirPath(), desktopHost());
    return 0;
}
