#pragma once
// Fields of on-disk records. Every file integer and double is little-endian whatever the
// machine's order; a record struct made of these types is a byte image of the record, with
// alignment 1, so that it can be copied to and from record data as it stands.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vexa::model {

template <class T> class LittleEndian {
    static_assert(std::is_arithmetic_v<T> && sizeof(T) <= 8);

public:
    constexpr LittleEndian() = default;
    // Implicit both ways, so that a field reads and is assigned like the number it holds.
    constexpr LittleEndian(T value) { set(value); }
    constexpr operator T() const { return get(); }

    constexpr T get() const {
        Bits bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bits |= static_cast<Bits>(static_cast<Bits>(bytes_[i]) << (8 * i));
        return std::bit_cast<T>(bits);
    }
    constexpr void set(T value) {
        const auto bits = std::bit_cast<Bits>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bytes_[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }

private:
    using Bits = std::conditional_t<
        sizeof(T) == 1, std::uint8_t,
        std::conditional_t<sizeof(T) == 2, std::uint16_t,
                           std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;

    std::array<std::uint8_t, sizeof(T)> bytes_{};
};

using LeUint16 = LittleEndian<std::uint16_t>;
using LeInt16 = LittleEndian<std::int16_t>;
using LeUint32 = LittleEndian<std::uint32_t>;
using LeInt32 = LittleEndian<std::int32_t>;
using LeDouble = LittleEndian<double>;

static_assert(sizeof(LeUint16) == 2 && alignof(LeUint16) == 1);
static_assert(sizeof(LeInt32) == 4 && alignof(LeInt32) == 1);
static_assert(sizeof(LeDouble) == 8 && alignof(LeDouble) == 1);
static_assert(std::is_trivially_copyable_v<LeDouble>);
static_assert(LeInt32(-2).get() == -2 && LeDouble(0.5).get() == 0.5);

} // namespace vexa::model
