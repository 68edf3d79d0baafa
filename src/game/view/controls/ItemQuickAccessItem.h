#pragma once
// The quick-access item of one game item: its inventory or portrait picture (by the wearer's
// sex), its description as a tool tip in the title colour, and its picture drawn through the
// item's colorization. Trade and mail windows make it directly; item icons use the object form.
// Collectable; main thread.

#include "core/Event.h"
#include "gui/QuickAccessItem.h"
#include "gui/controls/GameQuickAccessItem.h"

#include <array>
#include <string>

namespace Corvanth
{

namespace Model
{
class ItemData;
} // namespace Model

class ItemQuickAccessItem : public QuickAccessItem, public GameQuickAccessItem
{
public:
    // The item may be null; Changed is raised once.
    ItemQuickAccessItem(GuiManager* manager, Model::ItemData* item);

    Event<QuickAccessItem, EventArgs> Changed;
    Event<QuickAccessItem, EventArgs>& GetChangedEvent() override { return Changed; }
    void RaiseChanged();

    // The inventory picture.
    Image* GetImage() override;
    // "Portrait" and "PortraitBack" ask for the portrait picture, the back one through "1;".
    Image* GetNamedImage(std::string_view name) override;
    Element* CreateToolTip(Element* owner) override;
    RenderOperation* GetBlitter(float factor) override;

    std::u16string GetDescription();
    // 0..1 per channel; white without a valid item.
    std::array<float, 4> GetTitleColor();
    virtual std::string GetWearerSex();

    Model::ItemData* GetItem() const { return m_item; }
    // A valid item is one whose "Invalid" flag is not set.
    bool HasValidItem() const;

    std::string_view GetTypeName() const override { return "ItemQuickAccessItem"; }
    std::size_t GetSize() const override { return sizeof(ItemQuickAccessItem); }
    void Trace() override;

protected:
    ~ItemQuickAccessItem() override = default;
    void SetItemData(Model::ItemData* item) { m_item = item; }

private:
    Model::ItemData* m_item;
    // The missing picture last reported: an icon asked for every frame says so once.
    std::string m_reportedMissing;
};

} // namespace Corvanth
