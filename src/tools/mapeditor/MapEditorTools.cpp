/*
 * Turns mouse input over the map into cell edits that the undo history can take back. A press
 * opens a stroke and its undo group; Pencil and Fill act at once, while boxes and Line only move
 * their end tile until the release paints them. CollectToolCells feeds both the painting and the
 * preview, so the two agree on the cells. Each edit copies a cell, changes one layer of the copy
 * and hands it to SetCellUndoable, which drops edits without effect and records the rest.
 * WriteCell is the step that stores a cell and announces the change.
 */
#include "MapEditorForm.h"

#include "CellEditAction.h"
#include "core/GC.h"
#include "core/UndoHistory.h"
#include "game/view/draw/GameControl2D.h"
#include "game/view/editor/MapView.h"
#include "platform/input/InputEventArgs.h"
#include "tools/art/Art.h"
#include "tools/art/ArtPalette.h"
#include "world/map/Map.h"
#include "world/map/TileCodeList.h"
#include "world/spaces/GridSpace.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr std::int32_t kGroundArtBase = 1000;
constexpr std::int32_t kWallArtBase = 3000;
constexpr std::int32_t kMaxTileNumber = 999;

bool EncodeWord(std::int32_t base, std::int32_t artId, std::int32_t variant, std::uint16_t& word)
{
    if (artId <= base || artId > base + kMaxTileNumber)
        return false;
    // The variant takes the top three bits and the tile number the low ones: ground art 1005 with
    // variant 2 gives (2 << 13) | 5 = 16389. Only the variant's low three bits survive, so 9 is
    // stored as 1.
    word = static_cast<std::uint16_t>(((variant & 7) << 13) | ((artId - base) & MapCellLevel::kTileMask));
    return true;
}

bool DecodeWord(std::int32_t base, std::uint16_t word, std::int32_t& artId, std::int32_t& variant)
{
    const std::int32_t tile = word & MapCellLevel::kTileMask;
    // Tile number 0 is an empty layer. On failure the outputs keep what the caller put in them.
    if (tile < 1 || tile > kMaxTileNumber)
        return false;
    artId = tile + base;
    variant = word >> 13;
    return true;
}

// The layer's word of a cell (ground 0-2, walls 3-4).
std::uint16_t& LayerWord(MapCellLevel& cell, std::int32_t layer)
{
    // Returns a reference so that callers can write through it. They must deal with kProperties
    // first: layer 5 would index past the two wall words.
    return layer <= MapEditorForm::kGround3 ? cell.ground[layer] : cell.wall[layer - MapEditorForm::kWall1];
}

TileCodeRef SharedCodes(const TileCode& code)
{
    TileCodeRef list;
    // An empty code gives a null list, the same as a cell without properties.
    if (code.IsEmpty())
        return list;
    TileCodeArray codes;
    codes.Insert(code);
    // FloodFill compares lists by pointer, which relies on the table handing out one shared list
    // for equal contents.
    TileCodeTable::Store(list, codes);
    return list;
}

std::int32_t NowInSeconds()
{
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds));
}

} // namespace

bool MapEditorForm::EncodeGround(std::int32_t artId, std::int32_t variant, std::uint16_t& word)
{
    return EncodeWord(kGroundArtBase, artId, variant, word);
}

bool MapEditorForm::EncodeWall(std::int32_t artId, std::int32_t variant, std::uint16_t& word)
{
    return EncodeWord(kWallArtBase, artId, variant, word);
}

bool MapEditorForm::DecodeGround(std::uint16_t word, std::int32_t& artId, std::int32_t& variant)
{
    return DecodeWord(kGroundArtBase, word, artId, variant);
}

bool MapEditorForm::DecodeWall(std::uint16_t word, std::int32_t& artId, std::int32_t& variant)
{
    return DecodeWord(kWallArtBase, word, artId, variant);
}

