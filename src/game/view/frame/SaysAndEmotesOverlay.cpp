/*
 * Keeps one speaker's texts as a stack of fading messages. Update runs the text's clock, matches
 * the stack to the current text, moves the fades on and then reports a change between empty and
 * not empty; Draw only reads the result. A text is laid out when it first appears and is found
 * again by its exact characters for as long as its message is still in the stack.
 */
#include "SaysAndEmotesOverlay.h"

#include "IndexPaletteColor.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "gui/GuiManager.h"
#include "platform/color/ColorMatrix.h"
#include "platform/text/TextBounds.h"

#include <algorithm>
#include <atomic>
#include <iostream>

namespace Corvanth
{
namespace
{

// The style's "Transition.Delay", where a negative value (a fault of the data, which would make
// fades run backwards) is reported once on stderr and taken as 0.
float ReadTransitionDelay(StorageObject& style)
{
    const float delay = style.GetFloat("Transition.Delay");
    // A NaN passes this test as well and reaches Step, where it counts as an instant switch.
    if (!(delay < 0.0f))
        return delay;
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true))
        std::cerr << SaysAndEmotesOverlay::kStylePath << ": Transition.Delay " << delay
                  << ": delay: Must be non-negative. 0 is used.\n";
    return 0.0f;
}

} // namespace

SpeechMessage::SpeechMessage(RenderOperation* textBlitter, std::int32_t minimumWidth, std::u16string text,
                             Painter::TextArea* textArea)
    : m_textBlitter(textBlitter), m_minimumWidth(minimumWidth), m_text(std::move(text)), m_textArea(textArea)
{
}

void SpeechMessage::Trace()
{
    GC::AddRoot(m_textBlitter);
    GC::AddRoot(m_textArea);
}

void SpeechMessageStack::SetCurrent(SpeechMessage* message)
{
    m_current = message;
    if (!message)
        return;
    // The current message goes to the end, so that it is drawn on top, and keeps its fade.
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [message](const Entry& entry) { return entry.message == message; });
    // Moves one entry to the back and keeps the order of the rest: A B C with A current becomes B
    // C A.
    if (found != m_entries.end())
        std::rotate(found, found + 1, m_entries.end());
}

// Compares with the text as spoken, carriage returns included, not with the cleaned text that is
// drawn. A message that is fading out can be found too.
SpeechMessage* SpeechMessageStack::Find(std::u16string_view text) const
{
    for (const Entry& entry : m_entries)
        if (entry.message->GetText() == text)
            return entry.message;
    return nullptr;
}

// The message is current before the hook runs. The reference the hook gets points into the vector,
// so it must not be kept beyond the next append or removal.
void SpeechMessageStack::Append(SpeechMessage* message)
{
    m_entries.push_back(Entry{message, 0.0f});
    m_current = message;
    OnEntryAdded(m_entries.back());
}

void SpeechMessageStack::Step(float timeStep)
{
    // Guards the division below against a delay of 0; the negated comparison catches NaN too. With
    // a delay of 0.5, a step of 0.1 changes a fade by 0.2, so a whole fade takes five such steps.
    const bool instant = !(m_transitionDelay > 0.0f);
    const float change = instant ? 1.0f : timeStep / m_transitionDelay;
    // Settled before the loop, so that all older entries are treated alike in this step even if
    // the current one reaches 1 during it.
    bool othersFade = true;
    if (m_waitForCurrent && m_current)
        for (const Entry& entry : m_entries)
            if (entry.message == m_current && entry.fade < 1.0f)
                othersFade = false;
    for (std::size_t index = 0; index < m_entries.size();)
    {
        Entry& entry = m_entries[index];
        OnEntryVisited(entry);
        if (entry.message == m_current)
        {
            if (entry.fade < 1.0f)
            {
                entry.fade = instant ? 1.0f : std::min(1.0f, entry.fade + change);
                OnFadeChanged(entry);
            }
        }
        else if (othersFade)
        {
            if (entry.fade > 0.0f)
            {
                entry.fade = instant ? 0.0f : std::max(0.0f, entry.fade - change);
                OnFadeChanged(entry);
            }
            // Also one replaced before it faded in at all: at 0 it would stay for good, and the
            // overlay would never hide.
            if (!(entry.fade > 0.0f))
            {
                // The hook runs while the entry still exists. After the erase the next entry sits
                // at this index, so the loop continues without advancing.
                OnEntryRemoved(entry);
                m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
                continue;
            }
        }
        ++index;
    }
}

void SpeechMessageStack::Trace()
{
    for (const Entry& entry : m_entries)
        GC::AddRoot(entry.message);
    // SetCurrent also accepts a message that is not among the entries, so the current one is
    // rooted by itself.
    GC::AddRoot(m_current);
}

