/*
 * Carries one drop to its handlers; the item is checked before the space, and handlers get neither
 * as null.
 */
#include "game/view/controls/ItemDropEventArgs.h"

#include "core/Exceptions.h"

namespace Corvanth
{

ItemDropEventArgs::ItemDropEventArgs(Object* item, SpriteSpace* space, const ItemCell& cell)
    : m_item(item), m_space(space), m_cell(cell)
{
    if (!item)
        ThrowNullPointerException("##item");
    if (!space)
        ThrowNullPointerException("##space");
}

} // namespace Corvanth
