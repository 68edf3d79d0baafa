/*
 * Adds coloured lights onto a coarse grid of linear float cells and turns the grid into a small
 * byte texture. LightingPass calls Begin, then AddLight for each light, then Upload and Draw;
 * Begin sets the geometry and the fill that the others rely on. Cells stay unclamped floats until
 * WritePixels converts them through a lookup table. The flags m_filled, m_unlit and m_textureUnlit
 * carry over between frames and let an unlit view skip refilling and uploading.
 */
#include "LightMap.h"

#include "core/GC.h"
#include "gui/Painter.h"
#include "platform/gl/GLTextureBuffer.h"
#include "platform/image/BufferImage.h"
#include "platform/image/FormattedImage.h"
#include "platform/image/Image.h"
#include "platform/image/ImageBuffer.h"
#include "platform/image/ImageLock.h"
#include "platform/image/PixelFormat.h"
#include "world/particles/FreeStandingLight.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace Corvanth
{
namespace
{

// Horizontal and vertical pixels in units of the light radius: a cell is √2/64 of a unit wide
// and √2/32 high, the diagonal of an isometric tile.
constexpr float kUnitsPerPixelX = 0.022097087f;
constexpr float kUnitsPerPixelY = 0.044194173f;

// Adding 0.001 before the truncation keeps results that fall just short of a whole step from
// losing a byte: 1.0 gives 255.255 and so 255, while a linear 0.5 gives 127.755 and so 127.
std::uint8_t ConvertDirectly(float value, bool linear)
{
    // The clamp has to come before the power: a negative base with a fractional exponent gives
    // NaN.
    if (!linear)
        value = std::pow(std::clamp(value, 0.0f, 1.0f), 0.45454544f);
    value = std::clamp(value, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(static_cast<std::int32_t>((value + 0.001f) * 255.0f));
}

// The byte conversion is monotonic, so a value's byte is the number of thresholds it reaches:
// thresholds[b] is the smallest float of [0, 1] that gives b or more. A coarse index finds the
// neighbourhood, the thresholds settle it exactly.
class ByteTable
{
public:
    // Finds each threshold by binary search over the bit patterns from 0.0 to 1.0, about 30
    // halvings each. The search has an answer for every target because 1.0 itself converts to 255.
    explicit ByteTable(bool linear)
    {
        const std::uint32_t oneBits = std::bit_cast<std::uint32_t>(1.0f);
        m_thresholds[0] = 0.0f;
        for (std::int32_t target = 1; target <= 255; ++target)
        {
            // Non-negative floats order like their bit patterns.
            std::uint32_t low = 0;
            std::uint32_t high = oneBits;
            while (low < high)
            {
                const std::uint32_t middle = low + (high - low) / 2;
                if (ConvertDirectly(std::bit_cast<float>(middle), linear) >= target)
                    high = middle;
                else
                    low = middle + 1;
            }
            m_thresholds[target] = std::bit_cast<float>(low);
        }
        for (std::size_t index = 0; index < m_coarse.size(); ++index)
            m_coarse[index] = ConvertDirectly(static_cast<float>(index) / kCoarseSteps, linear);
    }

    // Starts from the byte at the lower edge of the value's coarse step and walks to the exact
    // one. With gamma, 0.0002 lands in step 0 with byte 0 and climbs to 5, since the curve is
    // steep near black.
    std::uint8_t Convert(float value) const
    {
        // Written as a negation so that NaN also gives 0 instead of reaching the index cast below.
        if (!(value > 0.0f))
            return 0;
        if (value >= 1.0f)
            return 255;
        std::int32_t byte = m_coarse[static_cast<std::size_t>(value * kCoarseSteps)];
        while (byte > 0 && value < m_thresholds[byte])
            --byte;
        while (byte < 255 && value >= m_thresholds[byte + 1])
            ++byte;
        return static_cast<std::uint8_t>(byte);
    }

private:
    static constexpr float kCoarseSteps = 4096.0f;
    std::array<float, 256> m_thresholds{};
    std::array<std::uint8_t, 4097> m_coarse{};
};

const ByteTable& TableFor(bool linear)
{
    // Both tables are built on the first call, whichever is asked for, and are then shared by all
    // light maps.
    static const ByteTable gamma(false);
    static const ByteTable plain(true);
    return linear ? plain : gamma;
}

// Undoes the 1/2.2 gamma so that light colours can be added as linear values: 0.5 becomes about
// 0.218. Components outside 0 to 1 are clamped.
float Linearise(float component)
{
    if (component <= 0.0f)
        return 0.0f;
    if (component >= 1.0f)
        return 1.0f;
    return std::pow(component, 2.2f);
}

} // namespace

LightMap::LightMap(bool linear) : m_linear(linear), m_cells(static_cast<std::size_t>(kColumns) * kRows)
{
}

std::uint8_t LightMap::ToByte(float value, bool linear)
{
    return TableFor(linear).Convert(value);
}

bool LightMap::Begin(const RectF& rectangle)
{
    const RectI source = rectangle.Truncated();
    const std::int32_t width = std::max(0, source.right - source.left);
    const std::int32_t height = std::max(0, source.bottom - source.top);
    if (width == 0 || height == 0)
        return false;
    if (!(source == m_source))
    {
        m_source = source;
        const std::int32_t cellWidth = width / (kColumns - 1);
        const std::int32_t cellHeight = height / (kRows - 1);
        // Half a cell of margin puts the texel centres on the cells' points: a 630 pixel wide
        // source at left 0 has cells 10 apart, so the texture spans -5 to 635.
        m_rectangle.left = source.left - cellWidth / 2;
        m_rectangle.right = m_rectangle.left + cellWidth + width;
        m_rectangle.top = source.top - cellHeight / 2;
        m_rectangle.bottom = m_rectangle.top + cellHeight + height;
        m_cellsPerPixel = {static_cast<float>(kColumns - 1) / static_cast<float>(width),
                           static_cast<float>(kRows - 1) / static_cast<float>(height)};
        m_pixelsPerCell = {1.0f / m_cellsPerPixel.x, 1.0f / m_cellsPerPixel.y};
    }
    // Compared bit for bit, so that a NaN level is filled again like any other change.
    if (m_filled && m_unlit &&
        std::bit_cast<std::uint32_t>(m_filledAmbient) == std::bit_cast<std::uint32_t>(m_ambientCurrent))
        return true;
    // One 16-byte copy per cell: assigned member by member, a cell takes three stores.
    const float ambient[4] = {m_ambientCurrent, m_ambientCurrent, m_ambientCurrent, 1.0f};
    static_assert(sizeof(Cell) == sizeof(ambient));
    for (Cell& cell : m_cells)
        std::memcpy(&cell, ambient, sizeof(ambient));
    m_filled = true;
    m_unlit = true;
    m_filledAmbient = m_ambientCurrent;
    return true;
}

void LightMap::AddLight(const LightEntry& light, const PointF& position, float intensity)
{
    // The negated tests also turn away NaN, which would otherwise spread into the cells.
    if (!(intensity > 0.0f) || !(light.radius > 0.0f))
        return;
    // Makes the next Begin refill the cells and the next Upload write the texture, even if the
    // light reaches no cell.
    m_unlit = false;
    const float red = Linearise(light.color.red) * intensity;
    const float green = Linearise(light.color.green) * intensity;
    const float blue = Linearise(light.color.blue) * intensity;
    const float radiusSquared = light.radius * light.radius;
    float facingX = 0.0f;
    float facingY = 0.0f;
    if (light.directional)
    {
        // Degrees to radians. With y growing downwards, angle 0 faces up and 90 faces left.
        const float angle = light.angle * 0.017453292f;
        facingX = -std::sin(angle);
        facingY = -std::cos(angle);
    }

    // Cells whose row or column alone is a radius away or more gain exactly nothing, so only
    // the columns within reach are visited.
    std::array<float, kColumns> dx{};
    std::int32_t firstColumn = kColumns;
    std::int32_t endColumn = 0;
    for (std::int32_t column = 0; column < kColumns; ++column)
    {
        // The vertical factor is twice the horizontal one, so a light of radius 1 reaches about 45
        // pixels sideways but only 23 up and down.
        dx[column] = (static_cast<float>(column) * m_pixelsPerCell.x - position.x) * kUnitsPerPixelX;
        if (dx[column] * dx[column] < radiusSquared)
        {
            firstColumn = std::min(firstColumn, column);
            endColumn = column + 1;
        }
    }
    for (std::int32_t row = 0; row < kRows && firstColumn < endColumn; ++row)
    {
        const float dy = (static_cast<float>(row) * m_pixelsPerCell.y - position.y) * kUnitsPerPixelY;
        const float dySquared = dy * dy;
        if (dySquared >= radiusSquared)
            continue;
        Cell* cells = &m_cells[static_cast<std::size_t>(row) * kColumns];
        if (!light.directional)
        {
            for (std::int32_t column = firstColumn; column < endColumn; ++column)
            {
                const float distanceSquared = dx[column] * dx[column] + dySquared;
                // Corners of the visited box can lie beyond the radius; without the max, squaring
                // the negative falloff would light them. At half the radius the falloff is 0.75
                // and the weight 0.5625.
                const float falloff = std::max(0.0f, 1.0f - distanceSquared / radiusSquared);
                const float weight = falloff * falloff;
                cells[column].r += weight * red;
                cells[column].g += weight * green;
                cells[column].b += weight * blue;
            }
            continue;
        }
        for (std::int32_t column = firstColumn; column < endColumn; ++column)
        {
            const float distanceSquared = dx[column] * dx[column] + dySquared;
            const float falloff = std::max(0.0f, 1.0f - distanceSquared / radiusSquared);
            float weight = falloff * falloff;
            // At the light's own point there is no direction and the division would be by zero, so
            // the full weight stays.
            if (distanceSquared > 0.0f)
            {
                const float dot = dy * facingY + dx[column] * facingX;
                if (dot < 0.0f)
                    continue;
                // Dividing by the distance makes the factor the cosine of the angle to the facing:
                // full straight ahead, nothing sideways.
                weight = weight * dot / std::sqrt(distanceSquared);
            }
            cells[column].r += weight * red;
            cells[column].g += weight * green;
            cells[column].b += weight * blue;
        }
    }
}

void LightMap::Upload()
{
    if (!m_texture)
    {
        m_image = FormattedImage::CreateWithFactory(kColumns, kRows,
                                                    PixelFormat::FromName(m_linear ? "gl-lrgba8" : "gl-rgba8"),
                                                    &GLTextureBuffer::CreateBuffer);
        m_texture = GC::New<TextureRegion>(m_image);
    }
    const std::uint32_t unlitPixel = m_unlit ? GetUnlitPixel() : 0;
    // An equal pixel is enough even if the ambient level differs slightly, since the texture holds
    // only bytes.
    if (m_unlit && m_textureUnlit && unlitPixel == m_texturePixel)
        return;
    {
        ImageLock lock(*m_image, "Light Map", LockMode::WriteOnly | LockMode::Dynamic);
        WritePixels(m_image->GetPixels(), m_image->GetPitch());
    }
    // A lit map clears m_textureUnlit, so the next unlit one is written whatever its level.
    m_textureUnlit = m_unlit;
    m_texturePixel = unlitPixel;
}

// Cell 0 stands for all of them, so the result describes the map only while m_unlit is set after a
// fill. Copying through memory keeps the order r, g, b, 255 whatever the machine's byte order.
std::uint32_t LightMap::GetUnlitPixel() const
{
    const ByteTable& table = TableFor(m_linear);
    const std::uint8_t bytes[4] = {table.Convert(m_cells[0].r), table.Convert(m_cells[0].g),
                                   table.Convert(m_cells[0].b), 255};
    std::uint32_t pixel;
    std::memcpy(&pixel, bytes, sizeof(pixel));
    return pixel;
}

void LightMap::WritePixels(std::uint8_t* pixels, std::ptrdiff_t pitch) const
{
    if (m_filled && m_unlit)
    {
        // Every cell is the same: one conversion, then a fill.
        const std::uint32_t pixel = GetUnlitPixel();
        for (std::int32_t row = 0; row < kRows; ++row)
        {
            std::uint8_t* line = pixels + row * pitch;
            for (std::int32_t column = 0; column < kColumns; ++column)
                std::memcpy(line + 4 * column, &pixel, sizeof(pixel));
        }
        return;
    }
    const ByteTable& table = TableFor(m_linear);
    for (std::int32_t row = 0; row < kRows; ++row)
    {
        std::uint8_t* pixel = pixels + row * pitch;
        const Cell* cells = &m_cells[static_cast<std::size_t>(row) * kColumns];
        for (std::int32_t column = 0; column < kColumns; ++column, pixel += 4)
        {
            pixel[0] = table.Convert(cells[column].r);
            pixel[1] = table.Convert(cells[column].g);
            pixel[2] = table.Convert(cells[column].b);
            pixel[3] = 255;
        }
    }
}

void LightMap::Draw(Painter& painter, RenderOperation* blitter)
{
    if (m_texture)
        painter.DrawImage(m_texture, blitter, m_rectangle, RectI{0, kColumns, 0, kRows});
}

void LightMap::Trace()
{
    // m_image needs no root here, as its RefPtr holds it by count.
    GC::AddRoot(m_texture);
}

} // namespace Corvanth
