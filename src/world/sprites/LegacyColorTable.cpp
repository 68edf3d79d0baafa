/*
 * Decodes twelve bytes into a 3 by 4 colour table, where 255 stands for 1.0, and builds a matrix
 * from two such tables.
 */
#include "LegacyColorTable.h"

namespace Corvanth
{

void LegacyColorTable::SetIdentity()
{
    Clear();
    At(0, 0) = At(1, 1) = At(2, 2) = 255;
}

LegacyColorTable DecodeLegacyColorBytes(const std::uint8_t* bytes)
{
    LegacyColorTable table;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            const int b = bytes[r + 3 * c];
            double v = 0.0;
            // 191 gives 64 / 64 = 1.0, stored as 255; 1 gives -127 / 63.5 = -2.0, stored as -510;
            // 0 stays 0.
            if (b >= 128)
                v = (b - 127) / 64.0;
            else if (b != 0)
                v = (b - 128) / 63.5;
            const float level = static_cast<float>(v);
            table.At(r, c) = static_cast<std::int32_t>(static_cast<double>(level) * 255.0);
        }
    }
    return table;
}

Matrix4 MakeLegacyColorMatrix(const LegacyColorTable& t, const LegacyColorTable& u)
{
    Matrix4 matrix = Matrix4::Identity();
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            matrix[static_cast<std::size_t>(4 * c + r)] = static_cast<float>(t.At(r, c) / 255.0);
        // Only the fourth column of u is used, added to that of t.
        matrix[static_cast<std::size_t>(12 + r)] = static_cast<float>((t.At(r, 3) + u.At(r, 3)) / 255.0);
    }
    return matrix;
}

} // namespace Corvanth
