#pragma once
// The scroll control of a text box: never a horizontal bar, a vertical one exactly when the text
// box is multiline, and a TextAreaContainer as its viewport. Its type name is its base's.
// Collectable; main thread.

#include "gui/controls/ScrollableControl.h"

namespace Corvanth
{

class TextBox;

class TextScrollControl : public ScrollableControl
{
public:
    // Becomes the last child of the text box.
    TextScrollControl(TextBox* parent, bool multiline);

    // A TextAreaContainer whose owner is the parent text box.
    ScrollableArea* CreateArea() override;

    std::size_t GetSize() const override { return sizeof(TextScrollControl); }

protected:
    ~TextScrollControl() override = default;
};

} // namespace Corvanth
