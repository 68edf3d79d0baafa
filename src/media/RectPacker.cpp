/*
 * Places a set of rectangles on one page without overlap, using a skyline: for every page column,
 * the height already taken. Pack sorts the rectangles by area and calls TryPack on growing trial
 * pages until all fit, then trims the page to the space used. Positions are written into the
 * stored rectangles, so GetRect, GetPageSize and GetFillRatio give the result of the latest Pack.
 */
#include "media/RectPacker.h"

#include "core/Exceptions.h"

#include <algorithm>

namespace Corvanth
{

void PackedRect::SetBounds(std::uint32_t left, std::uint32_t top, std::uint32_t right, std::uint32_t bottom)
{
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
}

void PackedRect::GetPosition(std::uint32_t& x, std::uint32_t& y) const
{
    x = m_x;
    y = m_y;
}

void PackedRect::SetPosition(std::uint32_t x, std::uint32_t y)
{
    m_x = x;
    m_y = y;
}

void RectPacker::AddRect(const PackedRect& rect)
{
    m_rects.push_back(rect);
}

PackedRect RectPacker::GetRect(std::size_t index) const
{
    return GetRectRef(index);
}

const PackedRect& RectPacker::GetRectRef(std::size_t index) const
{
    if (index >= m_rects.size())
        ThrowArgumentOutOfRangeException("index");
    return m_rects[index];
}

void RectPacker::GetPageSize(std::uint32_t& width, std::uint32_t& height) const
{
    width = m_pageWidth;
    height = m_pageHeight;
}

float RectPacker::GetFillRatio() const
{
    // Rectangles of 4x4 and 2x2 on a 6x4 page give 20 / 24, about 0.83. The areas are summed in 64
    // bits, and Pack leaves both page sides at least 1, so the divisor is not zero after it.
    std::uint64_t area = 0;
    for (const PackedRect& rect : m_rects)
        area += static_cast<std::uint64_t>(rect.GetWidth()) * rect.GetHeight();
    return static_cast<float>(static_cast<double>(area) /
                              (static_cast<double>(m_pageWidth) * static_cast<double>(m_pageHeight)));
}

bool RectPacker::TryPack(std::uint64_t width, std::uint64_t height, const std::vector<PackedRect*>& sorted)
{
    // The trial page is 64-bit so that doubling never wraps; a skyline too wide to allocate ends
    // the packing with std::bad_alloc.
    if (width > m_skyline.max_size())
        throw std::bad_alloc();
    m_skyline.assign(static_cast<std::size_t>(width), 0);
    for (PackedRect* rect : sorted)
    {
        const std::uint64_t w = rect->GetWidth();
        const std::uint64_t h = rect->GetHeight();
        bool found = false;
        std::uint64_t bestX = 0;
        std::uint64_t bestY = 0;
        for (std::uint64_t x = 0; x < width; ++x)
        {
            // Within a flat stretch only the leftmost column is tried, so candidates are column 0
            // and the places where the skyline steps.
            if (x != 0 && m_skyline[x] == m_skyline[x - 1])
                continue;
            // Columns further right would overhang even more, so the search ends here.
            if (x + w > width)
                break;
            // The rectangle rests on the highest column beneath it.
            std::uint64_t y = 0;
            for (std::uint64_t column = x; column < x + w; ++column)
                y = std::max(y, m_skyline[column]);
            // Too tall at this spot, but the skyline may be lower further right.
            if (y + h > height)
                continue;
            // Ties go to the later candidate.
            if (!found || x + y <= bestX + bestY)
            {
                found = true;
                bestX = x;
                bestY = y;
            }
        }
        // Positions already written by this failed trial are overwritten by the next one, which
        // starts from a flat skyline.
        if (!found)
            return false;
        rect->SetPosition(static_cast<std::uint32_t>(bestX), static_cast<std::uint32_t>(bestY));
        // All covered columns rise to the rectangle's far edge; a gap left beneath it is not used
        // again.
        std::fill(m_skyline.begin() + static_cast<std::ptrdiff_t>(bestX),
                  m_skyline.begin() + static_cast<std::ptrdiff_t>(bestX + w), bestY + h);
    }
    return true;
}

void RectPacker::Pack()
{
    std::uint64_t maxWidth = 0;
    std::uint64_t maxHeight = 0;
    for (const PackedRect& rect : m_rects)
    {
        maxWidth = std::max<std::uint64_t>(maxWidth, rect.GetWidth());
        maxHeight = std::max<std::uint64_t>(maxHeight, rect.GetHeight());
    }
    // The trial page starts at the smallest powers of two that hold the widest and the tallest
    // rectangle: 300 by 5 starts at 512 by 8.
    std::uint64_t width = 1;
    std::uint64_t height = 1;
    while (width < maxWidth)
        width *= 2;
    while (height < maxHeight)
        height *= 2;

    // Pointers are sorted instead of the rectangles, so indices keep the order of AddRect. They
    // stay valid because m_rects does not change size during packing.
    std::vector<PackedRect*> sorted;
    sorted.reserve(m_rects.size());
    for (PackedRect& rect : m_rects)
        sorted.push_back(&rect);
    std::sort(sorted.begin(), sorted.end(),
              [](const PackedRect* a, const PackedRect* b)
              {
                  return static_cast<std::uint64_t>(a->GetWidth()) * a->GetHeight() >
                         static_cast<std::uint64_t>(b->GetWidth()) * b->GetHeight();
              });

    if (!TryPack(width, height, sorted))
    {
        // Growth alternates between the sides to keep the page near its first proportions: after
        // 4x4 come 8x4, 4x8, 8x8, then 16x8, 8x16, 16x16.
        for (;;)
        {
            width *= 2;
            if (TryPack(width, height, sorted))
                break;
            width /= 2;
            height *= 2;
            if (TryPack(width, height, sorted))
                break;
            width *= 2;
            if (TryPack(width, height, sorted))
                break;
        }
    }
    m_skyline.clear();
    m_skyline.shrink_to_fit();

    // The final page is the bounding box of the placed rectangles and need not be a power of two.
    // Starting at 1 gives an empty packer a 1x1 page.
    std::uint64_t usedWidth = 1;
    std::uint64_t usedHeight = 1;
    for (const PackedRect& rect : m_rects)
    {
        usedWidth = std::max<std::uint64_t>(usedWidth, std::uint64_t(rect.GetX()) + rect.GetWidth());
        usedHeight = std::max<std::uint64_t>(usedHeight, std::uint64_t(rect.GetY()) + rect.GetHeight());
    }
    m_pageWidth = static_cast<std::uint32_t>(usedWidth);
    m_pageHeight = static_cast<std::uint32_t>(usedHeight);
}

} // namespace Corvanth
