#pragma once
// The control that shows one item container (an inventory, a bank, an equipment or mail slot)
// as a grid of item icons, keeps the icons in step with the container, paints where a dragged
// item would land and reports drops on a cell through ItemDropped. The window that owns it
// decides what a drop means. The kinds of area only change the virtual operations. Collectable;
// main thread.

#include "core/Event.h"
#include "game/view/controls/ItemDropEventArgs.h"
#include "game/view/controls/ItemHighlight.h"
#include "gui/controls/Container.h"

#include <cstdint>
#include <utility>

namespace Corvanth
{

class DragObject;
class InventoryItem;
class Object;
class Sprite;
class SpriteSpace;
class SpriteEventArgs;
class MapSprites;

// How many cells a picture of the given size covers on each axis: a cell is 35 pixels, the
// last one 3 pixels short; at least one.
std::pair<std::int32_t, std::int32_t> CellSpan(std::int32_t width, std::int32_t height);

class ItemAreaBase : public Container
{
public:
    // A null parent throws the argument-null error; a parent through which no manager is
    // reached NotSupportedException "Can't call GetManager without a parent.".
    explicit ItemAreaBase(Element* parent);

    Event<ItemAreaBase, ItemDropEventArgs> ItemDropped;

    std::string_view GetTypeName() const override { return "ItemAreaBase"; }
    void Paint(Painter* painter) override;
    void OnDragDrop(DragEventArgs& args) override;
    SizeF MeasureOverride(const SizeF& available) override;

    // Binds the area to a container, or to none with null.
    void SetContainer(SpriteSpace* container);
    SpriteSpace* GetContainer() const { return m_container; }
    const ItemHighlight& GetHighlight() const { return m_highlight; }

    virtual float GetCellWidth() { return 34.4f; }
    virtual float GetCellHeight() { return 34.4f; }
    virtual void AdjustDropCell(ItemCell&) {}
    virtual void OnItemDropped(ItemDropEventArgs& args);
    virtual bool AcceptsDrops() { return false; }
    virtual bool HighlightsDropCells() { return false; }
    virtual float GetDropHighlightMargin() { return 0.0f; }
    virtual bool UsesSingleCells() { return false; }
    virtual InventoryItem* CreateItemControl(ItemAreaBase* parent);

    // The cell under a screen point; false outside the container's cells or without one.
    bool HitTestCell(const PointI& screenPoint, SpriteSpace*& space, ItemCell& cell);
    // The sprite that a quick-access drag object carries, when it carries an item sprite.
    static bool GetDraggedItem(DragObject* dragObject, Sprite*& item);
    // The icon that shows the sprite, or null.
    InventoryItem* FindItemControl(const Sprite* sprite);

    std::size_t GetSize() const override { return sizeof(ItemAreaBase); }
    void Trace() override;

protected:
    ~ItemAreaBase() override = default;

    // The drop highlight's rectangle in client coordinates; false when nothing is drawn.
    bool GetDropHighlightRect(RectF& rectangle);

private:
    MapSprites* GetMapSprites() const;
    void AddItemControl(Sprite* sprite);
    void RemoveItemControl(Sprite* sprite);
    void PlaceItemControl(Sprite* sprite);
    void OnSpriteAdded(SpriteEventArgs& args);
    void OnSpriteRemoved(SpriteEventArgs& args);
    void OnSpriteMoved(Sprite* sprite);

    ItemHighlight m_highlight;
    SpriteSpace* m_container = nullptr;
};

} // namespace Corvanth
