/*
 * Each update turns the cell's door mode into a state name and hands it to the animation player.
 * The first name opens the archive in that state; later names are only requests, sent when the
 * player's own name differs. The tile piece stays as constructed.
 */
#include "game/view/art/TwoStateWall.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/view/art/TileAnimationPlayer.h"
#include "game/view/draw/GameControl2D.h"
#include "world/map/TileMap.h"

namespace Corvanth
{

TwoStateWall::TwoStateWall(GameControl2D* view, const TilePiece& piece, TileAnimationPlayer* player,
                           std::string archiveName, TileMap* tileMap, const TilePosition& cell)
    : m_view(view), m_piece(piece), m_player(player), m_pendingArchive(std::move(archiveName)),
      m_tileMap(tileMap), m_cell(cell)
{
    if (!view)
        ThrowNullPointerException("view");
    if (!player)
        ThrowNullPointerException("player");
    if (!tileMap)
        ThrowNullPointerException("tileMap");
}

const char* TwoStateWall::GetStateName() const
{
    // A static view never asks the tile map for a door.
    if (m_view->IsStatic())
        return "shut";
    // Null for None and Standing makes Update return early, so the player keeps whatever it was
    // showing.
    switch (m_tileMap->GetDoorState(m_cell).mode)
    {
    case DoorMode::None:
    case DoorMode::Standing:
        return nullptr;
    case DoorMode::Closing:
        return "shut";
    default:
        return "open";
    }
}

void TwoStateWall::Update(bool& pieceChanged, float)
{
    pieceChanged = false;
    const char* state = GetStateName();
    if (!state)
        return;
    if (!m_pendingArchive.empty())
    {
        // The archive is opened only once the door has a state, so that it starts in that state.
        const std::string archive = std::move(m_pendingArchive);
        // A moved-from string has an unspecified value; the clear guarantees that later updates
        // take the request branch.
        m_pendingArchive.clear();
        m_player->SetAnimation(archive, state);
    }
    else if (m_player->GetStateName() != state)
    {
        m_player->RequestState(state);
    }
}

void TwoStateWall::Trace()
{
    GC::TraceMember(m_piece);
    GC::AddRoot(m_view);
    GC::AddRoot(m_player);
    GC::AddRoot(m_tileMap);
}

} // namespace Corvanth