std::vector<TilePosition> MapEditorForm::LineCells(const TilePosition& a, const TilePosition& b)
{
    std::vector<TilePosition> cells{a};
    // Equal points must leave here. The loop steps before it tests for the end, so with no
    // distance to cover it would walk past the end and not stop.
    if (a.x == b.x && a.y == b.y)
        return cells;
    const std::int32_t dx = std::abs(b.x - a.x);
    const std::int32_t dy = std::abs(b.y - a.y);
    const std::int32_t sx = b.x < a.x ? -1 : 1;
    const std::int32_t sy = b.y < a.y ? -1 : 1;
    // The major axis moves one cell a step; the minor one only once the error has reached the
    // whole major distance (the error starts at 0, not at half).
    const bool vertical = dx < dy;
    // Member pointers let one loop serve both directions. Equal distances count as horizontal, and
    // then both axes move on every step.
    std::int32_t TilePosition::*const major = vertical ? &TilePosition::y : &TilePosition::x;
    std::int32_t TilePosition::*const minor = vertical ? &TilePosition::x : &TilePosition::y;
    const std::int32_t majorDistance = vertical ? dy : dx;
    const std::int32_t minorDistance = vertical ? dx : dy;
    const std::int32_t majorStep = vertical ? sy : sx;
    const std::int32_t minorStep = vertical ? sx : sy;
    std::int32_t error = 0;
    TilePosition current = a;
    for (;;)
    {
        // From (0,0) to (4,2) the error runs 2, 4, 2, 4 and y steps whenever it reaches 4, giving
        // (0,0), (1,0), (2,1), (3,1), (4,2).
        error += minorDistance;
        current.*major += majorStep;
        if (error >= majorDistance)
        {
            error -= majorDistance;
            current.*minor += minorStep;
        }
        // Leaves before storing the end cell, which is added once after the loop.
        if (current.*major == b.*major)
            break;
        cells.push_back(current);
    }
    cells.push_back(TilePosition{b.x, b.y, a.z});
    return cells;
}

std::vector<TilePosition> MapEditorForm::CollectToolCells() const
{
    std::vector<TilePosition> cells;
    if (!m_hovering || m_pickMode)
        return cells;
    const bool stroking = m_stroke != kNoStroke;
    // Without a stroke both ends are the hover tile, so the preview of a box or line is a single
    // cell.
    const TilePosition anchor = stroking ? m_dragStart : m_hoverTile;
    const TilePosition end = stroking ? m_lastTile : m_hoverTile;
    switch (m_tool)
    {
    // Only the current tile counts, not the anchor. Radius 1 gives 9 cells; those off the map are
    // still listed and are dropped later by SetCellUndoable.
    case kPencil:
        for (std::int32_t x = end.x - m_brushRadius; x <= end.x + m_brushRadius; ++x)
            for (std::int32_t y = end.y - m_brushRadius; y <= end.y + m_brushRadius; ++y)
                cells.push_back(TilePosition{x, y, end.z});
        break;
    case kBoxOutline:
    case kBoxFilled:
    {
        const std::int32_t x0 = std::min(anchor.x, end.x);
        const std::int32_t x1 = std::max(anchor.x, end.x);
        const std::int32_t y0 = std::min(anchor.y, end.y);
        const std::int32_t y1 = std::max(anchor.y, end.y);
        const std::int32_t z0 = std::min(anchor.z, end.z);
        const std::int32_t z1 = std::max(anchor.z, end.z);
        for (std::int32_t x = x0; x <= x1; ++x)
            for (std::int32_t y = y0; y <= y1; ++y)
            {
                // Skips a cell only when it is inside on both axes. A box from (0,0) to (3,3)
                // keeps 12 of its 16 cells, and each level in the range gets the same ring.
                if (m_tool == kBoxOutline && x != x0 && x != x1 && y != y0 && y != y1)
                    continue;
                for (std::int32_t z = z0; z <= z1; ++z)
                    cells.push_back(TilePosition{x, y, z});
            }
        break;
    }
    case kLine:
        // LineCells stays on one level, so a drag that ends on another level yields no cells.
        if (anchor.z == end.z)
            cells = LineCells(anchor, end);
        break;
    // Fill has no cell list; OnMouseDown calls FloodFill directly.
    default:
        break;
    }
    return cells;
}

void MapEditorForm::ApplyTool()
{
    for (const TilePosition& position : CollectToolCells())
        PaintCell(position);
}

