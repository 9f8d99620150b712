/*
 * Tests the file-backed sync store. It roots at tovi-sync under the XDG config folder, keeps keys
 * as nested folders named from backslash-separated paths, and stores each value as a file "=name"
 * holding its bytes and a terminating zero. Calls return 0, an errno code such as ENOENT, EINVAL
 * or ENOTDIR, or one of the store's own codes. failNthCall makes one call fail, counting from when
 * it is set. Reads fill a caller's span and leave it terminated.
 */
#include "setup/sync_store.h"

#include "setup_fixture.h"

#include <array>
#include <cerrno>
#include <random>

namespace vexa::test {
namespace {

namespace sync = setup::sync;
using sync::Key;
using sync::Open;

class SyncStoreTest : public SetupTest {};

TEST_F(SyncStoreTest, FollowsTheXdgRule) {
    // An absolute XDG_CONFIG_HOME is used as is.
    EXPECT_EQ(sync::storeFolder(), store());
    setVariable("XDG_CONFIG_HOME", "relative/config");
    // A relative value is treated as if unset, falling back to HOME/.config.
    EXPECT_EQ(sync::storeFolder(), home() / ".config" / "tovi-sync");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(sync::storeFolder(), home() / ".config" / "tovi-sync");
}

TEST_F(SyncStoreTest, CreatedKeysHoldTextsWithTheirTerminator) {
    Key key;
    // The C++ literal is a\b\.vx, which becomes three nested folders.
    ASSERT_EQ(sync::openKey(sync::classesRoot(), "a\\b\\.vx", Open::Create, key), 0);
    ASSERT_EQ(sync::setText(key, "", "vxfile"), 0);
    ASSERT_EQ(sync::setText(key, "Named", "one"), 0);
    // Setting the same name again replaces the value, so the read below sees "two".
    ASSERT_EQ(sync::setText(key, "Named", "two"), 0);
    EXPECT_EQ(sync::closeKey(key), 0);
    EXPECT_EQ(storedValue("classes/a/b/.vx", ""), stored("vxfile"));

    Key again;
    ASSERT_EQ(sync::openKey(sync::classesRoot(), "a\\b\\.vx", Open::Existing, again), 0);
    std::array<char, 8> buffer{};
    EXPECT_EQ(sync::queryText(again, "Named", buffer), 0);
    EXPECT_STREQ(buffer.data(), "two");
}

TEST_F(SyncStoreTest, MissingKeysAndValuesAreNotFound) {
    Key key;
    EXPECT_EQ(sync::openKey(sync::machineRoot(), "Software\\Nothing", Open::Existing, key), ENOENT);
    ASSERT_EQ(sync::openKey(sync::machineRoot(), "Software", Open::Create, key), 0);
    // The buffer starts with 'x', so the check shows that a failed query clears it.
    std::array<char, 8> buffer{'x'};
    EXPECT_EQ(sync::queryText(key, "", buffer), ENOENT);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(SyncStoreTest, KeyPathsStayInsideTheStore) {
    // Rejected forms are dot segments, empty segments from doubled, leading or trailing
    // separators, a segment starting with '=' (the value-file prefix) and a forward slash.
    for (const char* path : {"..", ".", "a\\..\\..", "a\\\\b", "\\a", "a\\", "=value", "a/b"}) {
        Key key;
        EXPECT_EQ(sync::openKey(sync::classesRoot(), path, Open::Create, key), EINVAL) << path;
    }
    Key key;
    ASSERT_EQ(sync::openKey(sync::classesRoot(), "k", Open::Create, key), 0);
    // Value names are checked too; the write must not escape the key's folder.
    EXPECT_EQ(sync::setText(key, "../x", "t"), EINVAL);
    EXPECT_FALSE(std::filesystem::exists(store() / "x"));
}

// Values of every length around the buffer's, with and without their terminator: the
// buffer always ends terminated, and a value too long for it says so.
TEST_F(SyncStoreTest, ReadsAreBoundedAndTerminated) {
    struct Case {
        std::size_t length;
        bool terminated;
        int result;
        std::size_t read;
    };
    // For example, 8 characters need 9 bytes with a terminator. An 8-byte span then holds 7 'v's
    // and a zero, and the call returns kMoreData. Seven unterminated characters still fit with a
    // terminator added.
    const Case cases[] = {
        {0, true, 0, 0},
        {7, true, 0, 7},
        {7, false, 0, 7},
        {8, true, sync::kMoreData, 7},
        {8, false, sync::kMoreData, 7},
        {300, false, sync::kMoreData, 7},
    };
    Key key;
    ASSERT_EQ(sync::openKey(sync::machineRoot(), "k", Open::Create, key), 0);
    for (const Case& c : cases) {
        std::string bytes(c.length, 'v');
        if (c.terminated)
            bytes.push_back('\0');
        putFile((store() / "machine/k/=").string(), bytes);
        // The ninth byte is a guard outside the span passed in, used to catch writes past its end.
        std::array<char, 9> buffer{};
        buffer.fill('#');
        EXPECT_EQ(sync::queryText(key, "", std::span<char>(buffer).first(8)), c.result) << c.length;
        EXPECT_EQ(std::string(buffer.data()), std::string(c.read, 'v')) << c.length;
        EXPECT_EQ(buffer[8], '#') << "written past the buffer, length " << c.length;
    }
}

TEST_F(SyncStoreTest, AnyBytesInAValueReadSafely) {
    // The fixed seed makes the 50 rounds of 0 to 39 random bytes repeat the same way each run.
    std::mt19937 random(24);
    Key key;
    ASSERT_EQ(sync::openKey(sync::machineRoot(), "k", Open::Create, key), 0);
    for (int round = 0; round < 50; ++round) {
        std::string bytes(random() % 40, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        putFile((store() / "machine/k/=").string(), bytes);
        std::array<char, 17> buffer{};
        buffer.back() = '#';
        const int result = sync::queryText(key, "", std::span<char>(buffer).first(16));
        EXPECT_TRUE(result == 0 || result == sync::kMoreData);
        // The length must be below 16, so the terminator lies inside the span.
        EXPECT_LT(std::char_traits<char>::length(buffer.data()), 16u);
        EXPECT_EQ(buffer.back(), '#');
    }
}

TEST_F(SyncStoreTest, ProfilesAreTheNumberedFoldersInAscendingOrder) {
    // Only 2 and 10 count. "abc" and "-1" are not unsigned numbers, and 99999999999 exceeds the
    // uint32 maximum of 4294967295.
    for (const char* folder : {"10/3", "2/3", "abc/3", "-1/3", "99999999999/3"})
        std::filesystem::create_directories(store() / "profiles" / folder);
    // A file named like a profile is skipped because it is not a folder.
    putFile((store() / "profiles/7").string(), "not a folder");
    std::uint32_t profile = 0;
    ASSERT_EQ(sync::enumProfiles(0, profile), 0);
    EXPECT_EQ(profile, 2u);
    ASSERT_EQ(sync::enumProfiles(1, profile), 0);
    // The order is numeric; in text order, 10 would come before 2.
    EXPECT_EQ(profile, 10u);
    EXPECT_EQ(sync::enumProfiles(2, profile), sync::kNoMoreItems);
}

TEST_F(SyncStoreTest, NoProfilesEndTheListAtOnce) {
    std::uint32_t profile = 0;
    EXPECT_EQ(sync::enumProfiles(0, profile), sync::kNoMoreItems);
}

TEST_F(SyncStoreTest, TheNthCallFailsOnce) {
    Key key;
    // Counting starts here: openKey is call 1 and the first setText call 2, so the second setText
    // is the failing call 3.
    sync::failNthCall(3);
    EXPECT_EQ(sync::openKey(sync::machineRoot(), "k", Open::Create, key), 0);
    EXPECT_EQ(sync::setText(key, "", "1"), 0);
    EXPECT_EQ(sync::setText(key, "", "2"), sync::kSimulatedFailure);
    EXPECT_EQ(sync::setText(key, "", "3"), 0);
    // The failed write left nothing behind, and the later call succeeded normally.
    EXPECT_EQ(storedValue("machine/k", ""), stored("3"));
}

TEST_F(SyncStoreTest, AConfigFolderThatIsAFileFailsEveryWrite) {
    putFile(config().string(), "");
    Key key;
    EXPECT_NE(sync::openKey(sync::machineRoot(), "k", Open::Create, key), 0);
    // Opening an existing key reports ENOTDIR, because the store's parent is a plain file.
    EXPECT_EQ(sync::openKey(sync::machineRoot(), "k", Open::Existing, key), ENOTDIR);
    std::uint32_t profile = 0;
    EXPECT_NE(sync::enumProfiles(0, profile), 0);
}

} // namespace
} // namespace vexa::test
