// Little-endian record fields hold the bytes of the file whatever the machine's order.

#include "model/model.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace vexa::model {
namespace {

// Copies the field's raw storage byte for byte, so the test sees the order in memory on any host.
template <class Field> std::array<std::uint8_t, sizeof(Field)> bytesOf(const Field& field) {
    std::array<std::uint8_t, sizeof(Field)> bytes{};
    std::memcpy(bytes.data(), &field, sizeof field);
    return bytes;
}

// Each type stores its low byte first: 0x1234 as 34 12, -2 in two's complement as FE FF FF FF, and
// the double 1.0 with its high bytes F0 3F last.
TEST(LittleEndian, FieldsStoreTheLowByteFirstAndReadBackTheirValue) {
    EXPECT_EQ(bytesOf(LeUint16(0x1234)), (std::array<std::uint8_t, 2>{0x34, 0x12}));
    EXPECT_EQ(bytesOf(LeInt32(-2)), (std::array<std::uint8_t, 4>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(bytesOf(LeDouble(1.0)), (std::array<std::uint8_t, 8>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    // A default-constructed field reads zero, and both assignment and set store a value that reads
    // back.
    LeInt16 field;
    EXPECT_EQ(field.get(), 0) << "a new field is zero";
    field = std::int16_t{-300};
    EXPECT_EQ(field, -300);
    field.set(7);
    EXPECT_EQ(field.get(), 7);
}

} // namespace
} // namespace vexa::model