void MapEditorForm::PaintCell(const TilePosition& position)
{
    // Starts from the cell's present contents so that the layers not being edited are written back
    // unchanged.
    MapCellLevel cell = ReadCell(position.x, position.y, position.z);
    if (m_stroke == kPainting)
    {
        if (m_layer == kProperties)
        {
            if (m_propertyCode.IsInert())
                return;
            // Replaces the whole property list with this single code; erasing below likewise drops
            // the whole list.
            cell.codes = SharedCodes(m_propertyCode);
        }
        else
        {
            const bool wall = m_layer >= kWall1;
            ArtPalette* palette = wall ? m_wallPalette : m_groundPalette;
            const auto [artId, variant] = palette->GetSelection();
            std::uint16_t word = 0;
            if (!(wall ? EncodeWall(artId, variant, word) : EncodeGround(artId, variant, word)))
                return;
            LayerWord(cell, m_layer) = word;
            // Runs even if the cell already holds this art, because the test for a real change
            // comes later in SetCellUndoable.
            palette->Remember(artId, variant);
        }
    }
    else if (m_stroke == kErasing)
    {
        if (m_layer == kProperties)
            cell.codes.Reset();
        else
            LayerWord(cell, m_layer) = 0;
    }
    else
        return;
    SetCellUndoable(cell, position.x, position.y, position.z);
}

// Spreads from the start to its four side neighbours on the same level, over cells whose layer
// holds the value the start had. An explicit stack replaces recursion, so a large area cannot
// exhaust the call stack. The new value itself marks a cell as visited, hence the early returns
// whenever old and new are equal.
void MapEditorForm::FloodFill(const TilePosition& start)
{
    if (m_stroke == kNoStroke)
        return;
    MapCellLevel cell = ReadCell(start.x, start.y, start.z);
    std::uint16_t oldWord = 0;
    std::uint16_t newWord = 0;
    TileCodeRef oldCodes;
    TileCodeRef newCodes;
    const bool properties = m_layer == kProperties;
    if (properties)
    {
        oldCodes = cell.codes;
        if (m_stroke == kPainting)
        {
            if (m_propertyCode.IsEmpty() || m_propertyCode.IsInert())
                return;
            newCodes = SharedCodes(m_propertyCode);
        }
        // Equal lists would leave visited cells looking unvisited, and the loop would go round
        // them without end.
        if (newCodes.Get() == oldCodes.Get())
            return;
        cell.codes = newCodes;
    }
    else
    {
        const bool wall = m_layer >= kWall1;
        auto encode = [wall](std::pair<std::int32_t, std::int32_t> art)
        {
            std::uint16_t word = 0;
            if (!(wall ? EncodeWall(art.first, art.second, word) : EncodeGround(art.first, art.second, word)))
                word = 0;
            return word;
        };
        std::pair<std::int32_t, std::int32_t> oldArt{0, 0};
        if (!(wall ? DecodeWall(LayerWord(cell, m_layer), oldArt.first, oldArt.second)
                   : DecodeGround(LayerWord(cell, m_layer), oldArt.first, oldArt.second)))
            oldArt = {0, 0};
        std::pair<std::int32_t, std::int32_t> newArt{0, 0};
        if (m_stroke == kPainting)
        {
            newArt = (wall ? m_wallPalette : m_groundPalette)->GetSelection();
            // Art id 0 means nothing is selected. When erasing, newArt stays {0, 0} and encodes to
            // an empty word.
            if (newArt.first == 0)
                return;
        }
        if (newArt == oldArt)
            return;
        oldWord = encode(oldArt);
        newWord = encode(newArt);
        // Art the layer cannot encode writes 0: on an empty cell nothing would change, and
        // cells that keep their word are never told apart from the ones still to visit.
        if (oldWord == newWord)
            return;
        LayerWord(cell, m_layer) = newWord;
    }
    // The start is written before the search so that it no longer matches when its neighbours look
    // back at it.
    SetCellUndoable(cell, start.x, start.y, start.z);
    std::vector<TilePosition> stack{start};
    while (!stack.empty())
    {
        const TilePosition tile = stack.back();
        stack.pop_back();
        const TilePosition neighbours[] = {{tile.x - 1, tile.y, tile.z},
                                           {tile.x + 1, tile.y, tile.z},
                                           {tile.x, tile.y - 1, tile.z},
                                           {tile.x, tile.y + 1, tile.z}};
        for (const TilePosition& next : neighbours)
        {
            if (!IsInBounds(next.x, next.y))
                continue;
            MapCellLevel neighbour = ReadCell(next.x, next.y, next.z);
            if (properties)
            {
                if (neighbour.codes.Get() != oldCodes.Get())
                    continue;
                neighbour.codes = newCodes;
            }
            else
            {
                std::uint16_t& word = LayerWord(neighbour, m_layer);
                if (word != oldWord)
                    continue;
                word = newWord;
            }
            // Written before it is pushed, so a cell reached from two sides is stacked only once.
            SetCellUndoable(neighbour, next.x, next.y, next.z);
            stack.push_back(next);
        }
    }
}

