#pragma once
// A display's resolution in pixels. A plain value; any thread. Modes order by pixel count (taken
// as unsigned 32-bit), then width, then height, so a set of modes lists the smallest first and
// keeps one element per resolution.

#include <cstdint>
#include <string>

namespace Corvanth
{

class DisplayMode
{
public:
    constexpr DisplayMode() = default;
    constexpr DisplayMode(std::int32_t width, std::int32_t height) : m_width(width), m_height(height) {}

    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    std::uint32_t GetPixelCount() const
    {
        return static_cast<std::uint32_t>(m_width) * static_cast<std::uint32_t>(m_height);
    }
    bool IsValid() const { return GetPixelCount() != 0; }

    // "{Width}x{Height}", for example "1024x768"; "-" for a mode without pixels.
    std::u16string ToString() const;

    bool operator==(const DisplayMode&) const = default;
    bool operator<(const DisplayMode& other) const;

private:
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
};

} // namespace Corvanth
