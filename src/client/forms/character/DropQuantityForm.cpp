/*
 * Decides for each drop whether to move the item at once or to ask for a quantity first. Open
 * either hands the item to the mover or builds a dialog that its own form then keeps alive. The
 * dialog's button passes the typed number to Confirm, which moves and closes, or selects or
 * corrects the number and stays open.
 */
#include "DropQuantityForm.h"

#include "client/forms/FetchControl.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/model/items/ItemData.h"
#include "game/session/models/ItemMover.h"
#include "gui/controls/Button.h"
#include "gui/controls/SForm.h"
#include "gui/controls/TextBox.h"
#include "world/sprites/Object.h"
#include "world/sprites/SpriteListing.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

Model::ItemData* ItemDataOf(Object* item)
{
    return item != nullptr ? dynamic_cast<Model::ItemData*>(item->GetItemData()) : nullptr;
}

} // namespace

void DropQuantityForm::Open(SpriteLocation* target, std::int32_t x, std::int32_t y, std::int32_t z, Element* parent,
                            ItemMover* mover, GCObject* dragged)
{
    const TilePosition position{x, y, z};
    auto* item = dynamic_cast<Object*>(dragged);
    if (mover == nullptr)
        return;
    // A dragged thing that is no Object ends with nothing moved, while an Object without item data
    // skips the dialog and is still moved.
    Model::ItemData* data = ItemDataOf(item);
    // The data is tested first: when it exists the item does too, so CanMoveQuantity gets no null
    // item. A stackable item with quantity 1 fails the last test and moves at once.
    if (data != nullptr && mover->CanMoveQuantity(item, target) && data->IsStackable() && data->GetQuantity() > 1)
    {
        GC::New<DropQuantityForm>(Element::FromFile(kLayoutPath, parent), mover, target, position, item);
        return;
    }
    if (item != nullptr)
        mover->Move(item, target, position);
}

DropQuantityForm::DropQuantityForm(const ElementKeyMap& keys, ItemMover* mover, SpriteLocation* target,
                                   const TilePosition& position, Object* item)
    : WindowController(keys), m_mover(mover), m_target(target), m_position(position), m_item(item),
      m_form(FetchControl<SForm>(keys, kLayoutPath, "Form"))
{
    AnchorToForm(m_form, this);
    m_form->CloseRequested().Subscribe<&DropQuantityForm::OnCloseRequested>(this);
    // The item must carry item data here, which Open has checked before building the dialog.
    Model::ItemData* data = ItemDataOf(item);
    m_form->SetText(data->GetName(true));
    // A stack of 30 starts at 30, one of 9,000,000 at 8,000,000.
    m_maximum = std::min(data->GetQuantity(), kMaximumQuantity);
    FetchControl<Button>(keys, kLayoutPath, "Drop")->ButtonClick().Subscribe<&DropQuantityForm::OnDrop>(this);
    m_quantityBox = FetchControl<TextBox>(keys, kLayoutPath, "Desired Quantity");
    SetQuantity(m_maximum);
}

void DropQuantityForm::SetQuantity(std::int64_t n)
{
    m_quantityBox->SetText(Int64ToWString(n));
    SelectAndFocus();
}

void DropQuantityForm::SelectAndFocus()
{
    m_quantityBox->Select(0, static_cast<std::uint32_t>(m_quantityBox->GetText().size()));
    if (Element* parent = m_quantityBox->GetParentElement())
        Element::FocusChild(parent, m_quantityBox);
}

void DropQuantityForm::Confirm(std::int64_t q)
{
    // With a maximum of 30, entering 0 only selects the text again, 31 puts 30 in the box and
    // waits for another confirmation, and 30 moves.
    if (q <= 0)
    {
        SelectAndFocus();
        return;
    }
    if (q > m_maximum)
    {
        SetQuantity(m_maximum);
        return;
    }
    // The data is looked up again because the item may have changed while the dialog was open;
    // without data the dialog closes and nothing moves.
    if (ItemDataOf(m_item) != nullptr)
        m_mover->MoveQuantity(m_item, q, m_target);
    m_form->Close();
}

void DropQuantityForm::OnCloseRequested()
{
    m_form->Close();
}

void DropQuantityForm::OnDrop()
{
    Confirm(ParseInt64(m_quantityBox->GetText()));
}

void DropQuantityForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_mover);
    GC::AddRoot(m_target);
    GC::AddRoot(m_item);
    GC::AddRoot(m_form);
    GC::AddRoot(m_quantityBox);
}

} // namespace Corvanth
