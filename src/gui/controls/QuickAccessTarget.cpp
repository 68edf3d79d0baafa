/*
 * Lets a zone receive dragged items and use its own item on a press. Both paths first raise an
 * event that a handler can mark as handled, and go on to act when none did. A drop passes through
 * the payload cast, CanAccept and ItemDropping before SetItem changes the zone, and ItemDropped
 * comes last.
 */
#include "gui/controls/QuickAccessTarget.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/DragEventArgs.h"
#include "gui/ElementXmlContext.h"
#include "gui/QuickAccessItem.h"
#include "gui/controls/ItemDragObject.h"

namespace Corvanth
{

ItemDroppingEventArgs::ItemDroppingEventArgs(QuickAccessItem* item) : m_item(item)
{
    if (!item)
        ThrowNullPointerException("##item");
}

QuickAccessTarget::QuickAccessTarget(ContainerControl* parent) : QuickAccessZone(parent) {}

void QuickAccessTarget::OnMouseDown(MouseButtonEventArgs& args)
{
    Control::OnMouseDown(args);
    QuickAccessItem* item = GetItem();
    if (!item || (args.GetButton() != 0 && args.GetButton() != 2))
        return;
    HandledEventArgs activating;
    OnItemActivating(activating);
    if (!activating.IsHandled())
        item->Use();
    // The press counts as handled even when an ItemActivating handler kept the item from being
    // used.
    args.MarkHandled();
}

void QuickAccessTarget::OnDragDrop(DragEventArgs& args)
{
    Control::OnDragDrop(args);
    // A drag object of another kind fails the cast and leaves the zone's item as it was.
    if (auto* dragged = dynamic_cast<ItemDragObject*>(args.GetDragObject()))
    {
        QuickAccessItem* item = dragged->GetPayload();
        if (CanAccept(item))
        {
            ItemDroppingEventArgs dropping(item);
            OnItemDropping(dropping);
            if (!dropping.IsHandled())
            {
                // Passing false asks for a fade directly, without consulting UsesTransitions as
                // the one-argument SetItem does. ItemChanged is raised inside this call, so its
                // handlers run before those of ItemDropped.
                SetItem(item, false);
                EventArgs dropped;
                OnItemDropped(dropped);
            }
        }
    }
    args.MarkHandled();
}

Element* QuickAccessTarget::Create(ElementXmlContext& context)
{
    return GC::New<QuickAccessTarget>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void QuickAccessTarget::ReadXml(ElementXmlContext& context)
{
    ReadZoneXml(context, context.Get<QuickAccessTarget>());
}

void QuickAccessTarget::Trace()
{
    QuickAccessZone::Trace();
    GC::TraceMember(ItemDropping);
    GC::TraceMember(ItemDropped);
    GC::TraceMember(ItemActivating);
}

bool QuickAccessTarget::CanAccept(QuickAccessItem*)
{
    return true;
}

void QuickAccessTarget::OnItemDropping(ItemDroppingEventArgs& args)
{
    ItemDropping.Raise(this, args);
}

void QuickAccessTarget::OnItemDropped(EventArgs& args)
{
    ItemDropped.Raise(this, args);
}

void QuickAccessTarget::OnItemActivating(HandledEventArgs& args)
{
    ItemActivating.Raise(this, args);
}

} // namespace Corvanth
