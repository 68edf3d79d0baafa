#pragma once
// A wall whose animation follows the door state of its cell ("open" or "shut"); in a map
// preview it always shows "shut". Its archive is opened at the first update that has a state.
// Collectable; main thread.

#include "game/view/art/TileAnimation.h"
#include "world/spaces/TilePosition.h"

#include <string>

namespace Corvanth
{

class GameControl2D;
class TileAnimationPlayer;
class TileMap;

class TwoStateWall : public TileAnimation
{
public:
    // A null view, player or tile map throws the argument-null error.
    TwoStateWall(GameControl2D* view, const TilePiece& piece, TileAnimationPlayer* player,
                 std::string archiveName, TileMap* tileMap, const TilePosition& cell);

    TilePiece GetPiece() const override { return m_piece; }
    // Never changes the piece: the player is the piece's, so the rows see its frames.
    void Update(bool& pieceChanged, float timeStep) override;

    // Empty once the archive was opened.
    const std::string& GetPendingArchive() const { return m_pendingArchive; }
    TileAnimationPlayer* GetPlayer() const { return m_player; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "two-state wall"; }
    std::size_t GetSize() const override { return sizeof(TwoStateWall); }
    std::size_t GetExternalSize() const override { return m_pendingArchive.capacity(); }

protected:
    ~TwoStateWall() override = default;

private:
    // "open", "shut" or empty for a door that reports no state.
    const char* GetStateName() const;

    GameControl2D* m_view;
    TilePiece m_piece;
    TileAnimationPlayer* m_player;
    std::string m_pendingArchive;
    TileMap* m_tileMap;
    TilePosition m_cell;
};

} // namespace Corvanth
