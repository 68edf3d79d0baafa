#pragma once
// The icon of one item in an item area: a quick-access source whose item is the item sprite's
// quick-access item. It measures as the cells its picture covers (one cell in a bank), shows a
// highlight while hovered, is never hit while something is dragged (drops go to the area) and
// closes its open tool tip when a drag starts from it. Collectable; main thread.

#include "game/view/controls/ItemHighlight.h"
#include "game/view/controls/SpriteSource.h"
#include "gui/controls/QuickAccessSource.h"

namespace Corvanth
{

class InventoryItem : public QuickAccessSource, public SpriteSource
{
public:
    // A null parent throws the argument-null error.
    explicit InventoryItem(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "InventoryItem"; }
    Element* HitTest(const PointI& point, std::uint32_t state, std::int32_t mode) override;
    void Paint(Painter* painter) override;
    SizeF MeasureOverride(const SizeF& available) override;

    // The current item's sprite, when the item names one.
    Sprite* GetSprite() override;
    const Sprite* GetSpriteConst() const override;

    bool IsSingleCell() const { return m_singleCell; }
    // Invalidates the measure when the flag changes.
    void SetSingleCell(bool singleCell);
    const ItemHighlight& GetHighlight() const { return m_highlight; }

    std::size_t GetSize() const override { return sizeof(InventoryItem); }
    void Trace() override;

protected:
    ~InventoryItem() override = default;

    void OnItemChanged(QuickAccessItem* oldItem, QuickAccessItem* newItem) override;
    void OnItemUpdated(QuickAccessItem* item) override;
    void OnDragStarting() override;
    virtual void BeforePaint(Painter* painter);
    virtual void AfterPaint(Painter* painter);
    // Attached and the top of the manager's hover chain.
    bool IsHovered();

private:
    ItemHighlight m_highlight;
    bool m_singleCell = false;
};

} // namespace Corvanth
