/*
 * Holds one cell's contents and its sector's stamp from before and after an edit, so undo and redo
 * are the same write with opposite values.
 */
#include "CellEditAction.h"

#include "MapEditorForm.h"

namespace Corvanth
{

CellEditAction::CellEditAction(MapEditorForm* editor, const TilePosition& tile, const MapCellLevel& before,
                               const MapCellLevel& after, std::int32_t stampBefore, std::int32_t newStamp)
    : MapEditorAction(editor), m_tile(tile), m_stampBefore(stampBefore), m_newStamp(newStamp)
{
    m_before.Copy(before);
    m_after.Copy(after);
}

void CellEditAction::Undo()
{
    Apply(m_before, m_stampBefore);
}

void CellEditAction::Redo()
{
    Apply(m_after, m_newStamp);
}

void CellEditAction::Apply(const MapCellLevel& cell, std::int32_t stamp)
{
    MapEditorForm* editor = GetEditor();
    editor->WriteCell(cell, m_tile.x, m_tile.y, m_tile.z);
    // Without a sector record the cell is still written and only the stamp is skipped.
    if (MapSectorRecord* record = editor->FindSectorRecord(m_tile.x, m_tile.y))
        record->first = stamp;
}

} // namespace Corvanth
