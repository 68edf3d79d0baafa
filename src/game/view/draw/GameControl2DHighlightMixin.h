#pragma once
// The hover panel of a two-dimensional view: in the view's top-left corner, the owner's extra
// line in white, a blank line, then the title rows of the drawable under the pointer, each in
// its colour; a changed panel cross-fades with the old one. The look comes from
// "Gui/Interfaces/Highlight.xml". Embedded in the view, which traces it; main thread.

#include <cstdint>
#include <string>
#include <vector>

namespace Corvanth
{

class Control;
class Element;
class GuiManager;
class HighlightLabel;
class Painter;
class SpriteDrawable;
class StorageObject;
class TransitionList;
struct HighlightLine;

class GameControl2DHighlightMixin
{
public:
    static constexpr const char* kSettingsPath = "Gui/Interfaces/Highlight.xml";

    GameControl2DHighlightMixin();
    virtual ~GameControl2DHighlightMixin() = default;
    GameControl2DHighlightMixin(const GameControl2DHighlightMixin&) = delete;
    GameControl2DHighlightMixin& operator=(const GameControl2DHighlightMixin&) = delete;

    // Finds or builds the wanted panel, makes it current and moves the fades on.
    void Refresh(float timeStep);
    // Every listed panel, older ones first, from "Offset.Y" below the client top.
    void Draw();

    // The panels (HighlightLabel items) and their fades.
    TransitionList* GetTransitions() const { return m_transitions; }
    HighlightLabel* GetCurrentLabel() const;

    void Trace();

protected:
    // The element whose GUI manager draws, and the control whose client rectangle holds the panel.
    virtual Element* GetOwnerElement() const = 0;
    virtual Control* GetOwnerControl() const = 0;
    virtual Painter* GetPainter() const = 0;
    // The drawable whose title rows are shown, or null.
    virtual SpriteDrawable* GetHighlightSource() const = 0;
    // False when the owner has no extra line.
    virtual bool GetHighlightText(std::u16string& text) const = 0;

private:
    GuiManager& Manager() const;
    HighlightLabel* BuildLabel(std::vector<HighlightLine> lines, StorageObject& settings);

    TransitionList* m_transitions;
    std::int32_t m_offsetY = 0;
    bool m_offsetRead = false;
    bool m_negativeDelayReported = false;
};

} // namespace Corvanth
