#pragma once
// The view's light map: a 64 x 64 grid of light values laid over the view's rectangle, filled
// with the ambient light, lit by every visible light, uploaded as a small texture and multiplied
// over the drawn scene. Collectable; main thread.

#include "core/GCObject.h"
#include "core/RefCounted.h"
#include "platform/math/PointF.h"
#include "platform/math/RectF.h"
#include "platform/math/RectI.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Corvanth
{

class BufferImage;
class Painter;
class RenderOperation;
class TextureRegion;
struct LightEntry;

class LightMap : public virtual GCObject
{
public:
    static constexpr std::int32_t kColumns = 64;
    static constexpr std::int32_t kRows = 64;

    // Light values, linear; a is always 1. Only the conversion to bytes clamps them. Aligned so
    // that a cell is one vector store.
    struct alignas(16) Cell
    {
        float r = 0.0f;
        float g = 0.0f;
        float b = 0.0f;
        float a = 1.0f;
    };

    // linear: the window is drawn in sRGB, so the texture is declared linear ("gl-lrgba8") and
    // the cells are written without a gamma.
    explicit LightMap(bool linear);

    bool IsLinear() const { return m_linear; }

    // The pending level becomes current at the start of each draw (TakePendingAmbient).
    void SetAmbientLight(float level) { m_ambientPending = level; }
    void TakePendingAmbient() { m_ambientCurrent = m_ambientPending; }
    float GetAmbientLight() const { return m_ambientCurrent; }

    // Lays the grid over the rectangle (x0, x1, y0, y1 in the painter's coordinates, truncated)
    // and fills every cell with the current ambient level. The grid follows every change of the
    // rectangle; an empty one changes nothing and gives false: there is no light map to draw.
    // Cells that no light has changed since the last fill at the same level are left as they are.
    bool Begin(const RectF& rectangle);
    // position: where the light stands, in pixels from the top left of the grid's rectangle.
    // Nothing for an intensity or radius that is not above 0.
    void AddLight(const LightEntry& light, const PointF& position, float intensity);
    // Writes the cells into the texture (made on the first call; needs the OpenGL context). A
    // texture that already holds the same unlit map is left as it is.
    void Upload();
    // The cells as pixels of bytes r, g, b, 255, row j of the cells to pixel row j.
    void WritePixels(std::uint8_t* pixels, std::ptrdiff_t pitch) const;
    // The texture stretched over the enlarged rectangle through the blitter (the multiply blend),
    // so that each texel's centre lies on its cell's point.
    void Draw(Painter& painter, RenderOperation* blitter);

    const Cell& GetCell(std::int32_t column, std::int32_t row) const
    {
        return m_cells[static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(column)];
    }
    // Where the texture is drawn: the grid's rectangle widened by half a cell on each side.
    const RectI& GetRectangle() const { return m_rectangle; }
    const PointF& GetPixelsPerCell() const { return m_pixelsPerCell; }
    const PointF& GetCellsPerPixel() const { return m_cellsPerPixel; }
    // Null before the first upload.
    TextureRegion* GetTexture() const { return m_texture; }

    // The byte a cell value becomes: unless linear, clamped and raised to 1/2.2; then clamped and
    // scaled by 255 after adding 0.001. Exactly that formula, through a table.
    static std::uint8_t ToByte(float value, bool linear);

    std::string_view GetTypeName() const override { return "LightMap"; }
    std::size_t GetSize() const override { return sizeof(LightMap); }
    std::size_t GetExternalSize() const override { return m_cells.size() * sizeof(Cell); }
    void Trace() override;

protected:
    ~LightMap() override = default;

private:
    bool m_linear;
    float m_ambientPending = 0.0f;
    float m_ambientCurrent = 0.0f;
    std::vector<Cell> m_cells;
    RectI m_source{0, 0, 0, 0};
    RectI m_rectangle{0, 0, 0, 0};
    PointF m_pixelsPerCell{0.0f, 0.0f};
    PointF m_cellsPerPixel{0.0f, 0.0f};
    RefPtr<BufferImage> m_image;
    TextureRegion* m_texture = nullptr;
    // While no light has changed a cell since the last fill, every cell holds m_filledAmbient: a
    // view that nothing lights then costs one pixel's conversion and, when the texture already
    // holds that pixel everywhere, no upload.
    bool m_filled = false;
    bool m_unlit = false;
    float m_filledAmbient = 0.0f;
    bool m_textureUnlit = false;
    std::uint32_t m_texturePixel = 0;

    std::uint32_t GetUnlitPixel() const;
};

} // namespace Corvanth
