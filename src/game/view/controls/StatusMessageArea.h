#pragma once
// A thin control along the bottom of the game screen that shows short-lived status lines above
// itself (newest lowest), centred, with a one-pixel shadow, over everything else of the frame,
// and one lasting status text below them. All lines vanish together when none was added for
// "StatusMessageArea.Timeout" seconds; at most "StatusMessageArea.Lines" text lines are drawn
// and kept. Collectable; main thread.

#include "gui/Control.h"
#include "gui/Painter.h"
#include "gui/TimerEventArgs.h"
#include "platform/color/ColorSpans.h"

#include <cstdint>
#include <deque>
#include <string>

namespace Corvanth
{

class ContainerControl;
class FontSize;

class StatusMessageArea : public Control
{
public:
    // A null owner throws the argument-null error, and so does a missing style file
    // "Gui/Interfaces/Status Message Area.xml".
    StatusMessageArea(Control* owner, ContainerControl* parent);

    std::string_view GetTypeName() const override { return "StatusMessageArea"; }
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;

    // One timed line with the colour spans the chat-markup parser made for it.
    void AddMessage(const ColorSpans& spans, std::u16string_view text);
    void SetStatusText(std::u16string_view text);

    void OnFrame(TimerEventArgs& args);
    void OnPaintOverlay(PaintEventArgs& args);

    bool IsEnabled() const { return m_enabled; }
    std::int32_t GetMaxLines() const { return m_maxLines; }
    float GetTimeout() const { return m_timeout; }
    std::size_t GetLineCount() const { return m_lines.size(); }
    Painter::TextArea* GetLine(std::size_t index) const { return m_lines.at(index); }
    Painter::TextArea* GetStatusTextArea() const { return m_statusTextArea; }

    std::size_t GetSize() const override { return sizeof(StatusMessageArea); }
    std::size_t GetExternalSize() const override { return m_lines.size() * sizeof(void*); }
    void Trace() override;

protected:
    ~StatusMessageArea() override = default;

private:
    Painter::TextArea* NewTextArea(std::u16string_view text);
    // Draws the text area with its bottom at point.y, centred; point.y moves up by its height.
    std::int32_t DrawLine(Painter* painter, Painter::TextArea* area, PointF& point);

    bool m_enabled = false;
    FontSize* m_font = nullptr;
    Control* m_owner;
    Painter::TextArea* m_statusTextArea = nullptr;
    std::u16string m_statusText;
    std::deque<Painter::TextArea*> m_lines;
    std::int32_t m_maxLines = 0;
    float m_elapsed = 0.0f;
    float m_timeout = 0.0f;
};

} // namespace Corvanth
