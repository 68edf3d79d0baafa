#pragma once
// What the GUI manager holds while a quick-access item is dragged: the item's blitter, image and
// scale, taken once when the drag starts, and the item's own pick-up and drop sounds.
// Collectable; main thread.

#include "gui/DragEventArgs.h"

#include <cstddef>
#include <string>

namespace Corvanth
{

class QuickAccessItem;

class ItemDragObject final : public DragObject, private DragSounds
{
public:
    // A null item throws NullPointerException.
    explicit ItemDragObject(QuickAccessItem* item);

    RenderOperation* GetBlitter() override { return m_blitter; }
    Image* GetImage() override { return m_image; }
    float GetScale() override { return m_scale; }
    std::string GetCursorName() override { return "Drag and Drop"; }
    DragSounds* GetSounds() override { return this; }
    QuickAccessItem* GetPayload() const { return m_item; }

    std::string_view GetTypeName() const override { return "ItemDragObject"; }
    std::size_t GetSize() const override { return sizeof(ItemDragObject); }
    void Trace() override;

protected:
    ~ItemDragObject() override = default;

private:
    std::string GetDropSound(Element* element) override;
    std::string GetPickUpSound() override;

    RenderOperation* m_blitter;
    QuickAccessItem* m_item;
    Image* m_image;
    float m_scale;
};

} // namespace Corvanth
