/*
 * Keeps timed messages and one status text as prepared text areas and paints them from the
 * manager's Painted event, while its own layout asks for a height of only one. AddMessage puts the
 * newest message first and restarts the one clock they all share; OnFrame advances that clock and
 * empties the list at the timeout. OnPaintOverlay passes one point through successive DrawLine
 * calls, each moving it up, so the drawing order is the stacking order from the bottom.
 */
#include "game/view/controls/StatusMessageArea.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "gui/ContainerControl.h"
#include "gui/GuiManager.h"
#include "platform/text/FontSize.h"

#include <algorithm>

namespace Corvanth
{

namespace
{

constexpr const char* kStyleFile = "Gui/Interfaces/Status Message Area.xml";

// Turns "\r\n" into "\n", so only the line feed reaches the text area.
std::u16string WithoutCarriageReturns(std::u16string_view text)
{
    std::u16string result(text);
    std::erase(result, u'\r');
    return result;
}

} // namespace

StatusMessageArea::StatusMessageArea(Control* owner, ContainerControl* parent) : m_owner(owner)
{
    if (!owner)
        ThrowNullPointerException("##owner");
    if (!parent)
        ThrowNullPointerException("##parent");
    AddChild(parent, this);
    GuiManager* manager = m_owner->GetManager();
    StorageObject* settings = manager->GetUserSettings();
    // Without user settings the area stays disabled and AddMessage drops every message; the status
    // text still works.
    if (settings)
    {
        m_enabled = settings->GetBoolean("StatusMessageArea.Enabled");
        m_timeout = settings->GetFloat("StatusMessageArea.Timeout");
        // A negative limit would keep every line.
        m_maxLines = std::max<std::int32_t>(0, settings->GetInteger("StatusMessageArea.Lines"));
    }
    StorageObject* style = manager->FindStorage(kStyleFile);
    if (!style)
        ThrowNullPointerException("##style");
    // The clamp comes before the cast because a negative size would wrap to a huge unsigned one.
    m_font = manager->GetFont(static_cast<std::uint32_t>(std::max(0, style->GetInteger("Font.Size.Default"))),
                              style->GetString("Font.Default"));
    m_statusTextArea = NewTextArea(std::u16string_view());
    manager->Update.Subscribe<&StatusMessageArea::OnFrame>(this);
    manager->Painted.Subscribe<&StatusMessageArea::OnPaintOverlay>(this);
}

SizeF StatusMessageArea::MeasureOverride(const SizeF& available)
{
    return {available.width, 1.0f};
}

SizeF StatusMessageArea::ArrangeOverride(const SizeF& finalSize)
{
    return finalSize;
}

Painter::TextArea* StatusMessageArea::NewTextArea(std::u16string_view text)
{
    auto* area = GC::New<Painter::TextArea>();
    area->SetFont(m_font);
    area->SetTight(false);
    area->SetText(WithoutCarriageReturns(text));
    return area;
}

void StatusMessageArea::AddMessage(const ColorSpans& spans, std::u16string_view text)
{
    // With no time to show a line, none is kept.
    if (!m_enabled || m_maxLines == 0 || !(m_timeout > 0.0f))
        return;
    Painter::TextArea* area = NewTextArea(text);
    area->SetSpans(spans.GetSpans());
    m_lines.push_front(area);
    // Every line takes at least one text line, so no more than the limit can ever be drawn.
    while (m_lines.size() > static_cast<std::size_t>(m_maxLines))
        m_lines.pop_back();
    // One clock serves all messages: with a timeout of 5 seconds, messages added at 0 and 4 both
    // vanish at 9.
    m_elapsed = 0.0f;
}

void StatusMessageArea::SetStatusText(std::u16string_view text)
{
    // Compares the text as it was passed in; the text area holds it without carriage returns and
    // could differ from an unchanged text.
    if (text == m_statusText)
        return;
    m_statusText = std::u16string(text);
    m_statusTextArea->SetText(WithoutCarriageReturns(text));
    m_statusTextArea->Invalidate();
}

void StatusMessageArea::OnFrame(TimerEventArgs& args)
{
    // Once the timeout is reached the clock rests until AddMessage sets it back to 0.
    if (!(m_elapsed < m_timeout))
        return;
    m_elapsed += args.GetSecondsActual();
    if (m_elapsed >= m_timeout)
        m_lines.clear();
}

// Returns the number of text lines after wrapping to the owner's width. An empty text returns 0
// and leaves the point alone, so an empty status text takes no room below the messages.
std::int32_t StatusMessageArea::DrawLine(Painter* painter, Painter::TextArea* area, PointF& point)
{
    const float width = std::max(1.0f, std::max(0.0f, m_owner->GetClientWidth()));
    area->SetWidth(width, 0.0f, 0.0f);
    const float height = (area->GetFont() && !area->GetText().empty()) ? area->GetHeight() : 0.0f;
    if (height <= 0.0f)
        return 0;
    point.y -= height;
    const float offset = (std::max(0.0f, GetClientWidth()) - area->GetWidth()) / 2.0f;
    GuiManager* manager = GetManager();
    // The shadow goes first so that the glyphs cover it.
    painter->DrawTextArea(manager->GetShadowBlitter(), area, PointF{point.x + offset + 1.0f, point.y + 1.0f});
    // The standard operation: the manager's multiplying default would leave white glyphs unseen.
    painter->DrawTextArea(manager->GetStandardOperation(), area, PointF{point.x + offset, point.y});
    return area->GetLineCount();
}

void StatusMessageArea::OnPaintOverlay(PaintEventArgs& args)
{
    Painter* painter = args.GetPainter();
    if (!painter || !IsVisible())
        return;
    GuiManager* manager = GetManager();
    PointF point = ClientToScreen(PointF{0.0f, 0.0f});
    point.y += 1.0f;
    // Moves the starting bottom down by the font's descender, brought from font pixels to
    // interface units by the inverse scale.
    point.y += static_cast<float>(m_font ? m_font->GetDescender() : 0) * manager->GetDpiScale().GetInverseScale();
    DrawLine(painter, m_statusTextArea, point);
    if (!(m_timeout > m_elapsed) || m_lines.empty())
        return;
    std::int32_t drawn = 0;
    std::size_t used = 0;
    for (Painter::TextArea* line : m_lines)
    {
        if (drawn >= m_maxLines)
            break;
        // Counts wrapped lines, not messages: a message that wraps into two uses up two of the
        // limit.
        drawn += DrawLine(painter, line, point);
        ++used;
    }
    // Older messages that were not reached are dropped for good, even if the owner grows wider
    // later.
    m_lines.resize(used);
}

void StatusMessageArea::Trace()
{
    Control::Trace();
    GC::AddRoot(m_font);
    GC::AddRoot(m_owner);
    GC::AddRoot(m_statusTextArea);
    for (Painter::TextArea* line : m_lines)
        GC::AddRoot(line);
}

} // namespace Corvanth
