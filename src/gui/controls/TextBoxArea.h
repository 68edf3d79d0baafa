#pragma once
// The surface inside a text box's viewport: it paints the selection, the text and the caret of
// its owner, and its size (the laid-out text) is what makes the viewport scroll. Collectable;
// main thread.

#include "gui/Control.h"
#include "platform/color/Color.h"

namespace Corvanth
{

class TextAreaContainer;
class TextBox;

class TextBoxArea : public Control
{
public:
    // Added to the viewport; null arguments throw NullPointerException. The selection colours
    // come from the text box's style file.
    TextBoxArea(TextAreaContainer* viewport, TextBox* owner);

    std::string_view GetTypeName() const override { return "TextBoxArea"; }
    void Paint(Painter* painter) override;
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;

    TextBox* GetOwner() const { return m_owner; }
    Color GetFocusedSelectionColor() const { return m_focusedSelectionColor; }
    Color GetUnfocusedSelectionColor() const { return m_unfocusedSelectionColor; }

    std::size_t GetSize() const override { return sizeof(TextBoxArea); }
    void Trace() override;

protected:
    ~TextBoxArea() override = default;

private:
    void PaintSelection(Painter* painter);
    void PaintCaret(Painter* painter);

    Color m_unfocusedSelectionColor;
    Color m_focusedSelectionColor;
    TextBox* m_owner;
};

} // namespace Corvanth
