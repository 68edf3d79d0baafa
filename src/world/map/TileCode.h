#pragma once
// The short byte strings that give a map cell level a meaning (bank, guild hall, house, wall
// modifier, script, light, particle system, warp), with the encoders and decoders of each kind.
// A plain value; any thread.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

class TileCode;

// A light at a tile: colour levels 0 to 255 and a range in tiles.
struct TileLight
{
    std::int32_t r = 0;
    std::int32_t g = 0;
    std::int32_t b = 0;
    float range = 0.0f;

    // All zero for a code that is not a light or is too short.
    static TileLight FromCode(const TileCode& code);
    // True unless a colour level is non-zero and the range is positive.
    bool IsNone() const;

    friend bool operator==(const TileLight&, const TileLight&) = default;
};

// A warp target: Map and Z 0 to 255, X and Y 0 to 65535 when decoded.
struct TileWarp
{
    std::int32_t map = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    friend bool operator==(const TileWarp&, const TileWarp&) = default;
};

class TileCode
{
public:
    // Codes up to this length (every kind but long scripts) need no heap buffer.
    static constexpr std::uint32_t kInlineCapacity = 12;
    // The size of the code field of the map file.
    static constexpr std::uint32_t kFieldSize = 15;

    TileCode() noexcept = default;
    // A copy of the bytes (zero bytes included).
    explicit TileCode(std::string_view bytes);
    TileCode(const TileCode& other);
    TileCode(TileCode&& other) noexcept;
    TileCode& operator=(const TileCode& other);
    TileCode& operator=(TileCode&& other) noexcept;
    ~TileCode();

    std::uint32_t GetLength() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }
    const std::uint8_t* GetBytes() const { return m_length > kInlineCapacity ? m_heap : m_inline; }
    // The byte at the index, 0 beyond the end.
    std::uint8_t GetByte(std::uint32_t index) const { return index < m_length ? GetBytes()[index] : 0; }
    std::string_view GetView() const { return {reinterpret_cast<const char*>(GetBytes()), m_length}; }

    // Null bytes with a positive count throw NullPointerException; bytes inside this code's own
    // storage throw "Requirement not met.". The code is unchanged when either is thrown.
    void SetBytes(std::uint32_t count, const void* bytes);
    void Assign(const TileCode& other);
    void Clear() noexcept;

    bool IsGuildHall() const { return GetFirst() == 'G'; }
    bool IsHouse() const { return GetFirst() == 'H'; }
    bool IsWallModifier() const { return GetFirst() == 'x'; }
    bool IsWarp() const { return GetFirst() == 'W'; }
    bool IsLight() const;
    bool IsParticles() const;
    // Any "s" code that is neither a light nor a particles code.
    bool IsScript() const;

    // The second byte, 0 when missing or of another kind.
    std::int32_t GetGuildHall() const;
    std::int32_t GetHouse() const;
    // -1 when not a wall modifier, 0 for "x" alone, else the second byte.
    std::int32_t GetWallModifier() const;
    // Latin-1, up to the first zero byte, trimmed; empty for another kind.
    std::u16string GetScript() const;
    // The decimal digits after "sPS"; -1 when there are none or for another kind.
    std::int32_t GetParticleSystem() const;
    TileWarp GetWarp() const;

    void SetBank();
    void SetGuildHall(std::uint8_t number);
    void SetHouse(std::uint8_t number);
    void SetWallModifier(std::uint8_t modifier);
    // Trimmed, Latin-1 ("?" for characters above 255), with "s" in front.
    void SetScript(std::u16string_view name);
    // "sPS" and the number when it lies in 0 to 999, "sPS" alone otherwise.
    void SetParticles(std::int32_t number);
    static TileCode FromLight(const TileLight& light);
    // Map and Z keep only their low byte.
    static TileCode FromWarp(const TileWarp& warp);

    // True when the code has no effect.
    bool IsInert() const;

    // The length is the position of the last non-zero byte plus one.
    static TileCode FromField(const std::uint8_t* field);
    // The first 15 bytes, zero-padded.
    void ToField(std::uint8_t* field) const;

    friend bool operator==(const TileCode& a, const TileCode& b) noexcept;
    // Shorter codes first, then the bytes as unsigned values.
    friend std::strong_ordering operator<=>(const TileCode& a, const TileCode& b) noexcept;

private:
    std::uint8_t GetFirst() const { return m_length != 0 ? GetBytes()[0] : 0; }
    bool StartsWith(std::string_view prefix) const;
    void SetTwoBytes(char kind, std::uint8_t value);

    std::uint32_t m_length = 0;
    union
    {
        std::uint8_t m_inline[kInlineCapacity] = {};
        std::uint8_t* m_heap;
    };
};

} // namespace Corvanth
