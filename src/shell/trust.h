#pragma once
// Whether the user lets a document's tasks run: asked once per file content and remembered
// in the settings store by the file's absolute path and the digest of its bytes, so that a
// changed file is asked about again.

#include "platform/settings_store.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vexa::shell {

class TrustStore {
public:
    explicit TrustStore(platform::SettingsStore& settings) : settings_(settings) {}

    // The remembered answer for the file as it is now; none when never asked about it.
    std::optional<bool> answerFor(const QString& path) const;
    // Remembers the answer, writing the settings file only when it changed.
    void remember(const QString& path, bool trusted);

private:
    platform::SettingsStore& settings_;
};

// The SHA-256 digest of the file's bytes; empty when the file cannot be read.
QByteArray fileDigest(const QString& path);

} // namespace vexa::shell
