#pragma once
// A tile piece that changes by itself while it is shown (a two-state wall following its door):
// the draw rows ask it for its piece and update it once a frame. Collectable; main thread.

#include "core/GCObject.h"
#include "game/view/art/TilePiece.h"

namespace Corvanth
{

class TileAnimation : public virtual GCObject
{
public:
    // A copy of the piece as it is now.
    virtual TilePiece GetPiece() const = 0;
    // pieceChanged tells whether GetPiece now gives another piece.
    virtual void Update(bool& pieceChanged, float timeStep) = 0;

protected:
    ~TileAnimation() override = default;
};

} // namespace Corvanth
