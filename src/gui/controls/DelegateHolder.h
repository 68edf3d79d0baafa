#pragma once
// The action of a menu item: a collectable object that owns a copy of one click delegate, so
// that the item keeps its action after the code that built the menu has returned. The menus of
// the text boxes and the tools hand one to Menu::AddIconItem. Main thread.

#include "core/Delegate.h"
#include "core/EventArgs.h"
#include "gui/HandlerHolder.h"

#include <cstddef>
#include <string_view>

namespace Corvanth
{

class MenuItem;

class DelegateHolder final : public HandlerHolder<MenuItem, EventArgs>
{
public:
    using ActionDelegate = Delegate<MenuItem, EventArgs>;

    explicit DelegateHolder(const ActionDelegate& action) : HandlerHolder(action) {}

    static DelegateHolder* Create(const ActionDelegate& action);
    // DelegateHolder::Create<&TextBox::Undo>(textBox): the action holds its target only through
    // the target's weak reference.
    template <auto Handler>
    static DelegateHolder* Create(HandlerTarget<Handler>* target)
    {
        return Create(MethodDelegate<Handler, MenuItem, EventArgs>(target));
    }

    std::string_view GetTypeName() const override { return "DelegateHolder"; }
    std::size_t GetSize() const override { return sizeof(DelegateHolder); }

protected:
    ~DelegateHolder() override = default;
};

} // namespace Corvanth