void MapEditorForm::PickCell(const TilePosition& position)
{
    const MapCellLevel cell = ReadCell(position.x, position.y, position.z);
    if (m_layer == kProperties)
    {
        // Only the first code of the cell is picked, and an inert one leaves the current brush as
        // it is.
        const TileCode& code = TileCodeList::GetCode(cell.codes, 0);
        if (code.IsInert())
            return;
        m_propertyCode = code;
        UpdatePropertyEditor();
        return;
    }
    const bool wall = m_layer >= kWall1;
    // LayerWord needs a cell it may write to, so the word is read from a copy.
    MapCellLevel copy;
    copy.Copy(cell);
    std::int32_t artId = 0;
    std::int32_t variant = 0;
    if (!(wall ? DecodeWall(LayerWord(copy, m_layer), artId, variant)
               : DecodeGround(LayerWord(copy, m_layer), artId, variant)))
        return;
    Art* preview = (wall ? m_wallPalette : m_groundPalette)->GetPreview();
    // A pick drag calls this for every move, so a preview that already shows the art is left
    // alone.
    if (preview != nullptr && preview->GetArt() != std::make_pair(artId, variant))
        preview->SetArt(artId, variant);
}

void MapEditorForm::UpdatePreview()
{
    std::vector<TilePosition> tiles = CollectToolCells();
    std::vector<MapViewCell> cells;
    cells.reserve(tiles.size());
    for (const TilePosition& tile : tiles)
        cells.push_back(MapViewCell{tile.x, tile.y, tile.z});
    // The hover tile is passed separately, so the overlay still gets it when the tool has no
    // cells.
    m_overlay->SetSelection(cells, MapViewCell{m_hoverTile.x, m_hoverTile.y, m_hoverTile.z});
}

MapCellLevel MapEditorForm::ReadCell(std::int32_t x, std::int32_t y, std::int32_t z) const
{
    const MapGrid* grid = GetGrid();
    if (grid == nullptr || z < 0)
        return MapCellLevel{};
    return grid->CopyLevel(x, y, z);
}

bool MapEditorForm::IsInBounds(std::int32_t x, std::int32_t y) const
{
    const MapGrid* grid = GetGrid();
    return grid != nullptr && grid->Contains(x, y);
}

MapSectorRecord* MapEditorForm::FindSectorRecord(std::int32_t x, std::int32_t y) const
{
    MapGrid* grid = GetGrid();
    if (grid == nullptr || !grid->Contains(x, y))
        return nullptr;
    // Sectors are 16 tiles wide: tile (37, 5) lies in sector (2, 0).
    return grid->GetSectorRecord(x >> 4, y >> 4);
}

std::int32_t MapEditorForm::MakeStamp() const
{
    return NowInSeconds();
}

void MapEditorForm::SetCellUndoable(const MapCellLevel& cell, std::int32_t x, std::int32_t y, std::int32_t z)
{
    if (!IsInBounds(x, y))
        return;
    const MapCellLevel before = ReadCell(x, y, z);
    if (MapCellLevel::Equals(before, cell))
        return;
    const MapSectorRecord* record = FindSectorRecord(x, y);
    // Kept in the action beside the old cell, so that it holds both halves of the state before the
    // edit.
    const std::int32_t stampBefore = record != nullptr ? record->first : 0;
    // An edit in the second of the last stamp (an upload's, say) must still differ from it.
    std::int32_t stamp = MakeStamp();
    // With a stored stamp of 1000 and a clock at 1000 or earlier, the edit gets 1001.
    if (record != nullptr && static_cast<std::int64_t>(stamp) <= static_cast<std::int64_t>(record->first))
        stamp = record->first + 1;
    auto* action = GC::New<CellEditAction>(this, TilePosition{x, y, z}, before, cell, stampBefore, stamp);
    // Inside a stroke this nests in the group StartStroke opened, so the whole drag is undone at
    // once.
    m_undo->BeginGroup();
    m_undo->GetOpenGroup()->Append(action);
    // The edit itself happens here; nothing above has changed the map.
    action->Redo();
    m_undo->EndGroup();
}

