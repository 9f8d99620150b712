#include "setup/installer.h"

#include "setup/codepage.h"
#include "setup/desktop.h"
#include "setup/setup_texts.h"
#include "setup/sync_store.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace vexa::setup {

namespace {

using sync::Key;
using sync::Open;
using sync::Result;

enum class Direction { Export, Import };

// The longest program path the application manager's registration may hold, terminator
// included.
constexpr std::size_t kPathBufferSize = 260;

// Appends at most `room` bytes of the file; 0 or the error number.
int appendFile(const QString& path, std::string& bytes, std::size_t room) {
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return errno;
    std::array<char, 4096> chunk{};
    int result = 0;
    while (room > 0) {
        const ssize_t got = ::read(file, chunk.data(), std::min(room, chunk.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            result = got < 0 ? errno : 0;
            break;
        }
        bytes.append(chunk.data(), static_cast<std::size_t>(got));
        room -= static_cast<std::size_t>(got);
    }
    ::close(file);
    return result;
}

// The application manager's path from its registration: 0 or the error number.
Result appManagerPath(QString& path) {
    Key key;
    Result result = sync::openKey(sync::machineRoot(), kAppManagerKey, Open::Existing, key);
    if (result != 0)
        return result;
    std::array<char, kPathBufferSize> buffer{};
    result = sync::queryText(key, "", buffer);
    sync::closeKey(key);
    if (result == 0)
        path = QFile::decodeName(buffer.data());
    return result;
}

// Hands the description file beside the installer to the application manager, by its
// absolute path: the folder the installer was started from does not matter.
void startAppManager(const QString& installerFolder, const InstallerHost& host) {
    QString program;
    if (const Result result = appManagerPath(program); result != 0) {
        host.warn(warningText(kAppManagerMissing, result));
        return;
    }
    const QString description = QDir(installerFolder).absoluteFilePath(kDescriptionFile);
    if (!host.start(program, {description}))
        host.log(QStringLiteral("could not start the application manager %1").arg(program));
}

// Creates the key below the root and writes its default value; failures are only logged.
void writeClassKey(const char* name, const char* value, const InstallerHost& host) {
    Key key;
    Result result = sync::openKey(sync::classesRoot(), name, Open::Create, key);
    if (result == 0) {
        result = sync::setText(key, "", value);
        sync::closeKey(key);
    }
    if (result != 0)
        host.log(QStringLiteral("could not register the class key %1 (error %2)")
                     .arg(QString::fromLatin1(name))
                     .arg(result));
}

void registerClass(const InstallerHost& host) {
    writeClassKey(kExtension, kClassName, host);
    writeClassKey(kClassName, kClassDescription, host);
    integrateWithDesktop(host.log);
}

// The filter settings of one key; the error of opening its InstalledFilters key, else 0.
Result writeFilterSettings(const Key& key, Direction direction) {
    sync::setText(key, direction == Direction::Export ? kExportValue : kImportValue, kBinaryCopy);
    sync::setText(key, "", kBinaryCopy);
    Key installed;
    const Result result = sync::openKey(key, kInstalledFiltersKey, Open::Create, installed);
    if (result == 0) {
        sync::setText(installed, "", "");
        sync::closeKey(installed);
    }
    return result;
}

// The filters below one partnership profile's service key.
Result writeProfileFilters(std::uint32_t profile, Direction direction) {
    Key profileKey;
    Result result = sync::openKey(sync::profileRoot(profile, sync::kProfileServiceKey), "",
                                  Open::Existing, profileKey);
    if (result != 0)
        return result;
    Key filters;
    result = sync::openKey(profileKey, kFiltersKey, Open::Create, filters);
    sync::closeKey(profileKey);
    if (result != 0)
        return result;
    result = writeFilterSettings(filters, direction);
    sync::closeKey(filters);
    return result;
}

// The filters of one direction: below the common service key, then below every profile;
// the result is that of the last settings written.
Result registerFilters(Direction direction) {
    Key common;
    Result result =
        sync::openKey(sync::serviceRoot(sync::kCommonServiceKey), kExtension, Open::Create, common);
    if (result != 0)
        return result;
    result = writeFilterSettings(common, direction);
    sync::closeKey(common);
    std::uint32_t profile = 0;
    for (std::uint32_t index = 0; sync::enumProfiles(index, profile) == 0; ++index) {
        result = writeProfileFilters(profile, direction);
        if (result != 0)
            return result;
    }
    return result;
}

void registerFiltersBothWays(const InstallerHost& host) {
    for (const Direction direction : {Direction::Export, Direction::Import}) {
        if (const Result result = registerFilters(direction); result != 0)
            host.warn(warningText(kFilterRegistrationFailed, result));
    }
}

} // namespace

QString warningText(const QString& message, int error) {
    return QStringLiteral("%1 (Error #%2)").arg(message).arg(static_cast<unsigned>(error), 0, 16);
}

int loadAgreement(const QString& folder, QString& agreement, QString& failedFile) {
    std::string bytes;
    for (const char* name : kAgreementFiles) {
        const std::size_t room = kAgreementBufferSize - 1 - bytes.size();
        if (const int result = appendFile(QDir(folder).filePath(name), bytes, room); result) {
            failedFile = QString::fromLatin1(name);
            return result;
        }
    }
    agreement = fromCp1252(bytes);
    return 0;
}

void install(const QString& installerFolder, const InstallerHost& host) {
    QString agreement;
    QString failedFile;
    if (const int result = loadAgreement(installerFolder, agreement, failedFile); result != 0) {
        host.warn(
            warningText(QStringLiteral("%1: %2").arg(kAgreementUnreadable, failedFile), result));
        return;
    }
    if (!host.agree(agreement))
        return;
    startAppManager(installerFolder, host);
    registerClass(host);
    registerFiltersBothWays(host);
}

} // namespace vexa::setup
