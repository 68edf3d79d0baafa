/*
 * Checks how twelve packed bytes become a color table of signed levels, where 255 stands for 1.0,
 * and how two such tables combine into one matrix.
 */
#include "world/sprites/LegacyColorTable.h"

#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

TEST(LegacyColorTableTest, BytesBecomeSignedLevelsOf255)
{
    // From 128 up the rows fit (byte - 127) x 510 / 128 cut toward zero, so 191 gives 255; below
    // that they fit (byte - 128) x 510 / 127, so 64 gives -257. Byte 0 stands apart and gives 0,
    // which keeps the untouched entries at zero.
    const std::pair<std::uint8_t, std::int32_t> cases[] = {{0, 0},     {128, 3},  {255, 510}, {127, -4},
                                                           {64, -257}, {1, -510}, {191, 255}};
    for (const auto& [byte, level] : cases)
    {
        std::uint8_t bytes[12] = {};
        // Row 1, column 2 is byte 1 + 3 x 2.
        bytes[7] = byte;
        const LegacyColorTable table = DecodeLegacyColorBytes(bytes);
        EXPECT_EQ(table.At(1, 2), level) << int(byte);
        EXPECT_EQ(table.values[6], level) << int(byte);
        int others = 0;
        for (std::int32_t value : table.values)
            others += value != 0;
        EXPECT_EQ(others, level != 0 ? 1 : 0) << int(byte);
    }
}

TEST(LegacyColorTableTest, MatrixTakesTheTableAndBothOffsets)
{
    LegacyColorTable table;
    table.SetIdentity();
    LegacyColorTable second;
    second.At(0, 3) = 51;
    second.At(2, 3) = -255;
    // Only the last column of the second table counts, so this entry must leave no trace. The two
    // 51s add up to 102 / 255 = 0.4 in element 12.
    second.At(1, 1) = 999;
    table.At(0, 3) = 51;
    Matrix4 expected = Matrix4::Identity();
    expected[12] = static_cast<float>(102 / 255.0);
    expected[14] = -1.0f;
    EXPECT_TRUE(Matrix4Equals(MakeLegacyColorMatrix(table, second), expected))
        << FormatMatrix4(MakeLegacyColorMatrix(table, second));

    table.At(1, 0) = 510;
    const Matrix4 matrix = MakeLegacyColorMatrix(table, LegacyColorTable());
    EXPECT_EQ(matrix[1], 2.0f) << "row 1, column 0 in column order";
    EXPECT_EQ(matrix[15], 1.0f);
    EXPECT_EQ(matrix[3], 0.0f);
    table.Clear();
    EXPECT_EQ(table.values, LegacyColorTable().values);
}

} // namespace
} // namespace Corvanth::Testing
