/*
 * Low-level reading and writing of the records whose types Biff names. BiffData reads
 * little-endian fields from one record's bytes and keeps a sticky failure flag. RecordReader steps
 * through the records and can hand back the last one. ContinuedData joins a record with its
 * CONTINUE records, so the shared-string table can be read across their boundaries. rkNumber and
 * rkEncoding convert between doubles and the packed 32-bit RK form, and an encoding is accepted
 * only if it decodes to exactly the same bits. RecordBuilder collects a record's fields in a
 * buffer, which writeTo emits and then clears.
 */
#include "biff.h"

#include "model/little_endian.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vexa::excel {
namespace {

// Option-byte bits: two bytes per character, a phonetic block after the text, and formatting runs
// after the text, each run taking kFormattingRunBytes bytes.
constexpr std::uint8_t kWideCharacters = 0x01;
constexpr std::uint8_t kPhoneticBlock = 0x04;
constexpr std::uint8_t kFormattingRuns = 0x08;
constexpr std::size_t kFormattingRunBytes = 4;

// Each byte becomes one UTF-16 unit of the same value.
std::u16string narrowCharacters(std::span<const std::uint8_t> bytes) {
    return std::u16string(bytes.begin(), bytes.end());
}

// Pairs bytes low byte first; an odd last byte is dropped.
void appendWideCharacters(std::u16string& out, std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out += static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
}

// The data of a record and of the CONTINUE records after it, read as one sequence of bytes,
// except that characters cut by a record boundary start again with an option byte.
class ContinuedData {
public:
    // Starts at the record the reader holds now; later records are fetched only when this one runs
    // out.
    explicit ContinuedData(RecordReader& records) : records_(records), data_(records.data()) {}

    bool u8(std::uint8_t& out) {
        if (!available())
            return false;
        out = data_[at_++];
        return true;
    }
    bool u16(std::uint16_t& out) {
        std::uint8_t low = 0, high = 0;
        if (!u8(low) || !u8(high))
            return false;
        out = static_cast<std::uint16_t>(low | high << 8);
        return true;
    }
    bool u32(std::uint32_t& out) {
        std::uint16_t low = 0, high = 0;
        if (!u16(low) || !u16(high))
            return false;
        out = low | static_cast<std::uint32_t>(high) << 16;
        return true;
    }
    // Unlike characters, this crosses record boundaries with no option byte. It fails when the
    // records end before count is used up.
    bool skip(std::size_t count) {
        while (count > 0) {
            if (!available())
                return false;
            const std::size_t step = std::min(count, data_.size() - at_);
            at_ += step;
            count -= step;
        }
        return true;
    }
    bool characters(std::size_t count, bool wide, std::u16string& out) {
        out.reserve(count);
        while (count > 0) {
            // Characters continued in the next record start with their own option byte.
            if (at_ == data_.size()) {
                // An empty CONTINUE record ends the read, because it holds no option byte to take.
                if (!nextRecord() || at_ == data_.size())
                    return false;
                wide = (data_[at_++] & kWideCharacters) != 0;
                continue;
            }
            // Example: 5 wide characters with 6 bytes left take 3 now and 2 after the boundary.
            // With 1 byte left, fit is 0 and that byte is dropped.
            const std::size_t width = wide ? 2 : 1;
            const std::size_t fit = std::min(count, (data_.size() - at_) / width);
            if (fit == 0) { // half a wide character before the boundary: nothing more fits
                at_ = data_.size();
                continue;
            }
            const auto piece = data_.subspan(at_, fit * width);
            if (wide)
                appendWideCharacters(out, piece);
            else
                out.append(piece.begin(), piece.end());
            at_ += fit * width;
            count -= fit;
        }
        return true;
    }
    // Separates a stream failure from records that simply ended; readSharedStrings bases its
    // result on this.
    bool failed() const { return records_.stream().failed(); }

private:
    bool available() { return at_ < data_.size() || nextRecord(); }
    bool nextRecord() {
        if (!records_.next())
            return false;
        // A record that is not CONTINUE belongs to the caller. It is put back, so the next
        // RecordReader::next returns it again.
        if (records_.type() != static_cast<std::uint16_t>(Biff::Continue)) {
            records_.putBack();
            return false;
        }
        data_ = records_.data();
        at_ = 0;
        return true;
    }

    RecordReader& records_;
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
};

// Layout: a 16-bit character count, the option byte, then a run count and a 32-bit phonetic size
// when their bits are set, then the characters, the runs and the phonetic block.
bool readOneSharedString(ContinuedData& data, std::u16string& out) {
    std::uint16_t count = 0;
    std::uint8_t options = 0;
    if (!data.u16(count) || !data.u8(options))
        return false;
    std::uint16_t runs = 0;
    std::uint32_t phonetic = 0;
    if ((options & kFormattingRuns) && !data.u16(runs))
        return false;
    if ((options & kPhoneticBlock) && !data.u32(phonetic))
        return false;
    if (!data.characters(count, (options & kWideCharacters) != 0, out))
        return false;
    // A string's trailing blocks may be missing at the very end of the table.
    data.skip(std::size_t{runs} * kFormattingRunBytes);
    data.skip(phonetic);
    return true;
}

} // namespace

