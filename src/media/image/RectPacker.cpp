/*
 * Places rectangles against a skyline, the height already taken at each x, in two ways that share
 * m_rects, m_skyline and the page size. Pack takes what AddRect collected and runs TryPack on
 * larger and larger pages, each trial starting from a flat skyline. Insert carries one skyline on
 * from call to call and needs OpenPage before it. Both ask FindPosition for a spot and then let
 * Raise lift the skyline over it, so gaps left below the skyline are not filled later.
 */
#include "RectPacker.h"

#include "core/Exceptions.h"

#include <algorithm>
#include <new>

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
    // Areas are summed in 64 bits because one product of two 32-bit sides can already pass 32
    // bits. The page sides start at 1, so an empty packer divides by 1 and gives 0.
    std::uint64_t area = 0;
    for (const PackedRect& rect : m_rects)
        area += static_cast<std::uint64_t>(rect.GetWidth()) * rect.GetHeight();
    return static_cast<float>(static_cast<double>(area) /
                              (static_cast<double>(m_pageWidth) * static_cast<double>(m_pageHeight)));
}

bool RectPacker::TryPack(std::uint64_t width, std::uint64_t height, const std::vector<PackedRect*>& sorted)
{
    // Positions are 32-bit: a trial page wider than that ends the packing as running out would.
    if (width > (std::uint64_t{1} << 32))
        throw std::bad_alloc();
    // The skyline is kept as maximal runs of equal height, so each candidate is a run's start.
    m_skyline.assign(1, SkylineRun{0, width, 0});
    // The pointers lead into m_rects, so positions are written in place. A failed trial leaves
    // some behind, and the next trial overwrites them.
    for (PackedRect* rect : sorted)
    {
        const std::uint64_t w = rect->GetWidth();
        const std::uint64_t h = rect->GetHeight();
        std::uint64_t bestX = 0;
        std::uint64_t bestY = 0;
        const bool found = FindPosition(w, h, width, height, bestX, bestY);
        if (!found)
            return false;
        rect->SetPosition(static_cast<std::uint32_t>(bestX), static_cast<std::uint32_t>(bestY));
        Raise(bestX, bestX + w, bestY + h);
    }
    return true;
}

bool RectPacker::FindPosition(std::uint64_t w, std::uint64_t h, std::uint64_t width, std::uint64_t height,
                              std::uint64_t& bestX, std::uint64_t& bestY) const
{
    bool found = false;
    for (std::size_t i = 0; i < m_skyline.size(); ++i)
    {
        const std::uint64_t x = m_skyline[i].x;
        // Runs are ordered by x, so once one candidate sticks out on the right all later ones do
        // too.
        if (x + w > width)
            break;
        // The rectangle rests on the highest run it spans, not just on the run it starts at.
        std::uint64_t y = 0;
        for (std::size_t j = i; j < m_skyline.size() && m_skyline[j].x < x + w; ++j)
            y = std::max(y, m_skyline[j].y);
        // Too tall here does not end the search, since a run further right may be lower.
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
    return found;
}

void RectPacker::OpenPage(std::uint32_t width, std::uint32_t height)
{
    m_rects.clear();
    m_openWidth = width;
    m_openHeight = height;
    m_skyline.assign(1, SkylineRun{0, width, 0});
    m_pageWidth = 1;
    m_pageHeight = 1;
}

bool RectPacker::Insert(PackedRect& rect)
{
    if (m_openWidth == 0 || m_openHeight == 0)
        return false;
    const std::uint64_t w = rect.GetWidth();
    const std::uint64_t h = rect.GetHeight();
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    if (!FindPosition(w, h, m_openWidth, m_openHeight, x, y))
        return false;
    rect.SetPosition(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    Raise(x, x + w, y + h);
    // The list stores a copy, so the position has to be set before this.
    m_rects.push_back(rect);
    m_pageWidth = static_cast<std::uint32_t>(std::max<std::uint64_t>(m_pageWidth, x + w));
    m_pageHeight = static_cast<std::uint32_t>(std::max<std::uint64_t>(m_pageHeight, y + h));
    return true;
}

void RectPacker::Raise(std::uint64_t left, std::uint64_t right, std::uint64_t y)
{
    // The new skyline is built in m_scratch from left to right and swapped in at the end. Raising
    // [0, 4) to 4 on a flat run of width 8 gives (0, 4, 4) and (4, 4, 0); raising [4, 8) to 4 then
    // merges both into (0, 8, 4).
    m_scratch.clear();
    auto append = [this](std::uint64_t x, std::uint64_t runWidth, std::uint64_t runY)
    {
        if (runWidth == 0)
            return;
        // Merging neighbours of equal height keeps the runs maximal, which FindPosition relies on
        // for its candidates. It works only because pieces arrive in order of x without gaps.
        if (!m_scratch.empty() && m_scratch.back().y == runY)
            m_scratch.back().width += runWidth;
        else
            m_scratch.push_back(SkylineRun{x, runWidth, runY});
    };
    bool placed = false;
    for (const SkylineRun& run : m_skyline)
    {
        const std::uint64_t end = run.x + run.width;
        if (end <= left || run.x >= right)
        {
            // Callers pass a left that is the start of a run, so a span with any width is placed
            // by the overlap branch below. Only an empty span gets here unplaced, and append drops
            // it.
            if (run.x >= right && !placed)
            {
                append(left, right - left, y);
                placed = true;
            }
            append(run.x, run.width, run.y);
            continue;
        }
        if (run.x < left)
            append(run.x, left - run.x, run.y);
        if (!placed)
        {
            append(left, right - left, y);
            placed = true;
        }
        if (end > right)
            append(right, end - right, run.y);
    }
    m_skyline.swap(m_scratch);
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
    // The smallest powers of two that hold the widest and the tallest rectangle, such as 8 for a
    // width of 5. Without rectangles the page stays 1 x 1 and the first trial succeeds.
    std::uint64_t width = 1;
    std::uint64_t height = 1;
    while (width < maxWidth)
        width *= 2;
    while (height < maxHeight)
        height *= 2;

    std::vector<PackedRect*> sorted;
    sorted.reserve(m_rects.size());
    for (PackedRect& rect : m_rects)
        sorted.push_back(&rect);
    // Large areas go first, while the skyline is still low and open. The order among equal areas
    // is unspecified.
    std::sort(sorted.begin(), sorted.end(),
              [](const PackedRect* a, const PackedRect* b)
              {
                  return static_cast<std::uint64_t>(a->GetWidth()) * a->GetHeight() >
                         static_cast<std::uint64_t>(b->GetWidth()) * b->GetHeight();
              });

    if (!TryPack(width, height, sorted))
    {
        // Each round tries double width, double height, then both, and the next round starts from
        // the last. After 4 x 4 come 8 x 4, 4 x 8, 8 x 8, 16 x 8 and so on.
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
    // The trials have overwritten the skyline an open page was using, so zero sides make Insert
    // refuse until the next OpenPage.
    m_openWidth = 0;
    m_openHeight = 0;
    m_skyline.clear();
    m_skyline.shrink_to_fit();
    m_scratch.clear();
    m_scratch.shrink_to_fit();

    // Two 5 x 3 rectangles fail on 8 x 4 and fit side by side on 16 x 4, yet the page reported is
    // 10 x 3.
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
