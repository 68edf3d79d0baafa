#pragma once
// What a speaker says or emotes, shown above its head: every new text becomes a message that
// fades in while the older ones fade out, a block of wrapped text in the speaker's colour with a
// dark shadow, centred on the anchor point its owner gives. The look comes from
// "Gui/Interfaces/Says and Emotes.xml". The owning drawable refreshes it every frame and draws
// it after its sprite. Collectable; main thread.

#include "core/GCObject.h"
#include "gui/Painter.h"
#include "platform/math/PointF.h"
#include "platform/math/PointI.h"
#include "world/messages/SpeechText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class GuiManager;
class RenderOperation;

// One text as it is drawn: laid out once, when it is made.
class SpeechMessage : public virtual GCObject
{
public:
    SpeechMessage(RenderOperation* textBlitter, std::int32_t minimumWidth, std::u16string text,
                  Painter::TextArea* textArea);

    RenderOperation* GetTextBlitter() const { return m_textBlitter; }
    // The text block is exactly this wide.
    std::int32_t GetMinimumWidth() const { return m_minimumWidth; }
    const std::u16string& GetText() const { return m_text; }
    Painter::TextArea* GetTextArea() const { return m_textArea; }

    std::string_view GetTypeName() const override { return "SpeechMessage"; }
    std::size_t GetSize() const override { return sizeof(SpeechMessage); }
    void Trace() override;

protected:
    ~SpeechMessage() override = default;

private:
    RenderOperation* m_textBlitter;
    std::int32_t m_minimumWidth;
    std::u16string m_text;
    Painter::TextArea* m_textArea;
};

// The messages of one speaker, oldest first, each with its fade from 0 (invisible) to 1; the
// current one fades in, the others fade out and leave at 0.
class SpeechMessageStack : public virtual GCObject
{
public:
    struct Entry
    {
        SpeechMessage* message = nullptr;
        float fade = 0.0f;
    };

    SpeechMessageStack() = default;

    const std::vector<Entry>& GetEntries() const { return m_entries; }
    bool IsEmpty() const { return m_entries.empty(); }
    SpeechMessage* GetCurrent() const { return m_current; }
    // Null makes no message current.
    void SetCurrent(SpeechMessage* message);
    // The message of exactly that text, or null.
    SpeechMessage* Find(std::u16string_view text) const;
    // Joins at the end with fade 0 and becomes current.
    void Append(SpeechMessage* message);

    // Seconds of a whole fade in or out; 0 or less switches at once.
    float GetTransitionDelay() const { return m_transitionDelay; }
    void SetTransitionDelay(float seconds) { m_transitionDelay = seconds; }
    // When set, older messages keep their fade while the current one is still fading in.
    bool GetWaitForCurrent() const { return m_waitForCurrent; }
    void SetWaitForCurrent(bool wait) { m_waitForCurrent = wait; }

    // Moves every fade on by the time step in seconds.
    void Step(float timeStep);

    std::string_view GetTypeName() const override { return "SpeechMessageStack"; }
    std::size_t GetSize() const override { return sizeof(SpeechMessageStack); }
    std::size_t GetExternalSize() const override { return m_entries.capacity() * sizeof(Entry); }
    void Trace() override;

protected:
    ~SpeechMessageStack() override = default;

    // Hooks of the stack's life; nothing here.
    virtual void OnEntryAdded(Entry&) {}
    virtual void OnFadeChanged(Entry&) {}
    virtual void OnEntryVisited(Entry&) {}
    virtual void OnEntryRemoved(Entry&) {}

private:
    bool m_waitForCurrent = false;
    std::vector<Entry> m_entries;
    SpeechMessage* m_current = nullptr;
    float m_transitionDelay = 0.0f;
};

class SaysAndEmotesOverlay : public SpeechText, public virtual GCObject
{
public:
    static constexpr const char* kStylePath = "Gui/Interfaces/Says and Emotes.xml";

    // The speech text's time runs down, the messages follow the current text and fade; OnShow
    // and OnHide tell when the first message came and the last one went.
    void Update(float timeStep);
    // Every message, oldest first, the current one on top, above the anchor (view pixels).
    void Draw(const PointF& anchor);

    virtual bool HasMessages() const { return !m_messages->IsEmpty(); }
    SpeechMessageStack* GetMessages() const { return m_messages; }
    bool IsShown() const { return m_shown; }

    // The smooth step (3 - 2f) f² of a fade.
    static float SmoothStep(float fade) { return (3.0f - 2.0f * fade) * fade * fade; }

    void Trace() override;

protected:
    SaysAndEmotesOverlay();
    ~SaysAndEmotesOverlay() override = default;

    // Only the vertical offset (y, in pixels) is used.
    virtual void GetAnchorOffset(PointI& offset) = 0;
    // Chooses the text colour (IndexPaletteColor).
    virtual std::int32_t GetSpeakerNumber() = 0;
    virtual GuiManager* GetManager() = 0;
    virtual Painter* GetPainter() = 0;
    virtual void OnShow() = 0;
    virtual void OnHide() = 0;

private:
    void Synchronise();
    SpeechMessage* MakeMessage(const std::u16string& text);

    bool m_shown = false;
    SpeechMessageStack* m_messages;
};

} // namespace Corvanth
