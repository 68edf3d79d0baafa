#pragma once
// The skinned frame drawn around panels, lists, text boxes and tool tips: a container whose
// children sit inside a 2-unit frame of border pieces, with an optional bright background and an
// optional translucent shading. Collectable; main thread.

#include "gui/ContainerControl.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Corvanth
{

class ElementXmlContext;
class Image;
class Painter;

class SBorder : public ContainerControl
{
public:
    static constexpr float kPanelPadding = 5.0f;
    // Lists and text boxes sit closer to their frame.
    static constexpr float kNarrowPadding = 2.0f;
    // The frame between the padding and the content, on every side.
    static constexpr float kFrameWidth = 2.0f;

    // Added to parent unless parent is null.
    explicit SBorder(ContainerControl* parent, float padding = kPanelPadding);

    std::string_view GetTypeName() const override { return "SBorder"; }
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;
    // The frame, background and shading, under the children. A null painter throws
    // NullPointerException; a missing piece fails as GuiManager::GetImage does.
    void PaintBackground(Painter* painter) override;

    // Each setter drops the loaded pieces, so the next paint loads the new ones.
    bool IsBright() const { return m_bright; }
    bool IsDecorative() const { return m_decorative; }
    bool IsShaded() const { return m_shaded; }
    void SetBright(bool bright);
    void SetDecorative(bool decorative);
    void SetShaded(bool shaded);

    // The alpha of the shading: 0xA0, or 0xE2 when the context renders in sRGB.
    static std::uint8_t GetShadingAlpha();

    // Registry functions of "SBorder", "Border", "ListBorder", "ListBoxBorder" and "TextBoxBorder".
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(SBorder); }
    void Trace() override;

protected:
    ~SBorder() override = default;

private:
    enum Piece : std::size_t
    {
        UpperLeft,
        Top,
        UpperRight,
        Right,
        LowerRight,
        Bottom,
        LowerLeft,
        Left,
        PlainTop,
        PlainRight,
        PlainBottom,
        PlainLeft,
        PieceCount,
    };

    void LoadPieces();
    void DropPieces();

    std::array<Image*, PieceCount> m_pieces{};
    Image* m_background = nullptr;
    bool m_decorative = false;
    bool m_bright = false;
    bool m_shaded = false;
};

} // namespace Corvanth
