/*
 * Turns one game item into what the interface shows of it: a picture, a tool tip and a blitter.
 * HasValidItem guards these paths, so a null or invalid item gives no picture, an empty
 * description, white, or the base class's blitter. The wearer's sex goes through a virtual method,
 * which lets a derived class show the item on someone other than the own player.
 */
#include "game/view/controls/ItemQuickAccessItem.h"

#include "core/Console.h"
#include "core/GC.h"
#include "game/model/items/ItemData.h"
#include "game/view/controls/OwnPlayerText.h"
#include "gui/GuiManager.h"
#include "gui/controls/Label.h"
#include "gui/controls/ToolTip.h"
#include "media/art/ArtDatabase.h"
#include "platform/math/Matrix4.h"

#include <cstdio>
#include <exception>

namespace Corvanth
{

ItemQuickAccessItem::ItemQuickAccessItem(GuiManager* manager, Model::ItemData* item)
    : QuickAccessItem(manager), m_item(item)
{
    RaiseChanged();
}

void ItemQuickAccessItem::RaiseChanged()
{
    EventArgs args;
    Changed.Raise(this, args);
}

bool ItemQuickAccessItem::HasValidItem() const
{
    return m_item && m_item->IsValid();
}

Image* ItemQuickAccessItem::GetImage()
{
    return GetNamedImage(std::string_view());
}

Image* ItemQuickAccessItem::GetNamedImage(std::string_view name)
{
    if (!HasValidItem())
        return nullptr;
    // The back view is a portrait too: it asks for the same picture kind and differs only in the
    // "1;" put before the file name.
    const bool back = name == "PortraitBack";
    const bool portrait = back || name == "Portrait";
    const std::int32_t art =
        m_item->GetPicture(portrait ? ItemPictureKind::Portrait : ItemPictureKind::InInventory, GetWearerSex());
    // Picture number 0 stands for no picture and is left quietly, without a console message.
    if (art == 0)
        return nullptr;
    // Declared outside the try block so that the handler can name the file.
    std::string file;
    try
    {
        file = ArtDatabase::GetFilename(art);
        if (file.empty())
            return nullptr;
        return GetManager()->GetImage(back ? "1;" + file : file);
    }
    catch (const std::exception&)
    {
        // Callers may ask again on each paint, so the same file name is not reported twice in a
        // row.
        if (file != m_reportedMissing)
        {
            m_reportedMissing = file;
            Console::WriteLine(("Inventory image " + file + " not found!").c_str());
        }
        return nullptr;
    }
}

std::u16string ItemQuickAccessItem::GetDescription()
{
    return HasValidItem() ? m_item->Describe(GetManager()->GetLocalizer()) : std::u16string();
}

std::array<float, 4> ItemQuickAccessItem::GetTitleColor()
{
    if (!HasValidItem())
        return {1.0f, 1.0f, 1.0f, 1.0f};
    const Color color = m_item->GetTitleColor(GetManager());
    return {color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f};
}

Element* ItemQuickAccessItem::CreateToolTip(Element* owner)
{
    // An invalid item has an empty description, so this one test also covers the case without an
    // item.
    const std::u16string text = GetDescription();
    if (text.empty())
        return nullptr;
    Label* label = nullptr;
    ToolTip* toolTip = ToolTip::ShowText(owner, text, label);
    const std::array<float, 4> color = GetTitleColor();
    // ShowText hands its label back through the last argument; the title colour can only be set
    // after that call.
    label->SetBlitter(GetManager()->GetTintBlitter(color[0], color[1], color[2], color[3]));
    return toolTip;
}

RenderOperation* ItemQuickAccessItem::GetBlitter(float factor)
{
    if (!HasValidItem())
        return QuickAccessItem::GetBlitter(factor);
    // The factor fills the whole diagonal, alpha included: 0.5 halves all four channels before the
    // item's own colouring is applied.
    Matrix4 matrix{};
    matrix[0] = matrix[5] = matrix[10] = matrix[15] = factor;
    return m_item->LoadPicture(matrix, GetManager());
}

std::string ItemQuickAccessItem::GetWearerSex()
{
    return GetOwnPlayerText(GetManager(), "Sex");
}

// The item is held by a bare pointer and the event by value, so both are reported besides what the
// base class holds.
void ItemQuickAccessItem::Trace()
{
    QuickAccessItem::Trace();
    GC::TraceMember(Changed);
    GC::AddRoot(m_item);
}

} // namespace Corvanth
