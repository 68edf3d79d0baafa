/*
 * Captures a dragged item's blitter, image and scale at construction, and asks the item itself for
 * sounds at the time they are needed.
 */
#include "gui/controls/ItemDragObject.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/QuickAccessItem.h"
#include "platform/image/Image.h"
#include "platform/gl/RenderOperation.h"

namespace Corvanth
{

namespace
{

QuickAccessItem* Require(QuickAccessItem* item)
{
    if (!item)
        ThrowNullPointerException("##item");
    return item;
}

} // namespace

// The blitter is the first member initialised, so Require rejects a null item before the later
// initialisers dereference it.
ItemDragObject::ItemDragObject(QuickAccessItem* item)
    : m_blitter(Require(item)->GetBlitter(1.0f)), m_item(item), m_image(item->GetImage()),
      m_scale(item->GetImageScale())
{
}

std::string ItemDragObject::GetDropSound(Element* element)
{
    return m_item->GetDropSound(element);
}

std::string ItemDragObject::GetPickUpSound()
{
    return m_item->GetGrabSound();
}

void ItemDragObject::Trace()
{
    GC::AddRoot(m_blitter);
    GC::AddRoot(m_item);
    GC::AddRoot(m_image);
}

} // namespace Corvanth
