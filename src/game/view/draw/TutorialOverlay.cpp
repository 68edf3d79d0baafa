/*
 * Shows one tutorial text at a time in a darkened, centred box, cross-fading between texts through
 * a TransitionList. Show selects or builds an entry and starts the timer, Refresh counts it down
 * and advances the fades, and OnInput can end it early. Ending a text only clears the current
 * item, so Refresh must keep running for it to fade out. Draw paints all listed entries with the
 * margin and offset read when the latest new entry was built.
 */
#include "TutorialOverlay.h"

#include "TransitionList.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "gui/GuiManager.h"
#include "platform/color/Color.h"
#include "platform/color/ColorMatrix.h"
#include "platform/text/TextBounds.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

namespace Corvanth
{
namespace
{

// Halves go away from zero, 2.5 to 3 and -2.5 to -3, where the cast alone would cut the fraction
// off.
std::int32_t RoundHalfAway(float value)
{
    return static_cast<std::int32_t>(std::round(value));
}

} // namespace

TutorialEntry::TutorialEntry(std::u16string text, Painter::TextArea* textArea)
    : m_text(std::move(text)), m_textArea(textArea)
{
}

// Completes a chain: the overlay reports the list, the list its entries, and each entry its text
// area.
void TutorialEntry::Trace()
{
    GC::AddRoot(m_textArea);
}

TutorialOverlay::TutorialOverlay() : m_list(GC::New<TransitionList>()) {}

void TutorialOverlay::Show(GuiManager& manager, const std::u16string& text, float clientWidth)
{
    if (text.empty())
    {
        m_list->SetCurrent(nullptr);
        m_timer = 0.0f;
        return;
    }
    for (const TransitionList::Entry& entry : m_list->GetEntries())
        if (dynamic_cast<TutorialEntry*>(entry.item)->GetText() == text)
        {
            // SetCurrent reorders the vector this loop walks, so the method returns right after
            // it. The entry keeps its fade, so a text that was fading out comes back from where it
            // was.
            m_list->SetCurrent(entry.item);
            m_timer = kShowTime;
            return;
        }
    StorageObject* settings = manager.GetSettingsFile(kSettingsPath);
    if (!settings)
        ThrowNullPointerException("##variable");
    m_offset = settings->GetInteger("Offset.Y");
    m_margin = settings->GetInteger("Padding");
    const std::int32_t width = std::max(0, static_cast<std::int32_t>(clientWidth));
    // Half the width between the margins, but at least 100: width 800 and margin 20 give 380,
    // while width 200 gives 80 and so 100.
    const std::int32_t wrap = std::max(100, (width - 2 * m_margin) / 2);
    auto* textArea = GC::New<Painter::TextArea>();
    textArea->SetFont(manager.GetFont(settings, "Font.Default", "Font.Size.Default"));
    textArea->SetFormatter(FixedWidthTextBounds::Create(static_cast<float>(wrap)));
    textArea->SetMultiline(true);
    std::u16string shown = text;
    // Only the displayed copy loses its carriage returns. The entry keeps the original text, which
    // the search above compares with.
    std::erase(shown, u'\r');
    textArea->SetText(shown);
    float delay = settings->GetFloat("Transition.Delay");
    // A negative delay in the data is reported once and the texts switch at once, rather than
    // failing every text shown.
    if (delay < 0.0f)
    {
        if (!m_negativeDelayReported)
            std::cerr << kSettingsPath << ": Transition.Delay " << delay
                      << ": delay: Must be non-negative. 0 is used.\n";
        m_negativeDelayReported = true;
        delay = 0.0f;
    }
    // The value can't be negative by now, so this does not throw. It also applies to older texts
    // still fading out.
    m_list->SetDelay(delay);
    m_list->SetCurrent(GC::New<TutorialEntry>(text, textArea));
    m_timer = kShowTime;
}

void TutorialOverlay::Refresh(float timeStep)
{
    if (m_timer > 0.0f)
    {
        // Counting down before Advance lets an expired text start fading in the same call. Zero
        // means that no text is being timed.
        m_timer -= timeStep;
        if (m_timer <= 0.0f)
        {
            m_list->SetCurrent(nullptr);
            m_timer = 0.0f;
        }
    }
    m_list->Advance(timeStep);
}

void TutorialOverlay::OnInput()
{
    // The timer starts at kShowTime, so the difference is the time shown so far; input within the
    // first kInputGrace of it leaves the text up.
    if (m_timer < kShowTime - kInputGrace)
    {
        m_list->SetCurrent(nullptr);
        m_timer = 0.0f;
    }
}

void TutorialOverlay::Draw(GuiManager& manager, Painter& painter, const RectF& client)
{
    const float cx = (client.left + client.right) * 0.5f;
    const float cy = (client.top + client.bottom) * 0.5f;
    const auto margin = static_cast<float>(m_margin);
    const auto offset = static_cast<float>(m_offset);
    for (const TransitionList::Entry& entry : m_list->GetEntries())
    {
        Painter::TextArea* textArea = dynamic_cast<TutorialEntry*>(entry.item)->GetTextArea();
        const float t = entry.fade;
        // Smooths the linear fade so that it starts and ends gently: 0.25 becomes 0.15625, 0.5
        // stays 0.5, and 0 and 1 are unchanged.
        const float alpha = (3.0f - 2.0f * t) * t * t;
        RectF bounds{0.0f, 0.0f, 0.0f, 0.0f};
        // Bounds are requested only with a font and some text. Otherwise they stay zero and the
        // box shrinks to its margins.
        const bool hasText = textArea->GetFont() && !textArea->GetText().empty();
        if (hasText)
            bounds = textArea->GetBounds();
        const float w = std::max(0.0f, bounds.right - bounds.left);
        const float h = std::max(0.0f, bounds.bottom - bounds.top);
        // With centre 400, text width 200 and margin 20, the box starts at 280 and is 240 wide,
        // ending at 520.
        const std::int32_t left = RoundHalfAway(cx - w / 2.0f - margin);
        const std::int32_t top = RoundHalfAway(cy - h / 2.0f - margin + offset);
        const RectI box{left, left + RoundHalfAway(2.0f * margin + w), top,
                        top + RoundHalfAway(2.0f * margin + h)};
        // A full fade gives 255 * 0.7, cut to 178, and an invisible entry gives 255, which leaves
        // the scene unchanged when multiplied.
        const auto k = static_cast<std::uint8_t>(255.0f * std::clamp(1.0f - 0.3f * alpha, 0.0f, 1.0f));
        // The multiply blend: the scene behind the box darkens by up to 30 %.
        painter.FillRectangle(box, manager.GetDefaultBlitter(), Color::FromArgb(255, k, k, k));
        // Subtracting the bounds' own left and top puts the visible text, not its origin, in the
        // middle: with bounds.left 2, text meant to start at 300 is drawn from 298.
        if (hasText)
            painter.DrawTextArea(manager.GetBlitter(ColorMatrix::UniformScale(alpha)), textArea,
                                 PointI{RoundHalfAway(cx - w / 2.0f - bounds.left),
                                        RoundHalfAway(cy - h / 2.0f - bounds.top + offset)});
    }
}

void TutorialOverlay::Trace()
{
    GC::AddRoot(m_list);
}

} // namespace Corvanth
