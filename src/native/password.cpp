/*
 * Turns a password into the digest and key bytes of the native file's protection layer, and writes
 * the header and protection records. The two derivation constants live in one process-wide
 * setting, which is read on every key derivation. setPassword and askPassword cut each entered
 * text to the longest password before hashing, comparing or storing it. writeProtection writes the
 * protection and digest records. It then starts the stream transform with keys taken from the
 * password or, when there is none, from the low bytes of the stored key words.
 */
#include "native_internal.h"

namespace vexa::native {
namespace {

KeySettings installedKeys;

std::u16string limited(std::u16string_view text) {
    return std::u16string(text.substr(0, model::kMaxPasswordLength));
}

std::u16string messageOf(model::ErrorCode code) {
    return model::utf16FromUtf8(model::errorText(code));
}

} // namespace

const KeySettings& keySettings() { return installedKeys; }
void setKeySettings(const KeySettings& settings) { installedKeys = settings; }

// For "ab" (units 97 and 98) the sum is 97 x 1 + 98 x 2 = 293. The unsigned sum wraps at 2^32 and
// is then taken as signed.
std::int32_t passwordDigest(std::u16string_view password) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < password.size(); ++i)
        sum += static_cast<std::uint32_t>(password[i]) * static_cast<std::uint32_t>(i + 1);
    return static_cast<std::int32_t>(sum);
}

KeyBytes keyBytesFromPassword(std::u16string_view password) {
    const unsigned first = password.empty() ? 0 : (password[0] & 0xFF);
    const unsigned second = password.size() < 2 ? 0 : (password[1] & 0xFF);
    // Both bytes wrap modulo 256. With the default constants, "ab" gives k1 = 2 + 0x35 = 0x37 and
    // k2 = (0x61 + 0x62 + 0x6B) mod 256 = 0x2E; only the low byte of each of the first two units
    // counts.
    return KeyBytes{
        static_cast<std::uint8_t>(password.size() + installedKeys.lengthConstant),
        static_cast<std::uint8_t>(first + second + installedKeys.characterConstant)};
}

KeyBytes keyBytesFromWords(std::int32_t keyWordA, std::int32_t keyWordB) {
    return KeyBytes{static_cast<std::uint8_t>(keyWordA & 0xFF),
                    static_cast<std::uint8_t>(keyWordB & 0xFF)};
}

bool setPassword(model::Workbook& book, std::u16string_view password,
                 std::u16string_view verify) {
    const std::u16string first = limited(password);
    if (first != limited(verify)) {
        model::setError(model::ErrorCode::PasswordsDontMatch);
        return false;
    }
    book.protection().password = first;
    book.protection().digest = passwordDigest(first);
    book.setModified(true);
    return true;
}

bool askPassword(model::Workbook& book, platform::Host& host, KeyBytes& keys) {
    bool refused = false;
    // Asks again after every wrong answer; the loop ends only on a matching digest or when the
    // host gives no answer.
    while (auto answer = host.askPassword(u"This workbook is password protected.",
                                          u"Specify the password:")) {
        const std::u16string password = limited(*answer);
        if (passwordDigest(password) == book.protection().digest) {
            book.protection().password = password;
            keys = keyBytesFromPassword(password);
            return true;
        }
        refused = true;
        host.showMessage(platform::MessageKind::Warning,
                         messageOf(model::ErrorCode::PasswordIncorrect));
    }
    // PasswordIncorrect after at least one wrong answer, PasswordProtected when the first prompt
    // already gave none.
    model::setError(refused ? model::ErrorCode::PasswordIncorrect
                            : model::ErrorCode::PasswordProtected);
    return false;
}

void writeHeader(io::ByteStream& stream) {
    const HeaderRecord header{kFormatVersion, kFormatVersion, kFormatVersion, kHeaderFlags};
    writeFixed(stream, Record::Header, header);
}

void writeProtection(const model::Workbook& book, io::ByteStream& stream) {
    const model::FileProtection& protection = book.protection();
    const bool keyWords = protection.keyWordA != 0 && protection.keyWordB != 0;
    const bool password = !protection.password.empty();
    // Both key words must be non-zero to count, so with no password and a zero word the file is
    // written without protection records or transform.
    if (!password && !keyWords)
        return;
    if (keyWords) {
        const ProtectionRecord words{password ? 1 : 0, protection.keyWordA, protection.keyWordB,
                                     protection.storedDigest};
        writeFixed(stream, Record::Protection, words);
    }
    const std::int32_t digest =
        password ? passwordDigest(protection.password) : protection.storedDigest;
    writeFixed(stream, Record::Digest, digest);
    const KeyBytes keys = password ? keyBytesFromPassword(protection.password)
                                   : keyBytesFromWords(protection.keyWordA, protection.keyWordB);
    // Every record written after the digest record goes through the transform; the reader starts
    // its own transform right after reading that record.
    stream.startTransform(keys.k1, keys.k2);
}

} // namespace vexa::native
