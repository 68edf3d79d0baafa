/*
 * Keeps one block of text in a garbage-collected text area and passes text, font and colour
 * changes on to it. Text arrives directly through SetText or by way of the manager's BindText,
 * while the font setters all end in SetFont; both SetText and SetFont report through
 * OnTextChanged, which a derived class overrides to react. Measure borrows the text area's
 * formatter slot for a trial layout and gives it back, so measuring leaves the bounds used for
 * drawing as they were.
 */
#include "gui/controls/FormattedText.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "platform/text/TextBounds.h"

#include <algorithm>

namespace Corvanth
{

namespace
{

constexpr float kMaximumMeasureWidth = 8192.0f;

// Removes each carriage return wherever it stands, not just before a line feed, so "a\r\nb"
// shrinks from four units to three. Reserving the full input length means the copy never has to
// grow its buffer.
std::u16string WithoutCarriageReturns(const std::u16string& text)
{
    std::u16string stored;
    stored.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(stored), [](char16_t c) { return c != u'\r'; });
    return stored;
}

} // namespace

FormattedText::FormattedText() : m_textArea(GC::New<Painter::TextArea>()) {}

std::u16string FormattedText::GetText() const
{
    return m_textArea->GetText();
}

void FormattedText::OnTextChanged() {}

void FormattedText::SetText(const std::u16string& text)
{
    // Compared as it would be stored, so that "a\r\nb" set twice also changes nothing; most texts
    // have no carriage return and are compared and stored without a copy.
    if (text.find(u'\r') == std::u16string::npos)
    {
        if (text == m_textArea->GetText())
            return;
        m_textArea->SetText(text);
        OnTextChanged();
        return;
    }
    std::u16string stored = WithoutCarriageReturns(text);
    if (stored == m_textArea->GetText())
        return;
    m_textArea->SetText(stored);
    OnTextChanged();
}

void FormattedText::BindText(const std::string& text)
{
    GetManager()->BindText(text, this);
}

// Unlike SetText, this does not compare with the font already set, so each call notifies, even
// with the same font.
void FormattedText::SetFont(FontSize* font)
{
    m_textArea->SetFont(font);
    OnTextChanged();
}

FontSize* FormattedText::GetFont() const
{
    return m_textArea->GetFont();
}

void FormattedText::SetFontByName(std::string_view name, std::uint32_t size)
{
    SetFont(GetManager()->GetFont(size, name));
}

void FormattedText::SetFontName(std::string_view name)
{
    StorageObject* style = GetManager()->GetObjectStorage()->Get(GetStyleFile());
    // Checked before the size is read, so a failed lookup leaves the current font untouched.
    if (style == nullptr)
        ThrowNullPointerException("style");
    SetFontByName(name, static_cast<std::uint32_t>(style->GetInteger("Font.Size.Default")));
}

void FormattedText::ResetFont()
{
    GuiManager* manager = GetManager();
    StorageObject* style = manager->GetObjectStorage()->Get(GetStyleFile());
    if (style == nullptr)
        ThrowNullPointerException("style");
    const auto size = static_cast<std::uint32_t>(style->GetInteger("Font.Size.Default"));
    const std::string name(style->GetString("Font.Default"));
    SetFont(manager->GetFont(size, name));
}

void FormattedText::SetColorSpans(const std::vector<ColorSpan>& spans)
{
    m_textArea->SetSpans(spans);
}

SizeF FormattedText::Measure(float maximumWidth, float leftIndent, float rightIndent, bool inkBounds)
{
    // Written so that NaN also becomes 1.
    float width = maximumWidth > 1.0f ? maximumWidth : 1.0f;
    // An infinite or very large width ends up as 8192, so the temporary bounds get a finite width
    // between 1 and 8192.
    width = std::min(width, kMaximumMeasureWidth);

    // Remembered before the swap, because both the normal path and the catch block put it back.
    TextBounds* explicitBounds = m_textArea->GetFormatter();
    TextBounds* measuring = leftIndent != 0.0f || rightIndent != 0.0f
                                ? IndentedTextBounds::Create(width, leftIndent, rightIndent)
                                : FixedWidthTextBounds::Create(width);
    m_textArea->SetFormatter(measuring);
    SizeF size;
    try
    {
        if (inkBounds)
        {
            // Ink bounds affect the height alone; the width below is the layout's in both modes.
            // The clamp turns an inverted rectangle into height 0.
            const RectF ink = m_textArea->GetBounds();
            size.height = std::max(ink.bottom - ink.top, 0.0f);
        }
        else
        {
            size.height = m_textArea->GetHeight();
        }
        size.width = m_textArea->GetWidth();
    }
    catch (...)
    {
        // Without this, a failed measurement would leave the trial bounds in place for the next
        // draw.
        m_textArea->SetFormatter(explicitBounds);
        throw;
    }
    // The next draw lays the text out again with the bounds it really has.
    m_textArea->SetFormatter(explicitBounds);
    return size;
}

SizeF FormattedText::MeasureUnbounded()
{
    return Measure(kMaximumMeasureWidth, 0.0f, 0.0f, false);
}

void FormattedText::Draw(Painter* painter, const PointF& position)
{
    if (painter == nullptr)
        ThrowNullPointerException("##variable");
    // Zero width or zero height is enough to skip the draw.
    const RectF clip = painter->GetCurrentClip();
    if (clip.left == clip.right || clip.top == clip.bottom)
        return;
    painter->DrawTextArea(GetBlitter(), m_textArea, position);
}

void FormattedText::ReadXml(ElementXmlContext& context)
{
    // The font goes in before the text. BindText then runs whether or not a "Text" attribute was
    // read.
    if (context.HasFont())
        SetFont(context.GetFont());
    std::string text;
    context.ReadString("Text", text);
    BindText(text);
}

void FormattedText::Trace()
{
    // The text area is held by a plain pointer, so it has to be reported here to survive a
    // collection.
    GC::AddRoot(m_textArea);
}

} // namespace Corvanth
