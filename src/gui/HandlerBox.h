#pragma once
// The post-load step of a layout: read functions that must find elements later in the file put a
// weak delegate into a HandlerBox on the reading context's post-load list, and the loader invokes
// every live one with the finished key map. Main thread.

#include "core/Delegate.h"
#include "core/EventArgs.h"
#include "gui/ElementXmlContext.h"
#include "gui/HandlerHolder.h"

namespace Corvanth
{

class GuiManager;

// What a post-load handler is given: the layout's key map, complete.
class PostLoadEventArgs : public EventArgs
{
public:
    explicit PostLoadEventArgs(const ElementKeyMap& keys) : m_keys(keys) {}

    const ElementKeyMap& GetKeys() const { return m_keys; }

private:
    const ElementKeyMap& m_keys;
};

using PostLoadDelegate = Delegate<GuiManager, PostLoadEventArgs>;

// A collectable copy of one post-load delegate, so that it can sit in the post-load list.
class HandlerBox final : public HandlerHolder<GuiManager, PostLoadEventArgs>
{
public:
    explicit HandlerBox(const PostLoadDelegate& handler) : HandlerHolder(handler) {}

    static HandlerBox* Create(const PostLoadDelegate& handler);

    std::string_view GetTypeName() const override { return "HandlerBox"; }
    std::size_t GetSize() const override { return sizeof(HandlerBox); }
};

} // namespace Corvanth
