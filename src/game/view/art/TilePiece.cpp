/*
 * Reports the piece's four object pointers to the collector, so an object that stores a TilePiece
 * must trace it too.
 */
#include "game/view/art/TilePiece.h"

#include "core/GC.h"
#include "media/animation/AnimationPlayer.h"
#include "media/animation/KeyframeTrack.h"
#include "platform/gl/RenderOperation.h"
#include "platform/image/Image.h"

namespace Corvanth
{

void TilePiece::Trace()
{
    GC::AddRoot(blitter);
    GC::AddRoot(image);
    GC::AddRoot(player);
    GC::AddRoot(renderer);
}

} // namespace Corvanth