SaysAndEmotesOverlay::SaysAndEmotesOverlay() : m_messages(GC::New<SpeechMessageStack>()) {}

void SaysAndEmotesOverlay::Update(float timeStep)
{
    SpeechText::Update(timeStep);
    // Must come before Step, so that a new text gets its first share of fade in the same update.
    Synchronise();
    m_messages->Step(timeStep);
    // The overlay stays shown while its last message fades out. The flag changes before the hook
    // is called, so IsShown already gives the new state inside it.
    if (m_shown && !HasMessages())
    {
        m_shown = false;
        OnHide();
    }
    else if (!m_shown && HasMessages())
    {
        m_shown = true;
        OnShow();
    }
}

void SaysAndEmotesOverlay::Synchronise()
{
    if (!HasText())
    {
        m_messages->SetCurrent(nullptr);
        return;
    }
    const std::u16string text = Copy();
    if (SpeechMessage* known = m_messages->Find(text))
    {
        m_messages->SetCurrent(known);
        return;
    }
    m_messages->Append(MakeMessage(text));
}

SpeechMessage* SaysAndEmotesOverlay::MakeMessage(const std::u16string& text)
{
    GuiManager* manager = GetManager();
    if (!manager)
        ThrowNullPointerException("manager");
    StorageObject* style = manager->GetSettingsFile(kStylePath);
    if (!style)
        ThrowNullPointerException("style");
    const std::int32_t minimumWidth = style->GetInteger("Message.MinimumWidth");
    const ColorF colour = IndexPaletteColor(GetSpeakerNumber());
    RenderOperation* blitter =
        manager->GetBlitter(ColorMatrix::ScaleForContext(colour.red, colour.green, colour.blue));
    auto* textArea = GC::New<Painter::TextArea>();
    textArea->SetFont(manager->GetFont(style, "Font.Default", "Font.Size.Default"));
    textArea->SetFormatter(FixedWidthTextBounds::Create(static_cast<float>(minimumWidth)));
    std::u16string shown = text;
    // Only the drawn copy loses its carriage returns. The message keeps the original, because
    // Synchronise searches with the unaltered text and would otherwise add a new message on each
    // update.
    std::erase(shown, u'\r');
    textArea->SetText(shown);
    // Centred in the block, which is centred on the anchor.
    textArea->SetAlignment(1);
    // The delay belongs to the whole stack, so a new message also sets the pace of the older ones.
    m_messages->SetTransitionDelay(ReadTransitionDelay(*style));
    return GC::New<SpeechMessage>(blitter, minimumWidth, text, textArea);
}

void SaysAndEmotesOverlay::Draw(const PointF& anchor)
{
    if (!HasMessages())
        return;
    GuiManager* manager = GetManager();
    Painter* painter = GetPainter();
    PointI anchorOffset;
    GetAnchorOffset(anchorOffset);
    const auto offset = static_cast<float>(anchorOffset.y);
    const ColorF colour = IndexPaletteColor(GetSpeakerNumber());
    for (const SpeechMessageStack::Entry& entry : m_messages->GetEntries())
    {
        SpeechMessage* message = entry.message;
        const float s = SmoothStep(entry.fade);
        RenderOperation* textBlitter = message->GetTextBlitter();
        RenderOperation* shadowBlitter = manager->GetShadowBlitter();
        // A finished fade uses the blitter stored with the message. In between, colour and opacity
        // are scaled anew: a fade of 0.25 gives s = 0.15625.
        if (s != 1.0f)
        {
            Matrix4 faded;
            Matrix4Multiply(faded, ColorMatrix::ScaleForContext(colour.red, colour.green, colour.blue),
                            ColorMatrix::UniformScale(s));
            textBlitter = manager->GetBlitter(faded);
            shadowBlitter = manager->GetAlphaBlitter(s);
        }
        Painter::TextArea* textArea = message->GetTextArea();
        const float height = textArea->GetHeight();
        const auto halfWidth = static_cast<float>(message->GetMinimumWidth() / 2);
        // The block's bottom edge lies at the anchor plus the offset. With anchor (300, 200),
        // offset -10, width 160 and height 32 the text starts at (220, 158) and the shadow at
        // (221, 159); the shadow goes first so that the text covers it.
        painter->DrawTextArea(shadowBlitter, textArea,
                              PointF{anchor.x + 1.0f - halfWidth, anchor.y + 1.0f + offset - height});
        painter->DrawTextArea(textBlitter, textArea, PointF{anchor.x - halfWidth, anchor.y + offset - height});
    }
}

void SaysAndEmotesOverlay::Trace()
{
    GC::AddRoot(m_messages);
}

} // namespace Corvanth
