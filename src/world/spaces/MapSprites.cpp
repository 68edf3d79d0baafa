/*
 * Keeps a grid of cells and a flat list in step while sprites enter, move within and leave the
 * index. Update drives this: from whether the sprite is listed and whether this index is the
 * receiver, it decides which cell to leave, which to enter and which event to raise. A grid cell
 * holds only a number, and its list is made in m_lists on first use. A sprite outside the bounds
 * is in the flat list but in no cell, so cell queries miss it while GetAllSprites returns it.
 */
#include "MapSprites.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "world/sprites/Sprite.h"
#include "world/sprites/SpriteManager.h"

#include <algorithm>
#include <stdexcept>

namespace Corvanth
{

MapSprites::~MapSprites() = default;

void MapSprites::Update(Sprite* sprite, const TilePosition& oldTile, const TilePosition& newTile,
                        SpriteListing* receiver)
{
    // Listed and received is a move, received alone an entry, listed alone a departure; neither
    // means the update concerns other indexes.
    const bool listed = Lists(sprite);
    const bool received = receiver == this;
    if (!listed && !received)
        return;
    const bool tileChanged = oldTile != newTile;
    // A new sprite enters its cell even when both tiles are equal; a listed one with an unchanged
    // tile keeps its place in the cell's order.
    const bool entersCell = received && (tileChanged || !listed);

    // Mended: the manager is checked before the sprite leaves its old cell, so that a refused
    // move leaves it listed where it was instead of in the flat list but in no cell.
    if (entersCell && ContainsTile(newTile))
        CheckManager(sprite);

    if (listed)
    {
        // The old cell is found from oldTile alone, so the caller must pass the tile under which
        // the sprite was put in.
        if (tileChanged || !received)
            TakeOutOfCell(sprite, oldTile);
        if (!received)
        {
            SpriteEventArgs args(sprite);
            // Handlers run while the sprite is out of its cell but still in the flat list, so
            // Lists still answers true for it.
            OnSpriteRemoved(args);
            // The handlers may have moved the sprite already.
            if (const auto entry = m_entries.find(sprite); entry != m_entries.end())
            {
                // The map entry holds the list iterator, so it is used before the entry is erased.
                m_byEntry.erase(entry->second);
                m_entries.erase(entry);
            }
            return;
        }
    }

    if (entersCell)
        PutIntoCell(sprite, newTile);
    if (!listed)
    {
        m_byEntry.push_back(sprite);
        try
        {
            m_entries.emplace(sprite, std::prev(m_byEntry.end()));
        }
        catch (...)
        {
            // Undoes the list entry and the cell entry, so that a sprite missing from the map is
            // not found through either.
            m_byEntry.pop_back();
            TakeOutOfCell(sprite, newTile);
            throw;
        }
        SpriteEventArgs args(sprite);
        OnSpriteAdded(args);
    }
}

std::vector<Sprite*> MapSprites::GetAllSprites() const
{
    return {m_byEntry.begin(), m_byEntry.end()};
}

bool MapSprites::ContainsRect(const TileRectangle& rectangle) const
{
    // Right and bottom are exclusive on both sides: bounds from 0 to 10 contain a rectangle ending
    // at 10, although tile 10 lies outside.
    return rectangle.left >= m_bounds.left && rectangle.top >= m_bounds.top &&
           rectangle.right <= m_bounds.right && rectangle.bottom <= m_bounds.bottom;
}

void MapSprites::OnSpriteAdded(SpriteEventArgs& args)
{
    m_spriteAdded.Raise(this, args);
}

void MapSprites::OnSpriteRemoved(SpriteEventArgs& args)
{
    m_spriteRemoved.Raise(this, args);
}

void MapSprites::Trace()
{
    GC::TraceMember(m_spriteAdded);
    GC::TraceMember(m_spriteRemoved);
    GC::AddRoot(m_manager);
    // Sprites in cells are in this list too, so the cells need no walk of their own.
    for (Sprite* sprite : m_byEntry)
        GC::AddRoot(sprite);
}

std::size_t MapSprites::GetExternalSize() const
{
    std::size_t size = m_grid.GetCellCount() * sizeof(std::uint32_t);
    for (const std::vector<Sprite*>& list : m_lists)
        size += list.capacity() * sizeof(Sprite*);
    // An estimate per entry: with 8-byte pointers and iterators it comes to 40 bytes.
    return size + m_byEntry.size() * (sizeof(Sprite*) * 3 + sizeof(std::list<Sprite*>::iterator) * 2);
}

void MapSprites::SetGrid(const TileRectangle& bounds)
{
    // Inverted bounds give an empty grid at their origin.
    const std::int32_t right = std::max(bounds.right, bounds.left);
    const std::int32_t bottom = std::max(bounds.bottom, bounds.top);
    // Widened first because the difference can exceed 32 bits: -2000000000 to 2000000000 gives
    // 4000000000, which is refused before the grid is touched.
    const std::int64_t width = std::int64_t{right} - bounds.left;
    const std::int64_t height = std::int64_t{bottom} - bounds.top;
    if (width > INT32_MAX || height > INT32_MAX)
        ThrowArgumentOutOfRangeException("bounds");
    m_grid.Resize(bounds.left, bounds.top, right, bottom);
    // A grid of unchanged size keeps its array, whose old numbers would point into the lists
    // cleared next.
    m_grid.Fill(0u);
    m_lists.clear();
    // Stored as given, even when inverted; the zero width or height then keeps every tile out.
    m_bounds = bounds;
    m_width = static_cast<std::uint32_t>(width);
    m_height = static_cast<std::uint32_t>(height);
}

bool MapSprites::IsBlockedIn(const std::vector<Sprite*>& sprites, std::int32_t z, const Sprite* ignored)
{
    for (Sprite* sprite : sprites)
        if (sprite != ignored && sprite->GetCurrentTile().z == z && sprite->IsBlocking())
            return true;
    return false;
}

void MapSprites::CheckManager(const Sprite* sprite) const
{
    if (m_manager != nullptr && sprite->GetManager() != m_manager)
        throw std::out_of_range(kManagerMismatch);
}

void MapSprites::PutIntoCell(Sprite* sprite, const TilePosition& tile)
{
    // Outside the bounds the sprite's manager is neither checked nor adopted.
    if (!ContainsTile(tile))
        return;
    CheckManager(sprite);
    std::uint32_t& cell = *m_grid.CellAt(tile.x, tile.y);
    if (cell == 0)
    {
        m_lists.emplace_back();
        // The first cell used gets 1, for m_lists[0], the next gets 2. A cell keeps its number
        // when its list empties, and the list is used again.
        cell = static_cast<std::uint32_t>(m_lists.size());
    }
    m_lists[cell - 1].push_back(sprite);
    if (m_manager == nullptr)
        m_manager = sprite->GetManager();
}

void MapSprites::TakeOutOfCell(Sprite* sprite, const TilePosition& tile)
{
    if (!ContainsTile(tile))
        return;
    const std::uint32_t cell = *m_grid.CellAt(tile.x, tile.y);
    if (cell == 0)
        return;
    std::vector<Sprite*>& sprites = m_lists[cell - 1];
    // Erasing in place keeps the others in order of entry, which decides the sprite FindSpriteAt
    // meets first.
    if (const auto found = std::find(sprites.begin(), sprites.end(), sprite); found != sprites.end())
        sprites.erase(found);
}

TileMapSprites::TileMapSprites(TileMap* tileMap)
{
    if (!tileMap)
        ThrowNullPointerException("tileMap");
    // The bounds are read once; later ones reach the index only through another Init.
    Init(tileMap->GetBounds());
}

void TileMapSprites::Init(const TileRectangle& bounds)
{
    SetGrid(bounds);
}

} // namespace Corvanth
