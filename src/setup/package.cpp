/*
 * Installs a form package into the user's data home and registers the application manager.
 * installPackage reads the INI description and finds its Forms folder beside it. It then copies
 * each regular file of that folder into formsFolder(). A failed copy returns only the error, and
 * copies made before it stay on disk. registerAppManager stores the program's path as the default
 * value of the application manager's key.
 */
#include "setup/package.h"

#include "setup/desktop.h"
#include "setup/setup_texts.h"
#include "setup/sync_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>

namespace vexa::setup {

namespace {

PackageOutcome failure(int error, const QString& message) {
    return {error, message, {}};
}

// A folder name that stays beside the description file.
bool plainName(const QString& name) {
    // Refusing ".", ".." and any "/" keeps the folder directly beside the description, neither
    // above it nor deeper; an embedded NUL is refused too.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool replaceCopy(const QString& source, const QString& target) {
    // QFile::copy will not overwrite an existing file, so an old copy is removed first; if removal
    // fails, nothing is copied.
    return (!QFileInfo::exists(target) || QFile::remove(target)) && QFile::copy(source, target);
}

} // namespace

QString formsFolder() {
    return dataHome() + QStringLiteral("/tovi/forms");
}

PackageOutcome installPackage(const QString& descriptionFile) {
    const QFileInfo description(descriptionFile);
    if (!description.isFile())
        return failure(ENOENT, QStringLiteral("%1: no such file").arg(descriptionFile));
    QSettings settings(description.absoluteFilePath(), QSettings::IniFormat);
    const QString forms = settings.value(QStringLiteral("Package/Forms")).toString();
    // An unparsable file and a missing or unusable Forms value both end here with EINVAL.
    if (settings.status() != QSettings::NoError || !plainName(forms))
        return failure(EINVAL, QStringLiteral("%1: no form folder named in [Package] Forms")
                                   .arg(description.absoluteFilePath()));
    const QDir source(description.dir().filePath(forms));
    if (!source.exists())
        return failure(ENOENT, QStringLiteral("%1: no such folder").arg(source.path()));
    const QString target = formsFolder();
    if (!QDir().mkpath(target))
        return failure(EACCES, QStringLiteral("%1: cannot make the folder").arg(target));
    PackageOutcome outcome;
    // Only regular files are copied: subfolders and symbolic links are left out, and so are hidden
    // files, which QDir lists only with QDir::Hidden.
    for (const QFileInfo& file : source.entryInfoList(QDir::Files | QDir::NoSymLinks)) {
        const QString copy = QDir(target).filePath(file.fileName());
        if (!replaceCopy(file.filePath(), copy))
            return failure(EIO, QStringLiteral("%1: cannot write").arg(copy));
        outcome.installed << copy;
    }
    return outcome;
}

int registerAppManager(const QString& program) {
    sync::Key key;
    int result = sync::openKey(sync::machineRoot(), kAppManagerKey, sync::Open::Create, key);
    if (result == 0) {
        // encodeName gives the local 8-bit bytes that appManagerPath in installer.cpp turns back
        // with decodeName.
        result = sync::setText(key, "", QFile::encodeName(program).toStdString());
        sync::closeKey(key);
    }
    return result;
}

} // namespace vexa::setup
