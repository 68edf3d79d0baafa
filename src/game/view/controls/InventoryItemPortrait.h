#pragma once
// The icon of an equipment portrait area: the item's portrait picture (its back picture for the
// back view) at the icon's origin and of the picture's size, drawn outside the parent's clip, hit
// only on opaque pixels, brightened while hovered. Collectable; main thread.

#include "game/view/controls/InventoryItem.h"

namespace Corvanth
{

class InventoryItemPortrait : public InventoryItem
{
public:
    InventoryItemPortrait(ContainerControl* parent, bool back);

    std::string_view GetTypeName() const override { return "InventoryItemPortrait"; }
    SizeF MeasureOverride(const SizeF& available) override;
    void ShowToolTip(ToolTipPopup* toolTip) override;
    bool IsBack() const { return m_back; }
    void SetBack(bool back) { m_back = back; }

    std::size_t GetSize() const override { return sizeof(InventoryItemPortrait); }

protected:
    ~InventoryItemPortrait() override = default;

    std::string_view GetImageName() override { return m_back ? "PortraitBack" : "Portrait"; }
    RectI GetItemRect(Image* image) override;
    void BeforePaint(Painter* painter) override;
    void AfterPaint(Painter* painter) override;

private:
    // The picture shown: the item's, else the zone's own.
    Image* GetShownImage();

    bool m_back;
};

} // namespace Corvanth
