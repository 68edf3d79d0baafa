#pragma once
// The undo step of one cell write: the cell before and after, and the sector stamp before and
// the new one, so that undoing every edit of a sector gives it back its old stamp. Main thread.

#include "MapEditorAction.h"
#include "world/map/MapCellLevel.h"
#include "world/spaces/TilePosition.h"

#include <cstdint>

namespace Corvanth
{

class CellEditAction final : public MapEditorAction
{
public:
    CellEditAction(MapEditorForm* editor, const TilePosition& tile, const MapCellLevel& before,
                   const MapCellLevel& after, std::int32_t stampBefore, std::int32_t newStamp);

    void Undo() override;
    void Redo() override;

    const TilePosition& GetTile() const { return m_tile; }
    const MapCellLevel& GetBefore() const { return m_before; }
    const MapCellLevel& GetAfter() const { return m_after; }
    std::int32_t GetStampBefore() const { return m_stampBefore; }
    std::int32_t GetNewStamp() const { return m_newStamp; }

    std::size_t GetSize() const override { return sizeof(CellEditAction); }

protected:
    ~CellEditAction() override = default;

private:
    void Apply(const MapCellLevel& cell, std::int32_t stamp);

    TilePosition m_tile;
    MapCellLevel m_before;
    MapCellLevel m_after;
    std::int32_t m_stampBefore;
    std::int32_t m_newStamp;
};

} // namespace Corvanth
