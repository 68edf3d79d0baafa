#pragma once
// What a quick-access item from the game (an inventory item, a spell) offers beyond the plain
// item: an event raised when its picture or state changes, so that the zones showing it rebuild
// their image. The game's items implement it. Main thread only.

#include "core/Event.h"

namespace Corvanth
{

class QuickAccessItem;

class GameQuickAccessItem
{
public:
    virtual Event<QuickAccessItem, EventArgs>& GetChangedEvent() = 0;

protected:
    ~GameQuickAccessItem() = default;
};

} // namespace Corvanth