// Bit 1 chooses a 30-bit signed integer in the upper bits; otherwise the upper 30 bits are the top
// of a double whose low 34 bits are zero. Bit 0 divides the result by 100. Example: 0x1E has bit 1
// set and bit 0 clear, so it is 30 >> 2 = 7.0.
double rkNumber(std::uint32_t rk) {
    double value = 0;
    if (rk & 0x02)
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    else
        value = std::bit_cast<double>(static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32);
    if (rk & 0x01)
        value /= 100;
    return value;
}

namespace {

// The double's bits that RK cannot keep: the low 32 and the two that hold the flags.
constexpr std::uint64_t kRkDroppedBits = 0x3FFFFFFFFull;
// Integers in [-2^29, 2^29) still fit a 32-bit signed word after the shift by 2.
constexpr double kRkIntegerLimit = 1 << 29;

// A whole number in range takes the integer form; any other value takes the double form if its
// dropped bits are zero. scaled is 0 or the divide-by-100 flag.
std::optional<std::uint32_t> rkCandidate(double value, std::uint32_t scaled) {
    if (value == std::trunc(value) && value >= -kRkIntegerLimit && value < kRkIntegerLimit)
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(value) * 4) | 0x02 | scaled;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    if ((bits & kRkDroppedBits) == 0)
        return static_cast<std::uint32_t>(bits >> 32) | scaled;
    return std::nullopt;
}

} // namespace

std::optional<std::uint32_t> rkEncoding(double value) {
    const auto exact = [value](std::optional<std::uint32_t> rk) {
        return rk &&
               std::bit_cast<std::uint64_t>(rkNumber(*rk)) == std::bit_cast<std::uint64_t>(value);
    };
    if (const auto plain = rkCandidate(value, 0); exact(plain))
        return plain;
    if (const auto hundredths = rkCandidate(value * 100, 0x01); exact(hundredths))
        return hundredths;
    return std::nullopt;
}

// Failure is sticky: once a read runs short, ok_ stays false and the position moves to the end, so
// every later read also fails and returns zero or empty. The subtraction cannot wrap, because at_
// never passes the end of the data.
bool BiffData::take(std::size_t count) {
    if (!ok_ || data_.size() - at_ < count) {
        ok_ = false;
        at_ = data_.size();
        return false;
    }
    return true;
}

std::uint8_t BiffData::u8() {
    if (!take(1))
        return 0;
    return data_[at_++];
}

std::uint16_t BiffData::u16() {
    if (!take(2))
        return 0;
    const auto value = static_cast<std::uint16_t>(data_[at_] | data_[at_ + 1] << 8);
    at_ += 2;
    return value;
}

std::int16_t BiffData::i16() {
    return static_cast<std::int16_t>(u16());
}

// The low and high words are read in separate statements, which fixes the order of the two reads.
std::uint32_t BiffData::u32() {
    const std::uint32_t low = u16();
    return low | static_cast<std::uint32_t>(u16()) << 16;
}

// Copies the eight bytes into a little-endian holder, so the result depends neither on the host's
// byte order nor on alignment.
double BiffData::f64() {
    if (!take(8))
        return 0;
    model::LeDouble value;
    std::memcpy(&value, data_.data() + at_, 8);
    at_ += 8;
    return value.get();
}

std::span<const std::uint8_t> BiffData::bytes(std::size_t count) {
    if (!take(count))
        return {};
    const auto piece = data_.subspan(at_, count);
    at_ += count;
    return piece;
}

void BiffData::skip(std::size_t count) {
    if (take(count))
        at_ += count;
}

std::u16string BiffData::string8Count() {
    return characters(u8());
}

std::u16string BiffData::string16Count() {
    return characters(u16());
}

// The option byte comes first, then the run count and phonetic size, then the characters; the runs
// and phonetic block after the text are skipped. A short record gives empty text and marks the
// data failed.
std::u16string BiffData::characters(std::size_t count) {
    const std::uint8_t options = u8();
    const std::size_t runs = (options & kFormattingRuns) ? u16() : 0;
    const std::size_t phonetic = (options & kPhoneticBlock) ? u32() : 0;
    std::u16string text;
    if (options & kWideCharacters)
        appendWideCharacters(text, bytes(count * 2));
    else
        text = narrowCharacters(bytes(count));
    skip(runs * kFormattingRunBytes);
    skip(phonetic);
    return text;
}

