#pragma once
// The viewport of a text box: the element whose key, text and mouse events the text box handles,
// which asks for text input while it has the focus and shows the text cursor while the text box
// is editable. Collectable; main thread.

#include "gui/controls/ScrollableArea.h"

namespace Corvanth
{

class TextBox;

class TextAreaContainer : public ScrollableArea
{
public:
    // owner may be null (then the default cursor shows).
    TextAreaContainer(ScrollableControl* host, TextBox* owner);

    std::string_view GetTypeName() const override { return "TextAreaContainer"; }
    // "Text" while the owner is editable, else the default cursor; asked anew each time.
    std::string_view GetCursorName() const override;

    TextBox* GetOwnerTextBox() const { return m_owner; }

    std::size_t GetSize() const override { return sizeof(TextAreaContainer); }
    void Trace() override;

protected:
    ~TextAreaContainer() override = default;

private:
    TextBox* m_owner;
};

} // namespace Corvanth
