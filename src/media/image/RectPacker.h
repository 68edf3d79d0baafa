#pragma once
// Lays the frames of an image chain out on one texture page: rectangles are placed without
// overlap by a skyline on a power-of-two trial page that grows until all fit, and the page
// reported is the extent actually used. Used by one thread at a time (the chain loader).

#include <cstdint>
#include <vector>

namespace Corvanth
{

// Only the size of the bounds matters for placement; the bounds themselves are kept.
class PackedRect
{
public:
    void SetBounds(std::uint32_t left, std::uint32_t top, std::uint32_t right, std::uint32_t bottom);
    std::uint32_t GetLeft() const { return m_left; }
    std::uint32_t GetTop() const { return m_top; }
    std::uint32_t GetRight() const { return m_right; }
    std::uint32_t GetBottom() const { return m_bottom; }
    std::uint32_t GetWidth() const { return m_right - m_left; }
    std::uint32_t GetHeight() const { return m_bottom - m_top; }

    // The top-left corner on the page, valid after RectPacker::Pack.
    void GetPosition(std::uint32_t& x, std::uint32_t& y) const;
    std::uint32_t GetX() const { return m_x; }
    std::uint32_t GetY() const { return m_y; }
    void SetPosition(std::uint32_t x, std::uint32_t y);

private:
    std::uint32_t m_left = 0;
    std::uint32_t m_top = 0;
    std::uint32_t m_right = 0;
    std::uint32_t m_bottom = 0;
    std::uint32_t m_x = 0;
    std::uint32_t m_y = 0;
};

class RectPacker
{
public:
    RectPacker() = default;

    void AddRect(const PackedRect& rect);
    // Places every rectangle; a page too large to allocate throws std::bad_alloc.
    void Pack();

    std::size_t GetRectCount() const { return m_rects.size(); }
    // An index at or past the count throws "index: Value out of range.".
    PackedRect GetRect(std::size_t index) const;
    const PackedRect& GetRectRef(std::size_t index) const;
    void GetPageSize(std::uint32_t& width, std::uint32_t& height) const;
    std::uint32_t GetPageWidth() const { return m_pageWidth; }
    std::uint32_t GetPageHeight() const { return m_pageHeight; }
    // Sum of the rectangles' areas over the page's area.
    float GetFillRatio() const;

    // Placement one rectangle at a time on a page of fixed size, for a page filled over time:
    // OpenPage forgets every rectangle and starts an empty page, Insert places the rectangle by the
    // rule of Pack (lowest x + y on the skyline, ties to the greater x), appends it with its position
    // and grows the page size to the extent used; false, with nothing changed, when it does not fit.
    // Pack discards the open page.
    void OpenPage(std::uint32_t width, std::uint32_t height);
    bool Insert(PackedRect& rect);

private:
    struct SkylineRun
    {
        std::uint64_t x;
        std::uint64_t width;
        std::uint64_t y;
    };

    bool TryPack(std::uint64_t width, std::uint64_t height, const std::vector<PackedRect*>& sorted);
    // The best position for a w x h rectangle on the current skyline within width x height.
    bool FindPosition(std::uint64_t w, std::uint64_t h, std::uint64_t width, std::uint64_t height,
                      std::uint64_t& bestX, std::uint64_t& bestY) const;
    // Sets the skyline over [left, right) to y.
    void Raise(std::uint64_t left, std::uint64_t right, std::uint64_t y);

    std::vector<PackedRect> m_rects;
    std::uint32_t m_pageWidth = 1;
    std::uint32_t m_pageHeight = 1;
    std::vector<SkylineRun> m_skyline;
    std::vector<SkylineRun> m_scratch;
    // The page of Insert; 0 while none is open.
    std::uint64_t m_openWidth = 0;
    std::uint64_t m_openHeight = 0;
};

} // namespace Corvanth
