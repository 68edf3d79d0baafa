#pragma once
// The item areas that windows place: the inventory grid, the bank (every item one 38-pixel
// cell), the single-slot areas of equipment and mail (every drop goes to cell (0, 0, 0) and the
// highlight covers the whole slot), and the equipment slot drawn over the character portrait with
// the item's portrait picture. Collectable; main thread.

#include "game/view/controls/ItemAreaBase.h"

namespace Corvanth
{

class InventoryArea : public ItemAreaBase
{
public:
    explicit InventoryArea(Element* parent) : ItemAreaBase(parent) {}

    std::string_view GetTypeName() const override { return "InventoryArea"; }
    bool AcceptsDrops() override { return true; }
    bool HighlightsDropCells() override { return true; }
    std::size_t GetSize() const override { return sizeof(InventoryArea); }

protected:
    ~InventoryArea() override = default;
};

class BankArea : public ItemAreaBase
{
public:
    explicit BankArea(Element* parent) : ItemAreaBase(parent) {}

    std::string_view GetTypeName() const override { return "BankArea"; }
    float GetCellWidth() override { return 38.0f; }
    float GetCellHeight() override { return 38.0f; }
    bool AcceptsDrops() override { return true; }
    bool HighlightsDropCells() override { return true; }
    bool UsesSingleCells() override { return true; }
    std::size_t GetSize() const override { return sizeof(BankArea); }

protected:
    ~BankArea() override = default;
};

class SingleSlotItemAreaBase : public ItemAreaBase
{
public:
    explicit SingleSlotItemAreaBase(Element* parent) : ItemAreaBase(parent) {}

    std::string_view GetTypeName() const override { return "SingleSlotItemAreaBase"; }
    void AdjustDropCell(ItemCell& cell) override { cell = ItemCell{}; }
    bool AcceptsDrops() override { return true; }
    std::size_t GetSize() const override { return sizeof(SingleSlotItemAreaBase); }

protected:
    ~SingleSlotItemAreaBase() override = default;
};

class EquipmentSlotArea : public SingleSlotItemAreaBase
{
public:
    explicit EquipmentSlotArea(Element* parent) : SingleSlotItemAreaBase(parent) {}

    std::string_view GetTypeName() const override { return "EquipmentSlotArea"; }
    std::size_t GetSize() const override { return sizeof(EquipmentSlotArea); }

protected:
    ~EquipmentSlotArea() override = default;
};

class MailSlotArea : public SingleSlotItemAreaBase
{
public:
    explicit MailSlotArea(Element* parent) : SingleSlotItemAreaBase(parent) {}

    std::string_view GetTypeName() const override { return "MailSlotArea"; }
    std::size_t GetSize() const override { return sizeof(MailSlotArea); }

protected:
    ~MailSlotArea() override = default;
};

// Never hit itself (only its icons are); no drop highlight; measured as a plain element.
class EquipmentPortraitArea : public EquipmentSlotArea
{
public:
    EquipmentPortraitArea(Element* parent, bool back);

    std::string_view GetTypeName() const override { return "EquipmentPortraitArea"; }
    SizeF MeasureOverride(const SizeF& available) override;
    bool AcceptsDrops() override { return false; }
    InventoryItem* CreateItemControl(ItemAreaBase* parent) override;
    bool IsBack() const { return m_back; }

    // The icon that shows a picture that is no item (the body, a built-in cape), made on first
    // use by the portrait view.
    InventoryItem* GetOverlay() const { return m_overlay; }
    void SetOverlay(InventoryItem* overlay) { m_overlay = overlay; }

    std::size_t GetSize() const override { return sizeof(EquipmentPortraitArea); }
    void Trace() override;

protected:
    ~EquipmentPortraitArea() override = default;

private:
    bool m_back;
    InventoryItem* m_overlay = nullptr;
};

} // namespace Corvanth
