// The password layer: digest, key bytes, the Password dialog and the open prompt.

#include "native_fixture.h"

namespace vexa::native {
namespace {

using model::ErrorCode;

TEST(PasswordTest, DigestSumsUnitsTimesTheirPosition) {
    EXPECT_EQ(passwordDigest(u""), 0);
    // The digest of u"ab" is 97*1 + 98*2 = 293. The empty password gives 0.
    EXPECT_EQ(passwordDigest(u"ab"), 'a' * 1 + 'b' * 2);
}

TEST(PasswordTest, KeyBytesComeFromTheLengthAndTheFirstTwoCharacters) {
    const KeySettings keys = keySettings();
    struct Case {
        std::u16string_view password;
        KeyBytes expected;
    };
    // Each expected byte is cast to 8 bits, so only the sum modulo 256 counts. In the third case,
    // 0x141 + 0x142 has the same low byte as 0x41 + 0x42. The third unit 'z' adds to the length
    // only.
    const Case cases[] = {
        {u"ab", {static_cast<std::uint8_t>(2 + keys.lengthConstant),
                 static_cast<std::uint8_t>('a' + 'b' + keys.characterConstant)}},
        {u"x", {static_cast<std::uint8_t>(1 + keys.lengthConstant),
                static_cast<std::uint8_t>('x' + keys.characterConstant)}},
        {u"\u0141\u0142z", {static_cast<std::uint8_t>(3 + keys.lengthConstant),
                            static_cast<std::uint8_t>(0x41 + 0x42 + keys.characterConstant)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyBytesFromPassword(c.password), c.expected) << u8(c.password);
    // Each key byte is the low byte of its word, so 0x1234 gives 0x34 and -2 gives 0xFE.
    EXPECT_EQ(keyBytesFromWords(0x1234, -2), (KeyBytes{0x34, 0xFE}));
}

class PasswordFileTest : public NativeTest {
protected:
    // The file holds 42 in A1 and the password entered twice the same, so setPassword accepts it.
    Bytes protectedWith(std::u16string_view password) {
        setNumber(0, 0, 42);
        EXPECT_TRUE(setPassword(*book, password, password));
        return writeWhole();
    }
};

TEST_F(PasswordFileTest, DifferentFieldsAreRefusedWithCode43) {
    // A mismatched confirmation is refused and sets the error. It also leaves the stored password
    // empty.
    EXPECT_FALSE(setPassword(*book, u"one", u"two"));
    EXPECT_EQ(model::currentError(), ErrorCode::PasswordsDontMatch);
    EXPECT_TRUE(book->protection().password.empty());
}

TEST_F(PasswordFileTest, AProtectedFileIsHeaderDigestThenScrambledRecords) {
    const Bytes bytes = protectedWith(u"secret");
    const auto records = recordsOf(bytes);
    ASSERT_GE(records.size(), 3u);
    // Only the first two records stay readable: type 1, then the digest record, type 28. From the
    // third record on, the types no longer read as written.
    EXPECT_EQ(records[0].type, 1);
    EXPECT_EQ(records[1].type, 28);
    EXPECT_NE(records[2].type, 19) << "the code page record is scrambled";
}

TEST_F(PasswordFileTest, AOneCharacterPasswordOpens) {
    const Bytes bytes = protectedWith(u"x");
    // The password is given as the host's only answer. A one-character password still reads back
    // the A1 value.
    host.passwordAnswers = {u"x"};
    ASSERT_TRUE(readWhole(bytes).ok);
    EXPECT_EQ(sheet().readCell(0, 0).value, model::CellValue::number(42));
}

TEST_F(PasswordFileTest, AWrongPasswordIsReportedAndMayBeRetried) {
    const Bytes bytes = protectedWith(u"secret");
    host.passwordAnswers = {u"wrong", u"secret"};
    ASSERT_TRUE(readWhole(bytes).ok);
    // The first answer fails and the second opens the file. Of the three recorded calls, the
    // middle one carries the message.
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[1].text, u"The password is incorrect.");
}

TEST_F(PasswordFileTest, GivingUpAfterAWrongPasswordFailsWithCode45) {
    const Bytes bytes = protectedWith(u"secret");
    // With only a wrong answer supplied, the read fails and leaves PasswordIncorrect as the
    // current error.
    host.passwordAnswers = {u"wrong"};
    EXPECT_FALSE(readWhole(bytes).ok);
    EXPECT_EQ(model::currentError(), ErrorCode::PasswordIncorrect);
}

TEST_F(PasswordFileTest, KeyWordsFromAnEarlierFileAreKeptWithoutPassword) {
    // Key words and a stored digest are set, but no password. The file then carries a type 44
    // record second instead of 28, opens without asking, keeps digest 77, and writes the same
    // bytes again.
    setNumber(0, 0, 42);
    book->protection().keyWordA = 0x1111;
    book->protection().keyWordB = 0x2222;
    book->protection().storedDigest = 77;
    const Bytes bytes = writeWhole();
    EXPECT_EQ(recordsOf(bytes)[1].type, 44);
    ASSERT_TRUE(readWhole(bytes).ok);
    EXPECT_TRUE(host.calls.empty()) << "no password is asked";
    EXPECT_EQ(book->protection().digest, 77);
    EXPECT_EQ(sheet().readCell(0, 0).value, model::CellValue::number(42));
    EXPECT_EQ(writeWhole(), bytes);
}

} // namespace
} // namespace vexa::native
