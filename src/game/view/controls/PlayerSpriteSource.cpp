/*
 * Forwards the garbage collector's trace to the base class and both change events.
 */
#include "game/view/controls/PlayerSpriteSource.h"

#include "core/GC.h"

namespace Corvanth
{

void PlayerSpriteSource::Trace()
{
    ControlledSpritesSource::Trace();
    GC::TraceMember(m_ownSpriteChanged);
    GC::TraceMember(m_followerChanged);
}

} // namespace Corvanth
