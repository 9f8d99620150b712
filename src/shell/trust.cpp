#include "shell/trust.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vexa::shell {
namespace {

const std::string kTrustKey = "Trust";

// Settings names hold no tab or line end: a path is named by its own digest.
std::string nameFor(const QString& path) {
    const QByteArray absolute = QFileInfo(path).absoluteFilePath().toUtf8();
    return QCryptographicHash::hash(absolute, QCryptographicHash::Sha256).toHex().toStdString();
}

// The content digest followed by one byte of the answer.
std::vector<std::uint8_t> record(const QByteArray& digest, bool trusted) {
    std::vector<std::uint8_t> bytes(digest.begin(), digest.end());
    bytes.push_back(trusted ? 1 : 0);
    return bytes;
}

} // namespace

QByteArray fileDigest(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

std::optional<bool> TrustStore::answerFor(const QString& path) const {
    const platform::SettingValue* value = settings_.find(kTrustKey, nameFor(path));
    const auto* bytes = value ? std::get_if<std::vector<std::uint8_t>>(value) : nullptr;
    const QByteArray digest = fileDigest(path);
    if (!bytes || digest.isEmpty())
        return std::nullopt;
    // The record holds the digest of the file it was given for, as bytes.
    const std::vector<std::uint8_t> forTrust = record(digest, true);
    if (bytes->size() != forTrust.size() ||
        !std::equal(forTrust.begin(), forTrust.end() - 1, bytes->begin()))
        return std::nullopt;
    return bytes->back() != 0;
}

void TrustStore::remember(const QString& path, bool trusted) {
    const QByteArray digest = fileDigest(path);
    if (digest.isEmpty() || answerFor(path) == trusted)
        return;
    settings_.set(kTrustKey, nameFor(path), record(digest, trusted));
    settings_.save();
}

} // namespace vexa::shell
