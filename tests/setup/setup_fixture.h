#pragma once
// Every installer test runs in folders of its own: HOME, XDG_CONFIG_HOME and XDG_DATA_HOME
// point into a scratch folder, and no call of the sync store is set to fail.

#include "setup/sync_store.h"
#include "support/scratch_folder.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <ostream>

// gtest's printer for the texts the tests compare (lists of them print through it too).
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace vexa::test {

class SetupTest : public testing::Test {
protected:
    void SetUp() override {
        setVariable("HOME", home());
        setVariable("XDG_CONFIG_HOME", config());
        setVariable("XDG_DATA_HOME", data());
        ::unsetenv("XDG_CURRENT_DESKTOP");
        setup::sync::failNthCall(0);
        startFolder_ = std::filesystem::current_path();
    }
    // Some tests start programs from another folder; the next test starts where we began.
    void TearDown() override {
        setup::sync::failNthCall(0);
        std::filesystem::current_path(startFolder_);
    }

    static void setVariable(const char* name, const std::filesystem::path& value) {
        ::setenv(name, value.c_str(), 1);
    }

    std::filesystem::path home() const { return scratch_.path() / "home"; }
    std::filesystem::path config() const { return scratch_.path() / "config"; }
    std::filesystem::path data() const { return scratch_.path() / "data"; }
    std::filesystem::path store() const { return config() / "tovi-sync"; }
    std::filesystem::path scratch() const { return scratch_.path(); }

    // The bytes of a stored value (with its terminator), or "<none>" when it is not there.
    std::string storedValue(const std::filesystem::path& key, std::string_view name) const {
        const std::filesystem::path file = store() / key / ("=" + std::string(name));
        return std::filesystem::is_regular_file(file) ? fileText(file.string()) : "<none>";
    }

    static QString qPath(const std::filesystem::path& path) {
        return QString::fromStdString(path.string());
    }

private:
    ScratchFolder scratch_;
    std::filesystem::path startFolder_;
};

// A stored text as the store keeps it: with its terminating zero.
inline std::string stored(std::string_view text) {
    return std::string(text) + '\0';
}

} // namespace vexa::test
