/*
 * Passes the index's added and removed events through one virtual handler into a single contents
 * event, so an override of that handler sees both kinds of change.
 */
#include "SlotSpace.h"

#include "core/GC.h"

namespace Corvanth
{

SlotSpace::SlotSpace() : GridSpace(GC::New<BlankTileMap>(TileRectangle{0, 0, 1, 1}))
{
    GetMapSprites()->SpriteAdded().Subscribe<&SlotSpace::OnContentsChanged>(this);
    GetMapSprites()->SpriteRemoved().Subscribe<&SlotSpace::OnContentsChanged>(this);
}

void SlotSpace::OnContentsChanged(SpriteEventArgs& args)
{
    m_contentsChanged.Raise(this, args);
}

void SlotSpace::Trace()
{
    GridSpace::Trace();
    GC::TraceMember(m_contentsChanged);
}

} // namespace Corvanth
