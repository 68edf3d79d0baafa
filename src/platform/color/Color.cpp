/*
 * Builds, compares, blends and gamma-converts four-byte colours without keeping any state. Floats
 * are clamped first and then truncated to bytes; a named colour is parsed from its own text,
 * overridden by stored floats and sent down that same path. The frame conversion works on
 * un-premultiplied channels and uses the clamped gamma functions.
 */
#include "Color.h"

#include "core/Exceptions.h"
#include "core/Text.h"
#include "data/storage/StorageObject.h"

#include <array>
#include <cmath>
#include <string>

namespace Corvanth
{

namespace
{

constexpr float kGamma = 2.2f;
constexpr float kInverseGamma = 1.0f / 2.2f;
// 1/255 to seven significant digits, as the colour conversions have always used it.
constexpr float kByteScale = 0.003921569f;

// NaN counts as 0 so that no byte conversion ever sees it.
float ClampUnit(float value)
{
    if (!(value > 0.0f))
        return 0.0f;
    if (value >= 1.0f)
        return 1.0f;
    return value;
}

// Needs a value already clamped to [0, 1], since converting an out-of-range float to a byte is
// undefined. 0.5 gives 127.5 and so 127.
std::uint8_t TruncateToByte(float unit)
{
    return static_cast<std::uint8_t>(unit * 255.0f);
}

// Up to four numbers separated by "," or ";", each read as the C library's atof reads (in the C
// locale); missing ones are 0 and text after the fourth is ignored.
std::array<float, 4> ParseFloatGroups(std::string_view text)
{
    std::array<float, 4> values{};
    std::size_t start = 0;
    // A start equal to the length is still a valid, empty group, as after the separator in "1,".
    // "0.5;1" gives 0.5, 1, 0, 0.
    for (std::size_t index = 0; index < values.size() && start <= text.size(); ++index)
    {
        std::size_t end = text.find_first_of(",;", start);
        std::string_view group = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        values[index] = static_cast<float>(ParseDouble(group));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return values;
}

} // namespace

Color ColorFromFloats(float r, float g, float b, float a)
{
    return Color{TruncateToByte(ClampUnit(a)), TruncateToByte(ClampUnit(r)), TruncateToByte(ClampUnit(g)),
                 TruncateToByte(ClampUnit(b))};
}

void ColorFromStorage(std::string_view name, StorageObject* storage, Color& color)
{
    if (storage == nullptr)
        ThrowNullPointerException("storage");
    std::array<float, 4> components = ParseFloatGroups(name);
    std::string key(name);
    const char* suffixes[] = {".R", ".G", ".B"};
    for (std::size_t index = 0; index < 3; ++index)
    {
        // Cuts off the previous suffix, so that ".G" follows the name and not ".R".
        key.resize(name.size());
        key += suffixes[index];
        if (storage->HasFloat(key))
            components[index] = storage->GetFloat(key);
    }
    key.resize(name.size());
    key += ".A";
    // A fourth number in the name has no effect: "1,0,0,0.5" is opaque unless ".A" is stored.
    float alpha = storage->HasFloat(key) ? storage->GetFloat(key) : 1.0f;
    color = ColorFromFloats(components[0], components[1], components[2], alpha);
}

bool ColorEquals(Color left, Color right)
{
    return left.a == right.a && left.r == right.r && left.g == right.g && left.b == right.b;
}

bool ColorNotEquals(Color left, Color right)
{
    return !ColorEquals(left, right);
}

// With top alpha 128 and red 64 over opaque red 200, 127 remains: 200 * 127 / 255 truncates to 99,
// and red becomes 163. The clamp matters when a channel exceeds its own alpha.
Color PremultipliedOver(Color top, Color bottom)
{
    const unsigned remaining = 255u - top.a;
    auto over = [remaining](std::uint8_t topByte, std::uint8_t bottomByte)
    {
        unsigned value = topByte + bottomByte * remaining / 255u;
        return static_cast<std::uint8_t>(value > 255u ? 255u : value);
    };
    return Color{over(top.a, bottom.a), over(top.r, bottom.r), over(top.g, bottom.g), over(top.b, bottom.b)};
}

float ToLinear(float x)
{
    return std::pow(x, kGamma);
}

float ToGamma(float x)
{
    return std::pow(x, kInverseGamma);
}

float ToLinearClamped(float x, bool allowAbove)
{
    // Written as a negation to catch NaN as well as negatives, whose fractional power would be
    // NaN.
    if (!(x > 0.0f))
        return 0.0f;
    if (x >= 1.0f && !allowAbove)
        return 1.0f;
    return ToLinear(x);
}

float ToGammaClamped(float x, bool allowAbove)
{
    if (!(x > 0.0f))
        return 0.0f;
    if (x >= 1.0f && !allowAbove)
        return 1.0f;
    return ToGamma(x);
}

float GammaConvert(int mode, bool usingSrgb, float x)
{
    if (mode == 0 && usingSrgb)
        return ToLinearClamped(x, false);
    if (mode == 2 && !usingSrgb)
        return ToGammaClamped(x, false);
    return x;
}

// Mode 2 without sRGB, alpha 128, channel 64: 0.25098 / 0.50196 is 0.5, its gamma form 0.7297, and
// times alpha 0.3663, giving byte 93.
Color ConvertColorForFrame(Color color, int mode, bool usingSrgb)
{
    const float alpha = color.a * kByteScale;
    float channels[3] = {color.r * kByteScale, color.g * kByteScale, color.b * kByteScale};
    for (float& channel : channels)
    {
        // Un-premultiply, convert and premultiply again; a transparent colour keeps its channels.
        if (alpha > 0.0f)
            channel = GammaConvert(mode, usingSrgb, channel / alpha) * alpha;
        channel = ClampUnit(channel);
    }
    // The 0.001 keeps an unconverted byte from dropping by one in truncation; a full channel gives
    // 255.255, which still fits.
    auto toByte = [](float channel) { return static_cast<std::uint8_t>((channel + 0.001f) * 255.0f); };
    return Color{color.a, toByte(channels[0]), toByte(channels[1]), toByte(channels[2])};
}

// The double product is exact, so only the narrowing rounds, and 255 comes out as exactly 1.
float ByteToUnit(std::uint8_t byte)
{
    return static_cast<float>(static_cast<double>(byte) * 0.003921568859368563);
}

} // namespace Corvanth
