#pragma once
// A dragged item released over a cell of an item area: the item, the area's container and the
// cell (z is 0). Main thread.

#include "core/EventArgs.h"

#include <cstdint>

namespace Corvanth
{

class Object;
class SpriteSpace;

struct ItemCell
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    bool operator==(const ItemCell&) const = default;
};

class ItemDropEventArgs : public EventArgs
{
public:
    // A null item or space throws the argument-null error.
    ItemDropEventArgs(Object* item, SpriteSpace* space, const ItemCell& cell);

    Object* GetItem() const { return m_item; }
    SpriteSpace* GetSpace() const { return m_space; }
    const ItemCell& GetCell() const { return m_cell; }

private:
    Object* m_item;
    SpriteSpace* m_space;
    ItemCell m_cell;
};

} // namespace Corvanth
