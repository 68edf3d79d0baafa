#pragma once
// The tile pieces of one level of one map cell: its ground pieces and its wall pieces, with the
// animation object and stair flag of each wall. Indexes at or past a count throw
// "index: Value out of range.". Collectable; main thread.

#include "core/GCObject.h"
#include "game/view/art/TilePiece.h"

#include <cstdint>
#include <vector>

namespace Corvanth
{

class TileAnimation;

class CellArt : public virtual GCObject
{
public:
    virtual TilePiece GetGroundPiece(std::int32_t index) const = 0;
    // Always null: ground pieces have no animation object.
    virtual TileAnimation* GetGroundAnimation(std::int32_t index) const = 0;
    virtual std::int32_t GetGroundCount() const = 0;
    virtual TilePiece GetWallPiece(std::int32_t index) const = 0;
    // Null for a wall that needs no updates.
    virtual TileAnimation* GetWallAnimation(std::int32_t index) const = 0;
    virtual std::int32_t GetWallCount() const = 0;
    virtual bool IsWallStair(std::int32_t index) const = 0;

protected:
    ~CellArt() override = default;
};

// The cell art that the tile art builds: the records in the order of the cell's entries.
class CellArtRecords : public CellArt
{
public:
    CellArtRecords() = default;

    TilePiece GetGroundPiece(std::int32_t index) const override;
    TileAnimation* GetGroundAnimation(std::int32_t index) const override;
    std::int32_t GetGroundCount() const override;
    TilePiece GetWallPiece(std::int32_t index) const override;
    TileAnimation* GetWallAnimation(std::int32_t index) const override;
    std::int32_t GetWallCount() const override;
    bool IsWallStair(std::int32_t index) const override;

    void AddGround(const TilePiece& piece);
    void AddWall(const TilePiece& piece, TileAnimation* animation, bool stair);

    void Trace() override;
    std::string_view GetTypeName() const override { return "cell art"; }
    std::size_t GetSize() const override { return sizeof(CellArtRecords); }
    std::size_t GetExternalSize() const override;

protected:
    ~CellArtRecords() override = default;

private:
    struct GroundRecord
    {
        TilePiece piece;
        TileAnimation* animation = nullptr;
    };
    struct WallRecord
    {
        TilePiece piece;
        TileAnimation* animation = nullptr;
        bool stair = false;
    };

    std::vector<GroundRecord> m_ground;
    std::vector<WallRecord> m_walls;
};

} // namespace Corvanth
