#pragma once
// The text part of the controls that show one block of text (labels, link labels, skinned labels
// and buttons): it keeps the text with its font, wrapping, alignment and colours in a text area,
// measures it for the layout pass and draws it through the painter. The owner supplies its style
// file, blitter and manager and hears of every change. Collectable; main thread.

#include "core/GCObject.h"
#include "gui/Painter.h"
#include "gui/SizeF.h"
#include "gui/TextBinding.h"
#include "platform/color/ColorSpans.h"
#include "platform/math/PointF.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class ElementXmlContext;
class FontSize;
class GuiManager;
class RenderOperation;

// What can hand out a text.
class TextProvider : public virtual GCObject
{
public:
    virtual std::u16string GetText() const = 0;

protected:
    ~TextProvider() override = default;
};

class FormattedText : public TextProvider, public TextReceiver
{
public:
    // The text as stored: carriage returns removed.
    std::u16string GetText() const override;
    // "Gui/Controls/Label.xml" and the like: where "Font.Default" and "Font.Size.Default" live.
    virtual std::string GetStyleFile() const = 0;
    virtual RenderOperation* GetBlitter() = 0;
    virtual GuiManager* GetManager() = 0;
    // After every change that alters the text's size or look.
    virtual void OnTextChanged();

    // Shows the text as given, never through the localizer; the same text again changes nothing.
    void SetText(const std::u16string& text) override;
    // Through the manager's localizer; a text that begins with "@" follows language changes. Text
    // from outside must have its "@" doubled before it comes here.
    void BindText(const std::string& text);
    void SetFont(FontSize* font);
    FontSize* GetFont() const;
    void SetFontByName(std::string_view name, std::uint32_t size);
    // The size from the style file's "Font.Size.Default".
    void SetFontName(std::string_view name);
    // The style file's "Font.Default" at "Font.Size.Default"; a missing style file throws
    // NullPointerException.
    void ResetFont();
    // Drops the layout; the size is unchanged, so nobody is told.
    void SetColorSpans(const std::vector<ColorSpan>& spans);

    // The laid-out size at a width clamped into [1, 8192], with the first line's indents. With
    // inkBounds the height is that of the drawn pixels' rectangle, else the lines'. The text
    // area's own bounds are back in place afterwards.
    SizeF Measure(float maximumWidth, float leftIndent, float rightIndent, bool inkBounds);
    SizeF MeasureUnbounded();
    // Nothing when the painter's clip is empty. A null painter throws NullPointerException.
    void Draw(Painter* painter, const PointF& position);
    // The element's font, when it names one, and its "Text" through BindText.
    void ReadXml(ElementXmlContext& context);

    Painter::TextArea* GetTextArea() const { return m_textArea; }

    void Trace() override;

protected:
    FormattedText();
    ~FormattedText() override = default;

private:
    Painter::TextArea* m_textArea;
};

} // namespace Corvanth