// The length counts encoded bytes, not characters; the code page turns those bytes into UTF-16.
std::u16string BiffData::bytes8Length(const io::CodePage& codePage) {
    return codePage.decode(bytes(u8()));
}

std::u16string BiffData::bytes16Length(const io::CodePage& codePage) {
    return codePage.decode(bytes(u16()));
}

// After putBack, the record already held is returned again without reading, keeping its type,
// length and buffer.
bool RecordReader::next() {
    if (putBack_) {
        putBack_ = false;
        return true;
    }
    if (stream_.failed() || stream_.atEnd())
        return false;
    return stream_.readRecord(type_, length_, buffer_);
}

// An early end of the records is not an error: the result is false only when the stream itself
// failed. Returning false from each stops the read and still counts as success.
bool readSharedStrings(RecordReader& records, const std::function<bool(std::u16string&&)>& each) {
    ContinuedData data(records);
    if (!data.skip(8)) // total and unique counts
        return !data.failed();
    for (;;) {
        std::u16string text;
        if (!readOneSharedString(data, text))
            return !data.failed();
        if (!each(std::move(text)))
            return true;
    }
}

// ---- RecordBuilder ------------------------------------------------------------------------

namespace {

// Converts to a little-endian holder first, so the appended bytes are in the file's order on any
// host.
template <class T> void append(std::vector<std::uint8_t>& data, T value) {
    const model::LittleEndian<T> field(value);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&field);
    data.insert(data.end(), bytes, bytes + sizeof field);
}

constexpr std::size_t kMaxCount8 = 0xFF;
constexpr std::size_t kMaxCount16 = 0xFFFF;

std::u16string_view cut(std::u16string_view text, std::size_t limit) {
    return text.substr(0, std::min(text.size(), limit));
}

} // namespace

RecordBuilder& RecordBuilder::u8(std::uint8_t value) {
    data_.push_back(value);
    return *this;
}

RecordBuilder& RecordBuilder::u16(std::uint16_t value) {
    append(data_, value);
    return *this;
}

RecordBuilder& RecordBuilder::u32(std::uint32_t value) {
    append(data_, value);
    return *this;
}

RecordBuilder& RecordBuilder::f64(double value) {
    append(data_, value);
    return *this;
}

RecordBuilder& RecordBuilder::bytes(std::span<const std::uint8_t> data) {
    data_.insert(data_.end(), data.begin(), data.end());
    return *this;
}

RecordBuilder& RecordBuilder::zeros(std::size_t count) {
    data_.insert(data_.end(), count, 0);
    return *this;
}

// A text too long for the count is cut: 300 units give a count of 255 and 255 characters.
RecordBuilder& RecordBuilder::string8Count(std::u16string_view text) {
    const std::u16string_view kept = cut(text, kMaxCount8);
    u8(static_cast<std::uint8_t>(kept.size()));
    return characters(kept);
}

RecordBuilder& RecordBuilder::string16Count(std::u16string_view text) {
    const std::u16string_view kept = cut(text, kMaxCount16);
    u16(static_cast<std::uint16_t>(kept.size()));
    return characters(kept);
}

// Always writes the wide form, two bytes per unit, with no runs and no phonetic block.
RecordBuilder& RecordBuilder::characters(std::u16string_view text) {
    u8(kWideCharacters);
    for (const char16_t c : text)
        u16(static_cast<std::uint16_t>(c));
    return *this;
}

// Encodes first, then cuts by byte count, because the length field counts bytes, up to 255.
RecordBuilder& RecordBuilder::bytes8Length(std::u16string_view text, const io::CodePage& codePage) {
    const std::string encoded = codePage.encode(text);
    const std::size_t length = std::min(encoded.size(), kMaxCount8);
    u8(static_cast<std::uint8_t>(length));
    data_.insert(data_.end(), encoded.begin(),
                 encoded.begin() + static_cast<std::ptrdiff_t>(length));
    return *this;
}

RecordBuilder& RecordBuilder::bytes16Length(std::u16string_view text,
                                            const io::CodePage& codePage) {
    const std::string encoded = codePage.encode(text);
    const std::size_t length = std::min(encoded.size(), kMaxCount16);
    u16(static_cast<std::uint16_t>(length));
    data_.insert(data_.end(), encoded.begin(),
                 encoded.begin() + static_cast<std::ptrdiff_t>(length));
    return *this;
}

// Clears the buffer after writing, so the same builder can assemble the next record.
void RecordBuilder::writeTo(io::ByteStream& stream, Biff type) {
    stream.writeRecord(static_cast<std::uint16_t>(type), static_cast<std::uint16_t>(data_.size()),
                       data_.data());
    data_.clear();
}

} // namespace vexa::excel
