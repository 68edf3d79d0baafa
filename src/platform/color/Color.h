#pragma once
// The packed colour that the renderer, the text renderer and the GUI share, with its conversions
// between gamma and linear form. Plain values and pure functions; any thread (the sRGB question
// goes to the caller, or to the OpenGL context on the main thread).

#include <cstdint>
#include <string_view>

namespace Corvanth
{

class StorageObject;

// Four bytes in memory order A, R, G, B (A in the low byte of the little-endian 32-bit number).
// Drawing treats R, G and B as premultiplied by A.
struct Color
{
    std::uint8_t a = 0;
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    static constexpr Color FromArgb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        return Color{a, r, g, b};
    }
    // The packed number: A in bits 0-7, R 8-15, G 16-23, B 24-31.
    static constexpr Color FromPacked(std::uint32_t packed)
    {
        return Color{static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
                     static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 24)};
    }
    constexpr std::uint32_t ToPacked() const
    {
        return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(r) << 8 |
               static_cast<std::uint32_t>(g) << 16 | static_cast<std::uint32_t>(b) << 24;
    }

    bool operator==(const Color&) const = default;
};

static_assert(sizeof(Color) == 4);

// Each component clamped to [0, 1] and truncated (not rounded) to a byte; no premultiplication.
Color ColorFromFloats(float r, float g, float b, float a);

// Reads the colour named name: first the name itself as a colour text, then the floats under
// name + ".R", ".G", ".B" and ".A" of the storage object (or its parents) where present; alpha
// is 1 unless ".A" is there.
void ColorFromStorage(std::string_view name, StorageObject* storage, Color& color);

bool ColorEquals(Color left, Color right);
bool ColorNotEquals(Color left, Color right);

// top over bottom, both premultiplied; each byte clamped.
Color PremultipliedOver(Color top, Color bottom);

// Gamma is the power law with exponent 2.2 (not the piecewise sRGB curve), in single precision.
float ToLinear(float x);
float ToGamma(float x);
float ToLinearClamped(float x, bool allowAbove);
float ToGammaClamped(float x, bool allowAbove);
// mode 0: gamma form, made linear when usingSrgb; mode 2: linear form, made gamma form when not
// usingSrgb; mode 1 and the rest: as given.
float GammaConvert(int mode, bool usingSrgb, float x);

// The colour as it is to reach the frame: un-premultiplied, converted for the colour mode and
// premultiplied again; alpha is kept.
Color ConvertColorForFrame(Color color, int mode, bool usingSrgb);

// byte x the single-precision value of 1/255.
float ByteToUnit(std::uint8_t byte);

} // namespace Corvanth
