#pragma once
// The control that shows one block of text: wrapped or on one line, aligned, in the font of its
// style file or its layout element, drawn with a tint. It sizes itself to its text on its automatic
// axes and leaves room at its sides for what subclasses paint there. Layouts make it from "Label".
// Collectable; main thread.

#include "gui/Blittable.h"
#include "gui/Control.h"
#include "gui/controls/FormattedText.h"
#include "platform/color/Color.h"
#include "platform/math/RectF.h"
#include "platform/text/TextAlignment.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

class ContainerControl;
class ElementXmlContext;
class TextBounds;

class Label : public Control, public Blittable, public FormattedText
{
public:
    // Each adds the label to parent (a null parent throws NullPointerException) and takes the
    // style file's font; a failure after that takes it out of parent again. Texts are shown as
    // given.
    explicit Label(ContainerControl* parent);
    Label(ContainerControl* parent, std::uint32_t width);
    Label(ContainerControl* parent, const std::u16string& text);
    Label(ContainerControl* parent, const std::u16string& text, std::uint32_t width);
    Label(ContainerControl* parent, const std::u16string& text, std::uint32_t width,
          std::string_view fontName, std::uint32_t fontSize);

    // The layout pass's and the text's measure, told apart by their arguments.
    using Element::Measure;
    using FormattedText::Measure;

    std::string_view GetTypeName() const override;
    void PageOut() override;
    void Paint(Painter* painter) override;
    SizeF MeasureContent(const SizeF& available) override;
    void SetBounds(const RectF& rectangle) override;
    // "BBox: X.. Y.. W.. H.., Text: ..." with the laid-out text's bounding rectangle.
    std::u16string GetDebugText() const override;
    // Where the text starts from the left edge (left) and how far its right edge lies from the
    // label's right edge (right); subclasses that paint at the sides move it.
    virtual void GetTextInsets(float& left, float& right) const;
    virtual void GetTextTop(float& top) const;

    std::string GetStyleFile() const override;
    // The manager's standard operation (the text in its own colour) until one is set.
    RenderOperation* GetBlitter() override;
    GuiManager* GetManager() override;
    const GuiManager* GetManager() const override;
    void OnTextChanged() override;
    // A null blitter throws NullPointerException.
    void SetBlitter(RenderOperation* blitter) override;

    void SetWrap(bool wrap);
    bool GetWrap() const;
    void SetTightHeight(bool tight);
    bool GetTightHeight() const;
    void SetTextAlignment(TextAlignment::Type alignment);
    TextAlignment::Type GetTextAlignment() const;
    // Decides the line widths instead of the label's width.
    void SetTextBounds(TextBounds* bounds);
    void SetFirstLineIndents(float left, float right);
    // Measures and places the drawn pixels instead of the line boxes; there is no way back.
    void SetMeasureTextBounds();
    bool GetMeasureTextBounds() const { return m_measureTextBounds; }
    float GetTextInsetWidth() const;
    float GetTextHeight();
    // Scales the text's colour (in linear light when the window renders in sRGB).
    void SetTextColor(float r, float g, float b);
    void SetTint(float r, float g, float b, float a);
    void SetTint(Color color);

    // Registry functions of the "Label" layout element.
    static Element* CreateFromXml(ElementXmlContext& context);
    static void ReadAttributesFromXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(Label); }
    void Trace() override;

protected:
    ~Label() override = default;

    // The text bounds follow the arranged width less the insets; nothing while they are valid.
    void UpdateTextBounds();

private:
    // Adds the label to parent, sets its style and font, then runs finish; any failure takes the
    // label out of parent again.
    template <typename Finish>
    void Construct(ContainerControl* parent, Finish&& finish);

    RenderOperation* m_blitter = nullptr;
    bool m_measureTextBounds = false;
    float m_leftIndent = 0.0f;
    float m_rightIndent = 0.0f;
    bool m_textBoundsValid = false;
    RectF m_arrangedRectangle;
};

} // namespace Corvanth
