#pragma once
// The skinned button of the game's windows: a Button whose face is a left cap, a tiled middle and
// a right cap from the skin, changed when it is pressed or glows, with a centred text, an optional
// icon and an optional small hot-key text at its bottom right. Its height is fixed; subclasses
// (tab buttons) change the skin through four hooks. Collectable; main thread.

#include "gui/IconHolder.h"
#include "gui/Painter.h"
#include "gui/controls/Button.h"
#include "gui/controls/FormattedText.h"
#include "platform/math/PointF.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

class ContainerControl;
class ElementXmlContext;
class Image;
class RenderOperation;

// The face and the text of a skinned button are drawn with different blitters, but Picture and
// FormattedText name their blitter alike; these two give each side its own name.
class SButtonFace : public Button
{
public:
    explicit SButtonFace(ContainerControl* parent) : Button(parent) {}

    RenderOperation* GetBlitter() final { return GetFaceBlitter(); }
    // The face's blitter; the picture's own here.
    virtual RenderOperation* GetFaceBlitter() { return Button::GetBlitter(); }

protected:
    ~SButtonFace() override = default;
};

class SButtonText : public FormattedText
{
public:
    RenderOperation* GetBlitter() final { return GetTextBlitter(); }
    virtual RenderOperation* GetTextBlitter() = 0;

protected:
    ~SButtonText() override = default;
};

class SButton : public SButtonFace, public IconHolder, public SButtonText
{
public:
    // Skin parts, as GetSkinPath takes them.
    static constexpr std::int32_t kLeftPart = -1;
    static constexpr std::int32_t kMiddlePart = 0;
    static constexpr std::int32_t kRightPart = 1;

    // A null parent throws NullPointerException; a failure after the insertion (a missing style
    // file) takes the button out of parent again.
    explicit SButton(ContainerControl* parent);

    // The layout pass's and the text's measure, told apart by their arguments.
    using Element::Measure;
    using FormattedText::Measure;

    std::string_view GetTypeName() const override { return "SButton"; }
    void Paint(Painter* painter) override;
    // The caps and the text and icon between them; always GetSkinHeight high. The available size
    // is not looked at.
    SizeF MeasureContent(const SizeF& available) override;
    // The text wraps at the new client width.
    void SetBounds(const RectF& rectangle) override;
    // "Text: " and the text.
    std::u16string GetDebugText() const override;
    void OnResize(EventArgs& args) override;
    void PaintHover(Painter* painter) override;
    void PaintFocus(Painter* painter) override;
    void PaintNormal(Painter* painter) override;

    // ---- Skin hooks for subclasses. ----
    // 30.
    virtual float GetSkinHeight() const;
    // "Gui/Art/Skin/Button" + "-Pressed" + "-Glow" + "-L@4x.png", "-M@4x.png" or "-R@4x.png"
    // for part -1, 0 or +1.
    virtual std::string GetSkinPath(std::int32_t part, bool glow, bool pressed) const;
    // Added to the text's place: (0, -2).
    virtual PointF GetTextOffset();
    // Where the icon's centre goes, snapped to device pixels.
    virtual PointF GetIconCentre();

    // The face: with the selected flag, tinted in the text boxes' selection colour; otherwise the
    // picture's blitter.
    RenderOperation* GetFaceBlitter() override;
    // Text, icon and hot-key text: the manager's half-intensity blitter when dimmed, else its
    // standard operation.
    RenderOperation* GetTextBlitter() override;
    RenderOperation* GetIconBlitter() override;
    GuiManager* GetManager() override;
    const GuiManager* GetManager() const override;
    // "Gui/Controls/SButton.xml".
    std::string GetStyleFile() const override;
    // Re-centres the text; an automatic width is measured again for the new text.
    void OnTextChanged() override;

    // An empty text removes the hot-key text; carriage returns are dropped.
    void SetHotkeyText(const std::u16string& text);
    // Empty without a hot-key text.
    std::u16string GetHotkeyText() const;
    Painter::TextArea* GetHotkeyTextArea() const { return m_hotkeyTextArea; }
    void SetDimmed(bool dimmed) { m_dimmed = dimmed; }
    bool IsDimmed() const { return m_dimmed; }
    void SetSelected(bool selected) { m_selected = selected; }
    bool IsSelected() const { return m_selected; }
    // The skin images are fetched again before the next measure or paint.
    void InvalidateSkin() { m_skinDirty = true; }
    bool IsSkinDirty() const { return m_skinDirty; }
    // Fetches the twelve skin images when they are stale.
    void LoadSkin();
    // Null until the skin was loaded.
    Image* GetSkinImage(bool pressed, bool glow, std::int32_t part) const;
    float GetTextTop() const { return m_textTop; }
    float GetHotkeyTop() const { return m_hotkeyTop; }

    // Registry functions of "SButton"; subclasses' readers run this one first. A "Height"
    // attribute is a corrupt layout.
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(SButton); }
    void Trace() override;

protected:
    ~SButton() override = default;

    // Draws the three skin pieces of one state over the client width.
    void DrawSkin(Painter* painter, bool glow);
    void UpdateTextTop();
    void UpdateHotkeyLayout();

private:
    static std::size_t SkinIndex(bool pressed, bool glow, std::int32_t part);

    std::array<Image*, 12> m_skin{};
    float m_textTop = 0.0f;
    float m_hotkeyTop = 0.0f;
    Painter::TextArea* m_hotkeyTextArea = nullptr;
    bool m_dimmed = false;
    bool m_selected = false;
    bool m_skinDirty = true;
};

} // namespace Corvanth
