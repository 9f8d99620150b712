// tovi-appmgr: installs the form package that a description file names.
//
//   tovi-appmgr DESCRIPTION   copy the package's forms into the user's forms folder
//   tovi-appmgr --register    record this program as the application manager that
//                             tovi_setup starts (the install step runs it)
#include "setup/package.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

int complain(const QString& message) {
    std::fprintf(stderr, "tovi-appmgr: %s\n", message.toLocal8Bit().constData());
    return 1;
}

int registerSelf() {
    const int error = vexa::setup::registerAppManager(QCoreApplication::applicationFilePath());
    return error ? complain(QStringLiteral("cannot register (error %1)").arg(error)) : 0;
}

int installFrom(const QString& description) {
    const vexa::setup::PackageOutcome outcome = vexa::setup::installPackage(description);
    if (outcome.error)
        return complain(outcome.message);
    for (const QString& path : outcome.installed)
        std::printf("installed %s\n", path.toLocal8Bit().constData());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() != 1) {
        complain(QStringLiteral("usage: tovi-appmgr DESCRIPTION | --register"));
        return 2;
    }
    if (arguments.front() == QLatin1String("--register"))
        return registerSelf();
    return installFrom(arguments.front());
}
