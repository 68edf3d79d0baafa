#pragma once
// The tutorial overlay of a two-dimensional view: a centred box that darkens the scene behind
// it and holds one wrapped text, fading in when shown and out when hidden, replaced or timed
// out after 60 seconds. The look comes from "Gui/Interfaces/Tutorials.xml". Embedded in the
// view, which traces it; main thread.

#include "core/GCObject.h"
#include "gui/Painter.h"
#include "platform/math/RectF.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

class GuiManager;
class TransitionList;

// One tutorial text and its layout.
class TutorialEntry : public virtual GCObject
{
public:
    TutorialEntry(std::u16string text, Painter::TextArea* textArea);

    const std::u16string& GetText() const { return m_text; }
    Painter::TextArea* GetTextArea() const { return m_textArea; }

    std::string_view GetTypeName() const override { return "TutorialEntry"; }
    std::size_t GetSize() const override { return sizeof(TutorialEntry); }
    void Trace() override;

protected:
    ~TutorialEntry() override = default;

private:
    std::u16string m_text;
    Painter::TextArea* m_textArea;
};

class TutorialOverlay
{
public:
    static constexpr const char* kSettingsPath = "Gui/Interfaces/Tutorials.xml";
    // Seconds a text stays shown.
    static constexpr float kShowTime = 60.0f;
    // Input hides a text only once it has been shown this long.
    static constexpr float kInputGrace = 2.0f;

    TutorialOverlay();
    TutorialOverlay(const TutorialOverlay&) = delete;
    TutorialOverlay& operator=(const TutorialOverlay&) = delete;

    // An empty text hides the overlay; a listed text becomes current again; any other is laid
    // out for a view of that client width. Each restarts the 60 seconds.
    void Show(GuiManager& manager, const std::u16string& text, float clientWidth);
    // The timer runs down (hiding the text at 0), then the fades move on.
    void Refresh(float timeStep);
    // Keyboard and mouse-button input: hides a text shown for more than two seconds.
    void OnInput();
    // Every listed text, older ones first, centred in the client rectangle.
    void Draw(GuiManager& manager, Painter& painter, const RectF& client);

    TransitionList* GetList() const { return m_list; }
    float GetTimer() const { return m_timer; }
    std::int32_t GetOffset() const { return m_offset; }
    std::int32_t GetMargin() const { return m_margin; }

    void Trace();

private:
    TransitionList* m_list;
    std::int32_t m_offset = 0;
    std::int32_t m_margin = 0;
    float m_timer = 0.0f;
    bool m_negativeDelayReported = false;
};

} // namespace Corvanth
