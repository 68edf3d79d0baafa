#pragma once
// A quick-access zone that takes items dropped on it and uses its item when pressed with the
// first or third button. It never starts a drag of its own. Collectable; main thread.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "gui/controls/QuickAccessZone.h"

namespace Corvanth
{

class QuickAccessItem;

// A drop about to be placed; a handler that marks it handled keeps the target as it was.
class ItemDroppingEventArgs : public HandledEventArgs
{
public:
    // A null item throws NullPointerException.
    explicit ItemDroppingEventArgs(QuickAccessItem* item);
    QuickAccessItem* GetItem() const { return m_item; }

private:
    QuickAccessItem* m_item;
};

class QuickAccessTarget : public QuickAccessZone
{
public:
    explicit QuickAccessTarget(ContainerControl* parent);

    Event<QuickAccessTarget, ItemDroppingEventArgs> ItemDropping;
    Event<QuickAccessTarget, EventArgs> ItemDropped;
    Event<QuickAccessTarget, HandledEventArgs> ItemActivating;

    std::string_view GetTypeName() const override { return "QuickAccessTarget"; }
    // The first or third button uses the item unless an ItemActivating handler took the press.
    void OnMouseDown(MouseButtonEventArgs& args) override;
    // Places a dropped quick-access item unless an ItemDropping handler refused it; every drop
    // is consumed.
    void OnDragDrop(DragEventArgs& args) override;

    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(QuickAccessTarget); }
    void Trace() override;

protected:
    ~QuickAccessTarget() override = default;

    virtual bool CanAccept(QuickAccessItem* item);
    virtual void OnItemDropping(ItemDroppingEventArgs& args);
    virtual void OnItemDropped(EventArgs& args);
    virtual void OnItemActivating(HandledEventArgs& args);
};

} // namespace Corvanth
