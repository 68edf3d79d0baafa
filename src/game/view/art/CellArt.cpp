/*
 * Stores the ground and wall records of one cell level in two separate lists, appended to while
 * the cell is built and read by index afterwards. The indexed getters share one bounds check.
 */
#include "game/view/art/CellArt.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/view/art/TileAnimation.h"

namespace Corvanth
{

namespace
{

// The reference points into the list, and a later append may move the records; the getters
// therefore copy the piece or pointer out at once.
template <typename Records>
const typename Records::value_type& RecordAt(const Records& records, std::int32_t index)
{
    // Valid indexes run from 0 to size - 1, so an empty list refuses even 0.
    if (index < 0 || static_cast<std::size_t>(index) >= records.size())
        ThrowArgumentOutOfRangeException("index");
    return records[static_cast<std::size_t>(index)];
}

} // namespace

TilePiece CellArtRecords::GetGroundPiece(std::int32_t index) const
{
    return RecordAt(m_ground, index).piece;
}

TileAnimation* CellArtRecords::GetGroundAnimation(std::int32_t index) const
{
    return RecordAt(m_ground, index).animation;
}

std::int32_t CellArtRecords::GetGroundCount() const
{
    return static_cast<std::int32_t>(m_ground.size());
}

TilePiece CellArtRecords::GetWallPiece(std::int32_t index) const
{
    return RecordAt(m_walls, index).piece;
}

TileAnimation* CellArtRecords::GetWallAnimation(std::int32_t index) const
{
    return RecordAt(m_walls, index).animation;
}

std::int32_t CellArtRecords::GetWallCount() const
{
    return static_cast<std::int32_t>(m_walls.size());
}

bool CellArtRecords::IsWallStair(std::int32_t index) const
{
    return RecordAt(m_walls, index).stair;
}

void CellArtRecords::AddGround(const TilePiece& piece)
{
    m_ground.push_back(GroundRecord{piece, nullptr});
}

void CellArtRecords::AddWall(const TilePiece& piece, TileAnimation* animation, bool stair)
{
    m_walls.push_back(WallRecord{piece, animation, stair});
}

void CellArtRecords::Trace()
{
    for (GroundRecord& record : m_ground)
    {
        // The piece is held by value, so it is traced as a member, while the animation is a
        // separate object reached by pointer.
        GC::TraceMember(record.piece);
        GC::AddRoot(record.animation);
    }
    for (WallRecord& record : m_walls)
    {
        GC::TraceMember(record.piece);
        GC::AddRoot(record.animation);
    }
}

std::size_t CellArtRecords::GetExternalSize() const
{
    // Capacity is used rather than size, since reserved slots take heap memory too.
    return m_ground.capacity() * sizeof(GroundRecord) + m_walls.capacity() * sizeof(WallRecord);
}

} // namespace Corvanth