void MapEditorForm::WriteCell(const MapCellLevel& cell, std::int32_t x, std::int32_t y, std::int32_t z)
{
    if (m_map == nullptr || z < 0 || z > 15)
        return;
    MapGrid* grid = m_map->GetGrid();
    if (!grid->Contains(x, y))
        return;
    const MapCellLevel* current = grid->GetLevel(x, y, z);
    // A level that does not exist counts as empty, so writing an empty cell there does nothing and
    // creates no level.
    if (current != nullptr ? MapCellLevel::Equals(*current, cell) : cell.IsEmpty())
        return;
    grid->SetLevel(cell, x, y, z);
    // Raised after the cell is stored, so that listeners read the new contents. The rectangle
    // covers just this tile, its far corner being one past it.
    m_map->RaiseTileChanged(TileRectangle{x, y, x + 1, y + 1});
    m_overlay->InvalidateSector(x, y);
}

// ---- Mouse handling ----

void MapEditorForm::OnMouseDown(MouseButtonEventArgs& args)
{
    m_hovering = m_gameView->IsUnderMouse();
    UpdateHover();
    if (!m_hovering)
        return;
    args.MarkHandled();
    if (args.GetButton() == 0)
        StartStroke(kPainting);
    else if (args.GetButton() == 2)
        StartStroke(kErasing);
    // Also true when another button goes down during a stroke; the drag then restarts from this
    // tile.
    if (m_stroke != kNoStroke)
    {
        m_dragStart = m_hoverTile;
        m_lastTile = m_hoverTile;
        if (m_pickMode)
            PickCell(m_hoverTile);
        else if (m_tool == kPencil)
            ApplyTool();
        else if (m_tool == kFill)
            FloodFill(m_hoverTile);
    }
    UpdatePreview();
}

void MapEditorForm::OnMouseMove(MouseMotionEventArgs& args)
{
    m_hovering = m_gameView->IsUnderMouse();
    UpdateHover();
    if (!m_hovering)
        return;
    args.MarkHandled();
    if (m_stroke != kNoStroke)
    {
        // Boxes and Line only record their end here, and the preview below follows it.
        m_lastTile = m_hoverTile;
        if (m_pickMode)
            PickCell(m_hoverTile);
        else if (m_tool == kPencil)
            ApplyTool();
    }
    UpdatePreview();
}

void MapEditorForm::OnMouseUp(MouseButtonEventArgs& args)
{
    if (!m_hovering)
        return;
    args.MarkHandled();
    if (m_stroke != kNoStroke)
    {
        m_lastTile = m_hoverTile;
        if (m_pickMode)
        {
            PickCell(m_hoverTile);
            // Pick mode lasts for one press and release; Refresh then brings the window in line
            // with the change.
            m_pickMode = false;
            Refresh();
        }
        else if (m_tool == kBoxOutline || m_tool == kBoxFilled || m_tool == kLine)
            ApplyTool();
    }
    // Must come after ApplyTool: it clears the stroke that tells PaintCell to paint or erase and
    // CollectToolCells where the drag began, and it closes the undo group.
    FinishStroke();
    UpdatePreview();
}

void MapEditorForm::OnMouseLeave(EventArgs&)
{
    if (m_hovering)
        UpdateHover();
    m_hovering = false;
    // Ends the stroke without ApplyTool, so a box or line dragged out of the view paints nothing,
    // while Pencil cells already painted remain as one undo step.
    FinishStroke();
    UpdatePreview();
}

void MapEditorForm::StartStroke(std::int32_t stroke)
{
    // A second button pressed in mid-stroke changes the kind but opens no further group, so the
    // single EndGroup in FinishStroke still balances.
    if (m_stroke == kNoStroke)
        m_undo->BeginGroup();
    m_stroke = stroke;
    m_dragStart = m_hoverTile;
    m_lastTile = m_hoverTile;
}

void MapEditorForm::FinishStroke()
{
    // Does nothing without a stroke, so a release followed by the pointer leaving closes the group
    // only once.
    if (m_stroke != kNoStroke)
        m_undo->EndGroup();
    m_stroke = kNoStroke;
}

void MapEditorForm::OnMouseWheel(MouseWheelEventArgs&)
{
}

} // namespace Corvanth
