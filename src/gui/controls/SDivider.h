#pragma once
// A thin skinned separator line, horizontal or vertical: end caps, a stretched fill and a centre
// ornament that may be shifted along the line. It is always 12 units across the line and takes
// the length offered. Collectable; main thread.

#include "gui/Control.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Corvanth
{

class ContainerControl;
class ElementXmlContext;
class GuiManager;
class Image;
class Painter;
class RenderOperation;

class SDivider : public Control
{
public:
    static constexpr float kThickness = 12.0f;

    // Added to parent unless parent is null.
    SDivider(ContainerControl* parent, bool horizontal);

    std::string_view GetTypeName() const override { return "SDivider"; }
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;
    // A null painter throws NullPointerException; a missing piece fails as GuiManager::GetImage
    // does.
    void Paint(Painter* painter) override;

    bool IsHorizontal() const { return m_horizontal; }
    // A change invalidates the measure and drops the loaded pieces.
    void SetHorizontal(bool horizontal);
    std::int32_t GetOffset() const { return m_offset; }
    void SetOffset(std::int32_t offset) { m_offset = offset; }

    // The four pieces of one line.
    struct LinePieces
    {
        Image* start = nullptr;
        Image* end = nullptr;
        Image* centre = nullptr;
        Image* fill = nullptr;
    };

    // Draws a line of length along the x axis (horizontal) or the y axis from the painter's
    // origin: the fill between the caps, the caps at both ends (unless drawCaps is false) and the
    // centre ornament at length / 2 - its length / 2 + offset when it fits. Every piece keeps its
    // own size across the line and lies against the near side, or with a farSide of 0 or more
    // against that far side. The border frame draws its edges this way too. A null piece throws
    // NullPointerException.
    static void DrawLine(Painter* painter, RenderOperation* operation, bool horizontal, float length,
                         std::int32_t offset, const LinePieces& pieces, float farSide = -1.0f,
                         bool drawCaps = true);

    // Registry functions of "SHDivider", "HDivider", "SVDivider" and "VDivider".
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(SDivider); }
    void Trace() override;

protected:
    ~SDivider() override = default;

private:
    enum Piece : std::size_t
    {
        Start,
        End,
        Centre,
        Fill,
        PieceCount,
    };

    std::array<Image*, PieceCount> m_pieces{};
    bool m_horizontal;
    std::int32_t m_offset = 0;
};

} // namespace Corvanth
