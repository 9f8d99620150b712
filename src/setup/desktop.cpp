#include "setup/desktop.h"

#include "setup/setup_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace vexa::setup {

namespace {

using Log = std::function<void(const QString&)>;

// The desktop's tools are quick; one that hangs must not hold the installer for long.
constexpr int kToolTimeoutMs = 30000;

bool copyResource(const QString& resource, const QString& target, const Log& log) {
    QFile source(resource);
    QSaveFile out(target);
    const bool copied = QDir().mkpath(QFileInfo(target).path()) &&
                        source.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) &&
                        out.write(source.readAll()) == source.size() && out.commit();
    if (!copied)
        log(QStringLiteral("could not write %1: %2").arg(target, out.errorString()));
    return copied;
}

// Runs a tool from its argument vector and waits for it; false (with a log line) when it is
// missing, fails or takes too long.
bool runTool(const QString& name, const QStringList& arguments, const Log& log) {
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) {
        log(QStringLiteral("%1 not found").arg(name));
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(kToolTimeoutMs)) {
        log(QStringLiteral("%1 did not finish: %2").arg(name, process.errorString()));
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        log(QStringLiteral("%1 failed (exit code %2): %3")
                .arg(name)
                .arg(process.exitCode())
                .arg(QString::fromLocal8Bit(process.readAll()).trimmed()));
        return false;
    }
    return true;
}

void installMimeType(const QString& data, const Log& log) {
    const QString mime = data + QStringLiteral("/mime");
    if (copyResource(QStringLiteral(":/setup/") + kMimePackage,
                     mime + QStringLiteral("/packages/") + kMimePackage, log))
        runTool(QStringLiteral("update-mime-database"), {mime}, log);
}

// The default application is the user's choice in mimeapps.list, which only xdg-mime
// writes for every desktop; without it the entry's MimeType line still offers Tovi.
void installDesktopEntry(const QString& data, const Log& log) {
    if (!copyResource(QStringLiteral(":/setup/") + kDesktopEntry,
                      data + QStringLiteral("/applications/") + kDesktopEntry, log))
        return;
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        runTool(QStringLiteral("xdg-mime"), {QStringLiteral("default"), kDesktopEntry, kMimeType},
                log);
}

QString absoluteVariable(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? value : QString();
}

} // namespace

QString dataHome() {
    const QString data = absoluteVariable("XDG_DATA_HOME");
    return data.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : data;
}

void integrateWithDesktop(const Log& log) {
    const QString data = dataHome();
    installMimeType(data, log);
    installDesktopEntry(data, log);
}

} // namespace vexa::setup
