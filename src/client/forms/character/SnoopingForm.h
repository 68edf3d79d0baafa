#pragma once
// The snooping window: one line per item that the server reports for a snooped player. It has no
// controller; its layout decides how it is closed. Main thread.

namespace Corvanth
{

class Element;
class ItemListModel;

class SnoopingForm
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Snooping/Layout.xml";

    // Loads the window under the parent and lists the items' descriptions. A null parent or list
    // throws the argument-null error.
    static void Open(Element* parent, ItemListModel* items);
};

} // namespace Corvanth
