// The settings store: values kept in a file of the user's configuration folder.

#include "platform/settings_store.h"

#include "platform/platform.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace vexa::platform {
namespace {

// Key with backslashes, used as given as the first argument of set and find.
const std::string kKey = "Software\\Ostrel\\Vexa";

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
public:
    // The old value is saved before the change, and a null value unsets the variable. name_ keeps
    // the pointer, so the name must outlive the object.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // A variable that was unset before is unset again.
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SettingsStore, ValuesSurviveASaveInAFolderItCreates) {
    test::ScratchFolder folder;
    // The "tovi" folder does not exist yet, so save must create it. A file count of 1 afterwards
    // means no temporary file remains.
    const std::string path = folder.pathOf("tovi/settings");
    SettingsStore store(path);
    store.set(kKey, "TasksLen", std::int32_t{-7});
    store.set(kKey, "TasksGlobal", std::vector<std::uint8_t>{0x00, 0xAB, 0xFF});
    // An empty byte value must come back as empty, which is distinct from missing.
    store.set("Other", "Empty", std::vector<std::uint8_t>{});
    ASSERT_TRUE(store.save());

    const SettingsStore again(path);
    ASSERT_NE(again.find(kKey, "TasksLen"), nullptr);
    EXPECT_EQ(*again.find(kKey, "TasksLen"), SettingValue(std::int32_t{-7}));
    EXPECT_EQ(*again.find(kKey, "TasksGlobal"),
              SettingValue(std::vector<std::uint8_t>{0x00, 0xAB, 0xFF}));
    EXPECT_EQ(*again.find("Other", "Empty"), SettingValue(std::vector<std::uint8_t>{}));
    EXPECT_EQ(again.find(kKey, "Missing"), nullptr);
    EXPECT_EQ(folder.fileCount(), 1U);
}

TEST(SettingsStore, AMissingFileIsAnEmptyStoreWithNoErrorPending) {
    test::ScratchFolder folder;
    model::clearError();
    // A missing file is not an error: the store is empty and no error is set.
    const SettingsStore store(folder.pathOf("none/settings"));
    EXPECT_EQ(store.find(kKey, "TasksLen"), nullptr);
    EXPECT_EQ(model::currentError(), model::ErrorCode::None);
}

TEST(SettingsStore, LinesThatDoNotReadAreLeftOut) {
    test::ScratchFolder folder;
    const std::string path = folder.pathOf("settings");
    // Each line holds key, name, type and value, separated by tabs. A line is dropped if the
    // number has trailing text, the hex is odd in length or not hex, the type is unknown, or there
    // is an extra field. The last line has no newline and still reads.
    test::putFile(path, "# comment\n"
                        "K\tgood\tnumber\t12\n"
                        "K\tbadNumber\tnumber\t12x\n"
                        "K\toddHex\tbytes\tabc\n"
                        "K\tbadHex\tbytes\tzz\n"
                        "K\tunknown\tstring\tx\n"
                        "K\textra\tnumber\t1\t2\n"
                        "K\thex\tbytes\t0aff");
    const SettingsStore store(path);
    EXPECT_EQ(*store.find("K", "good"), SettingValue(std::int32_t{12}));
    EXPECT_EQ(*store.find("K", "hex"), SettingValue(std::vector<std::uint8_t>{0x0A, 0xFF}));
    for (const char* name : {"badNumber", "oddHex", "badHex", "unknown", "extra"})
        EXPECT_EQ(store.find("K", name), nullptr) << name;
}

TEST(SettingsStore, ASaveThatFailsSaysSo) {
    test::ScratchFolder folder;
    // A folder in the settings file's place makes save fail, and that folder must survive.
    ASSERT_TRUE(std::filesystem::create_directory(folder.pathOf("settings")));
    SettingsStore store(folder.pathOf("settings"));
    store.set("K", "n", std::int32_t{2});
    model::clearError();
    EXPECT_FALSE(store.save());
    EXPECT_NE(model::currentError(), model::ErrorCode::None);
    model::clearError();
    EXPECT_TRUE(std::filesystem::is_directory(folder.pathOf("settings")));
}

TEST(SettingsStore, TheUserPathFollowsTheConfigurationFolderRule) {
    const ScopedVariable home("HOME", "/home/someone");
    {
        // An absolute XDG_CONFIG_HOME is used directly.
        const ScopedVariable config("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(SettingsStore::userPath(), "/cfg/tovi/settings");
    }
    // A relative or empty value falls back to HOME/.config.
    for (const char* notAbsolute : {"relative/cfg", ""}) {
        const ScopedVariable config("XDG_CONFIG_HOME", notAbsolute);
        EXPECT_EQ(SettingsStore::userPath(), "/home/someone/.config/tovi/settings");
    }
    // Unset falls back the same way. Scopes restore the variables in reverse order on exit.
    const ScopedVariable config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(SettingsStore::userPath(), "/home/someone/.config/tovi/settings");
}

} // namespace
} // namespace vexa::platform
