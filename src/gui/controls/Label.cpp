/*
 * Lays out and draws one block of text within a control's rectangle. The constructors share
 * Construct, which links the label to its parent, sets the font and then applies what each of them
 * adds. SetBounds stores the arranged rectangle and UpdateTextBounds turns it into a width for the
 * text area; a change of text, indents or measuring mode clears m_textBoundsValid, and Paint then
 * works the width out again before drawing. Measuring takes a separate path through FormattedText
 * but uses the same insets and the same minimum width.
 */
#include "gui/controls/Label.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "gui/ContainerControl.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "platform/color/ColorMatrix.h"

#include <algorithm>

namespace Corvanth
{

// The label joins parent before the font and finish are applied, so both run on an element that
// already has its parent. Because this happens inside the constructor, virtual calls made from
// here reach Label's overrides, not those of a subclass such as LinkLabel.
template <typename Finish>
void Label::Construct(ContainerControl* parent, Finish&& finish)
{
    if (parent == nullptr)
        ThrowNullPointerException("parent");
    SetFlag(Transparent, true);
    Element::AddChild(parent, this);
    try
    {
        ResetFont();
        finish();
    }
    catch (...)
    {
        // Skipped when the label no longer sits under parent by the time of the failure; the
        // exception goes on to the caller either way.
        if (GetParentElement() == parent)
            Element::RemoveChildAt(parent, Element::IndexOf(this, parent));
        throw;
    }
}

Label::Label(ContainerControl* parent)
{
    Construct(parent, [] {});
}

Label::Label(ContainerControl* parent, std::uint32_t width)
{
    Construct(parent, [&] { SetWidth(static_cast<float>(width)); });
}

Label::Label(ContainerControl* parent, const std::u16string& text)
{
    Construct(parent, [&] { SetText(text); });
}

Label::Label(ContainerControl* parent, const std::u16string& text, std::uint32_t width)
{
    Construct(parent,
              [&]
              {
                  SetText(text);
                  SetWidth(static_cast<float>(width));
              });
}

Label::Label(ContainerControl* parent, const std::u16string& text, std::uint32_t width,
             std::string_view fontName, std::uint32_t fontSize)
{
    Construct(parent,
              [&]
              {
                  SetFont(GetManager()->GetFont(fontSize, fontName));
                  SetText(text);
                  SetWidth(static_cast<float>(width));
              });
}

std::string_view Label::GetTypeName() const
{
    return "Label";
}

void Label::PageOut()
{
    GetTextArea()->Invalidate();
}

void Label::UpdateTextBounds()
{
    if (m_textBoundsValid)
        return;
    m_textBoundsValid = true;
    // A rectangle from 10 to 210 with an inset width of 12 leaves 188 for the text. The
    // rectangle's own width is held at 0 or more, but the difference can still be negative; the
    // minimum below takes care of that.
    const float available =
        std::max(m_arrangedRectangle.right - m_arrangedRectangle.left, 0.0f) - GetTextInsetWidth();
    // One unit more than both indents together, so that the first line keeps some room: indents of
    // 5 and 3 give a width of at least 9.
    const float minimum = m_leftIndent + m_rightIndent + 1.0f;
    // The text area keeps its layout when the three are unchanged.
    GetTextArea()->SetWidth(available > minimum ? available : minimum, m_leftIndent, m_rightIndent);
}

void Label::Paint(Painter* painter)
{
    if (painter == nullptr)
        ThrowNullPointerException("##variable");
    UpdateTextBounds();
    float left = 0.0f;
    float right = 0.0f;
    GetTextInsets(left, right);
    float top = 0.0f;
    GetTextTop(top);
    PointF origin{left, top};
    // The drawn pixels may start away from the layout's origin. With ink starting at 3, 4 the
    // origin moves back by 3, 4, and the first pixels land right at the insets.
    if (m_measureTextBounds)
    {
        const RectF ink = GetTextArea()->GetBounds();
        origin.x -= ink.left;
        origin.y -= ink.top;
    }
    Draw(painter, origin);
}

SizeF Label::MeasureContent(const SizeF& available)
{
    const float reserved = GetTextInsetWidth();
    const float minimum = m_leftIndent + m_rightIndent + 1.0f;
    float width = available.width - reserved;
    // Written as a negated comparison so that a width that is not a number also ends up at the
    // minimum.
    if (!(width > minimum))
        width = minimum;
    const SizeF text = FormattedText::Measure(width, m_leftIndent, m_rightIndent, m_measureTextBounds);
    // The room for the insets goes back on top of the text's width: 200 offered with 12 reserved
    // measures the text at 188, and a text 90 wide then reports 102.
    return SizeF{text.width + reserved, text.height};
}

void Label::SetBounds(const RectF& rectangle)
{
    Control::SetBounds(rectangle);
    // Must be cleared before UpdateTextBounds, which returns at once while the flag is set and
    // would keep the width of the previous rectangle.
    m_textBoundsValid = false;
    m_arrangedRectangle = rectangle;
    UpdateTextBounds();
}

std::u16string Label::GetDebugText() const
{
    const RectF ink = GetTextArea()->GetBounds();
    std::u16string text = u"BBox: X{X} Y{Y} W{W} H{H}, Text: {T}";
    ReplacePlaceholder(text, u"X", FloatToWString(ink.left));
    ReplacePlaceholder(text, u"Y", FloatToWString(ink.top));
    ReplacePlaceholder(text, u"W", FloatToWString(std::max(ink.right - ink.left, 0.0f)));
    ReplacePlaceholder(text, u"H", FloatToWString(std::max(ink.bottom - ink.top, 0.0f)));
    // Last, so that braces in the label's own text are left alone.
    ReplacePlaceholder(text, u"T", GetText());
    return text;
}

void Label::GetTextInsets(float& left, float& right) const
{
    left = 0.0f;
    right = 0.0f;
}

void Label::GetTextTop(float& top) const
{
    top = 0.0f;
}

std::string Label::GetStyleFile() const
{
    return "Gui/Controls/Label.xml";
}

RenderOperation* Label::GetBlitter()
{
    // Not the manager's default (multiplying) blitter: white glyphs multiplied into the picture
    // would leave it as it was, and an untinted label, a tool tip's among them, would show nothing.
    if (m_blitter == nullptr)
        m_blitter = GetManager()->GetStandardOperation();
    return m_blitter;
}

GuiManager* Label::GetManager()
{
    return Control::GetManager();
}

const GuiManager* Label::GetManager() const
{
    return Control::GetManager();
}

void Label::OnTextChanged()
{
    // The measure is dropped only while it is valid, but the text bounds are marked stale on each
    // change, so the next Paint or SetBounds passes the width on again.
    if (IsMeasureValid())
        InvalidateMeasure();
    m_textBoundsValid = false;
}

void Label::SetBlitter(RenderOperation* blitter)
{
    if (blitter == nullptr)
        ThrowNullPointerException("blitter");
    m_blitter = blitter;
}

void Label::SetWrap(bool wrap)
{
    GetTextArea()->SetMultiline(wrap);
}

bool Label::GetWrap() const
{
    return GetTextArea()->GetMultiline();
}

void Label::SetTightHeight(bool tight)
{
    GetTextArea()->SetTight(tight);
}

bool Label::GetTightHeight() const
{
    return GetTextArea()->GetTight();
}

void Label::SetTextAlignment(TextAlignment::Type alignment)
{
    GetTextArea()->SetAlignment(alignment);
}

TextAlignment::Type Label::GetTextAlignment() const
{
    return static_cast<TextAlignment::Type>(GetTextArea()->GetAlignment());
}

void Label::SetTextBounds(TextBounds* bounds)
{
    GetTextArea()->SetFormatter(bounds);
}

void Label::SetFirstLineIndents(float left, float right)
{
    // Unchanged indents keep the current measure and text bounds. A change has to drop both, since
    // the indents enter the minimum width as well as the layout itself.
    if (left == m_leftIndent && right == m_rightIndent)
        return;
    m_leftIndent = left;
    m_rightIndent = right;
    InvalidateMeasure();
    m_textBoundsValid = false;
}

void Label::SetMeasureTextBounds()
{
    if (m_measureTextBounds)
        return;
    m_measureTextBounds = true;
    InvalidateMeasure();
    m_textBoundsValid = false;
}

float Label::GetTextInsetWidth() const
{
    float left = 0.0f;
    float right = 0.0f;
    GetTextInsets(left, right);
    // The right inset counts from the label's right edge, so room kept free there is negative:
    // left 8 and right -4 reserve 12. Insets that would widen the text reserve 0.
    return std::max(left - right, 0.0f);
}

float Label::GetTextHeight()
{
    return GetTextArea()->GetHeight();
}

void Label::SetTextColor(float r, float g, float b)
{
    // This and both SetTint overloads replace the same blitter, so the colours do not add up; the
    // last call decides.
    SetBlitter(GetManager()->GetBlitter(ColorMatrix::ScaleForContext(r, g, b)));
}

void Label::SetTint(float r, float g, float b, float a)
{
    SetBlitter(GetManager()->GetTintBlitter(r, g, b, a));
}

void Label::SetTint(Color color)
{
    SetBlitter(GetManager()->GetTintBlitter(color));
}

Element* Label::CreateFromXml(ElementXmlContext& context)
{
    // A container that is not a ContainerControl becomes null here, and Construct then throws for
    // it.
    auto* parent = dynamic_cast<ContainerControl*>(context.GetContainer());
    // Negative widths are raised to 0 before the conversion, as -5 would otherwise turn into
    // 4294967291.
    if (context.HasWidth())
        return GC::New<Label>(parent, static_cast<std::uint32_t>(std::max(context.GetWidthInt(), 0)));
    return GC::New<Label>(parent);
}

void Label::ReadAttributesFromXml(ElementXmlContext& context)
{
    auto* label = context.Get<Label>();
    label->ReadXml(context);
    // The attribute is the opposite of wrapping, and a layout that leaves it out keeps the
    // wrapping the label already has.
    bool singleLine = false;
    if (context.ReadBool("SingleLine", singleLine))
        label->SetWrap(!singleLine);
    if (context.HasAlignment())
        label->SetTextAlignment(static_cast<TextAlignment::Type>(context.GetAlignment()));
}

void Label::Trace()
{
    Control::Trace();
    // FormattedText is a base beside Control, not above it, so what it holds has to be traced
    // separately.
    FormattedText::Trace();
    GC::AddRoot(m_blitter);
}

} // namespace Corvanth
