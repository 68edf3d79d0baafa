/*
 * Mirrors the sprites of a container as child icons laid out on a grid of cells. SetContainer
 * builds the icons and subscribes to the container's map, whose events then add and remove icons,
 * while each sprite's Moved event places its icon anew. Drops run the other way: a screen point
 * becomes a cell, and ItemDropped is raised with the item, space and cell. The area moves no
 * sprite itself; listeners decide what a drop does.
 */
#include "game/view/controls/ItemAreaBase.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/view/controls/InventoryItem.h"
#include "game/view/controls/ObjectQuickAccessItem.h"
#include "game/view/controls/SpriteSource.h"
#include "gui/DragEventArgs.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/controls/ItemDragObject.h"
#include "platform/image/Image.h"
#include "world/spaces/MapSprites.h"
#include "world/spaces/SpriteSpace.h"
#include "world/sprites/Object.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/Sprite.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Corvanth
{

namespace
{

// Rounds up to whole cells of 35 pixels: 35 gives 1, 36 gives 2 and 71 gives 3. Zero and negative
// sizes are raised to 1, so a span is never empty.
std::int32_t Span(std::int32_t pixels)
{
    return (std::max(1, pixels) + 34) / 35;
}

// Returns a list of its own, empty for a null space or one without a map, so callers can loop
// without checks.
std::vector<Sprite*> SpritesOf(SpriteSpace* space)
{
    MapSprites* sprites = space ? space->GetMapSprites() : nullptr;
    return sprites ? sprites->GetAllSprites() : std::vector<Sprite*>();
}

} // namespace

std::pair<std::int32_t, std::int32_t> CellSpan(std::int32_t width, std::int32_t height)
{
    return {Span(width), Span(height)};
}

ItemAreaBase::ItemAreaBase(Element* parent) : Container(parent)
{
    m_highlight.Init(GetManager());
}

MapSprites* ItemAreaBase::GetMapSprites() const
{
    return m_container ? m_container->GetMapSprites() : nullptr;
}

void ItemAreaBase::OnItemDropped(ItemDropEventArgs& args)
{
    ItemDropped.Raise(this, args);
}

InventoryItem* ItemAreaBase::CreateItemControl(ItemAreaBase* parent)
{
    return GC::New<InventoryItem>(parent);
}

SizeF ItemAreaBase::MeasureOverride(const SizeF& available)
{
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    if (const MapSprites* sprites = GetMapSprites())
    {
        columns = sprites->GetBounds().right - sprites->GetBounds().left;
        rows = sprites->GetBounds().bottom - sprites->GetBounds().top;
    }
    // The last column adds only 32, as no gap follows it: with cells 35 wide, four columns give 3
    // * 35 + 32 = 137. No columns at all gives a width of 1.
    const float width = columns > 0 ? static_cast<float>(columns - 1) * GetCellWidth() + 32.0f : 1.0f;
    const float height = rows > 0 ? static_cast<float>(rows - 1) * GetCellHeight() + 32.0f : 1.0f;
    const auto [ceilWidth, ceilHeight] = GetManager()->GetDpiScale().CeilSize(width, height);
    // Called for its effect on the children; the size it returns is dropped in favour of the
    // grid's.
    Container::MeasureOverride(available);
    return {ceilWidth, ceilHeight};
}

// Writes the cell even when it returns false, but the space only on success, so callers must check
// the result before using either.
bool ItemAreaBase::HitTestCell(const PointI& screenPoint, SpriteSpace*& space, ItemCell& cell)
{
    const PointI client = ScreenToClient(screenPoint);
    const double row = static_cast<double>(client.y) / static_cast<double>(GetCellHeight());
    const double column = static_cast<double>(client.x) / static_cast<double>(GetCellWidth());
    // With cells 35 wide, a client x of 80 gives 2.28 and so column 2.
    cell = ItemCell{static_cast<std::int32_t>(column), static_cast<std::int32_t>(row), 0};
    // The adjustment comes before the bounds check, so an adjusted cell must lie inside the map as
    // well.
    AdjustDropCell(cell);
    const MapSprites* sprites = GetMapSprites();
    if (!sprites)
        return false;
    const TileRectangle& bounds = sprites->GetBounds();
    // Right and bottom are exclusive: with left 0 and right 4, columns 0 to 3 are accepted.
    if (cell.x < bounds.left || cell.x >= bounds.right || cell.y < bounds.top || cell.y >= bounds.bottom)
        return false;
    space = m_container;
    return true;
}

bool ItemAreaBase::GetDraggedItem(DragObject* dragObject, Sprite*& item)
{
    auto* drag = dynamic_cast<ItemDragObject*>(dragObject);
    // Looks for the payload's SpriteSource side, so whatever control started the drag can supply
    // the sprite without this area knowing its type.
    auto* source = drag ? dynamic_cast<SpriteSource*>(drag->GetPayload()) : nullptr;
    item = source ? source->GetSprite() : nullptr;
    return item != nullptr;
}

void ItemAreaBase::OnDragDrop(DragEventArgs& args)
{
    Sprite* dragged = nullptr;
    if (!GetDraggedItem(args.GetDragObject(), dragged))
        return;
    // Set as soon as a sprite is being dragged, so the drop counts as handled even when it misses
    // the cells or the sprite is not an Object.
    args.SetHandled(true);
    auto* item = dynamic_cast<Object*>(dragged);
    SpriteSpace* space = nullptr;
    ItemCell cell;
    if (!item || !HitTestCell(GuiManager::RoundToPoint(args.GetPosition()), space, cell))
        return;
    ItemDropEventArgs dropArgs(item, space, cell);
    OnItemDropped(dropArgs);
}

bool ItemAreaBase::GetDropHighlightRect(RectF& rectangle)
{
    GuiManager* manager = GetManager();
    Sprite* dragged = nullptr;
    // The area itself can be the hovered element over an occupied cell because InventoryItem
    // refuses hits during a drag.
    if (!AcceptsDrops() || !IsAttached() || manager->GetHoveredElement() != this ||
        !GetDraggedItem(manager->GetDragObject(), dragged))
        return false;
    SpriteSpace* space = nullptr;
    ItemCell cell;
    if (!HitTestCell(manager->GetMousePoint(), space, cell))
        return false;
    // The whole client area is the answer unless cells are to be highlighted and the drag has a
    // picture.
    rectangle = GetClientRectangle();
    Image* picture = manager->GetDragObject()->GetImage();
    if (HighlightsDropCells() && picture)
    {
        auto [w, h] = CellSpan(static_cast<std::int32_t>(picture->GetWidth()),
                               static_cast<std::int32_t>(picture->GetHeight()));
        if (UsesSingleCells())
            w = h = 1;
        // Every cell the item would cover must lie in the map, not just the one under the pointer.
        // The map is not null here, since HitTestCell has succeeded.
        if (!GetMapSprites()->ContainsRect(cell.x, cell.y, cell.x + w, cell.y + h))
            return false;
        const float margin = GetDropHighlightMargin();
        const float left = GetCellWidth() * static_cast<float>(cell.x) - margin;
        const float top = GetCellHeight() * static_cast<float>(cell.y) - margin;
        // Two cells with a margin of 2 give 67 + 4 = 71; the margin was also taken off the left
        // and top, so it shows on all sides.
        const float width = static_cast<float>(35 * w - 3) + 2.0f * margin;
        const float height = static_cast<float>(35 * h - 3) + 2.0f * margin;
        rectangle = RectF{left, left + width, top, top + height};
    }
    return true;
}

void ItemAreaBase::Paint(Painter* painter)
{
    if (!painter)
        ThrowNullPointerException("##painter");
    Container::Paint(painter);
    // Filled after the children are painted, so the highlight lies over the icons.
    RectF rectangle;
    if (GetDropHighlightRect(rectangle))
        m_highlight.Fill(painter, rectangle);
}

// Searches the children one by one and compares sprite pointers; an icon can be found only after
// its item has been set.
InventoryItem* ItemAreaBase::FindItemControl(const Sprite* sprite)
{
    for (std::size_t index = 0; index < GetChildCount(); ++index)
        if (auto* icon = dynamic_cast<InventoryItem*>(GetChild(index)))
            if (icon->GetSpriteConst() == sprite)
                return icon;
    return nullptr;
}

void ItemAreaBase::SetContainer(SpriteSpace* container)
{
    if (container == m_container)
        return;
    // Both lists are taken before anything changes, so the loops below do not depend on the
    // containers staying as they are.
    const std::vector<Sprite*> oldSprites = SpritesOf(m_container);
    const std::vector<Sprite*> newSprites = SpritesOf(container);
    for (Sprite* sprite : oldSprites)
        RemoveItemControl(sprite);
    // Must be read before m_container is assigned, because GetMapSprites goes through that field
    // and would return the new map.
    MapSprites* oldMap = GetMapSprites();
    MapSprites* newMap = container ? container->GetMapSprites() : nullptr;
    // Assigned between the two loops, so the old icons go under the old container and the new ones
    // are made under the new one.
    m_container = container;
    for (Sprite* sprite : newSprites)
        AddItemControl(sprite);
    if (oldMap)
    {
        oldMap->SpriteAdded().Unsubscribe<&ItemAreaBase::OnSpriteAdded>(this);
        oldMap->SpriteRemoved().Unsubscribe<&ItemAreaBase::OnSpriteRemoved>(this);
    }
    if (newMap)
    {
        newMap->SpriteAdded().Subscribe<&ItemAreaBase::OnSpriteAdded>(this);
        newMap->SpriteRemoved().Subscribe<&ItemAreaBase::OnSpriteRemoved>(this);
    }
    InvalidateMeasure();
}

void ItemAreaBase::AddItemControl(Sprite* sprite)
{
    // Subscribed before the type check, so sprites that get no icon are subscribed too; this
    // matches RemoveItemControl, which unsubscribes without looking at the type.
    sprite->Moved().Subscribe<&ItemAreaBase::OnSpriteMoved>(this);
    auto* object = dynamic_cast<Object*>(sprite);
    if (!object)
        return;
    InventoryItem* icon = CreateItemControl(this);
    // The item has to be set before PlaceItemControl, which finds the icon through the item's
    // sprite.
    icon->SetItem(GC::New<ObjectQuickAccessItem>(GetManager(), object), true);
    icon->SetSingleCell(UsesSingleCells());
    PlaceItemControl(sprite);
}

void ItemAreaBase::RemoveItemControl(Sprite* sprite)
{
    sprite->Moved().Unsubscribe<&ItemAreaBase::OnSpriteMoved>(this);
    if (InventoryItem* icon = FindItemControl(sprite))
        RemoveChild(this, icon);
}

void ItemAreaBase::PlaceItemControl(Sprite* sprite)
{
    InventoryItem* icon = FindItemControl(sprite);
    if (!icon)
        return;
    const Vector3f offset = sprite->GetGroundOffset();
    const TilePosition& tile = sprite->GetCurrentTile();
    // The ground offset adds a fraction of a cell: tile 2 with offset 0.5 and cells 35 wide gives
    // 87.5.
    const PointF cell{(static_cast<float>(tile.x) + offset.x) * GetCellWidth(),
                      (static_cast<float>(tile.y) + offset.y) * GetCellHeight()};
    const DpiScale& scale = icon->GetManager()->GetDpiScale();
    // Going to device pixels and back puts the icon on a whole device pixel at the current screen
    // scale.
    const PointF snapped = scale.ToLogicalPoint(scale.ToDevicePoint(cell));
    // An icon that was never placed is positioned even when its coordinates already match;
    // otherwise an unchanged position is not set again.
    if (!icon->IsPositionSet() || snapped.x != icon->GetX() || snapped.y != icon->GetY())
        icon->SetPosition(snapped);
}

void ItemAreaBase::OnSpriteAdded(SpriteEventArgs& args)
{
    // Events that arrive while the area is detached leave its icons as they are.
    if (IsAttached())
        AddItemControl(args.GetSprite());
}

void ItemAreaBase::OnSpriteRemoved(SpriteEventArgs& args)
{
    if (IsAttached())
        RemoveItemControl(args.GetSprite());
}

void ItemAreaBase::OnSpriteMoved(Sprite* sprite)
{
    if (sprite)
        PlaceItemControl(sprite);
}

void ItemAreaBase::Trace()
{
    Container::Trace();
    GC::TraceMember(ItemDropped);
    m_highlight.Trace();
    GC::AddRoot(m_container);
}

} // namespace Corvanth
