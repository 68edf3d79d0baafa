/*
 * Lets the player drop an item into a slot, shows what listing it would cost and sends the offer.
 * CanAccept is the common test: it screens drops and is asked again when OK is pressed, while each
 * change of the slot runs UpdateItem to refresh the labels. OnOK checks the price, keeps the sale
 * in m_sale and starts the wait; OnSold or OnSaleFailed clears m_sale, which is what allows
 * another attempt.
 */
#include "MarketSellItemForm.h"

#include "MarketBuyItemForm.h"
#include "MarketListItemsForm.h"
#include "client/forms/FetchControl.h"
#include "client/forms/social/TradingForm.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/model/items/ItemData.h"
#include "game/session/requests/FeatureRequest.h"
#include "game/view/controls/ObjectQuickAccessItem.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "gui/controls/Label.h"
#include "gui/controls/QuickAccessTarget.h"
#include "gui/controls/TextBox.h"
#include "net/models/MarketQuery.h"
#include "world/sprites/Object.h"

namespace Corvanth
{
namespace
{

// Gives null both for no object and for one whose data is of another kind, so callers need a
// single check.
Model::ItemData* ItemDataOf(Object* object)
{
    return object != nullptr ? dynamic_cast<Model::ItemData*>(object->GetItemData()) : nullptr;
}

} // namespace

MarketSellItemForm* MarketSellItemForm::Open(Element* parent, MarketListItemsMonitor* monitor, MarketQuery* request)
{
    // Checked before the layout is loaded, so a null argument creates no controls. The monitor may
    // be null; OnSold allows for that.
    if (parent == nullptr || request == nullptr)
        ThrowNullPointerException("##variable");
    return GC::New<MarketSellItemForm>(Element::FromFile(kLayoutPath, parent), monitor, request);
}

MarketSellItemForm::MarketSellItemForm(const ElementKeyMap& keys, MarketListItemsMonitor* monitor,
                                       MarketQuery* request)
    : WindowController(keys), m_description(FetchControl<TextBox>(keys, kLayoutPath, "Description")),
      m_form(FetchControl<Form>(keys, kLayoutPath, "Form")),
      m_slot(FetchControl<QuickAccessTarget>(keys, kLayoutPath, "Item Icon")), m_request(request),
      m_monitor(monitor), m_price(FetchControl<TextBox>(keys, kLayoutPath, "Price per Item")),
      m_quantity(FetchControl<Label>(keys, kLayoutPath, "Quantity")),
      m_tax(FetchControl<Label>(keys, kLayoutPath, "Tax")), m_wait(m_form->GetManager())
{
    if (request == nullptr)
        ThrowNullPointerException("request");
    AnchorToForm(m_form, this);
    m_form->Closed().Subscribe<&MarketSellItemForm::OnFormClosed>(this);
    FetchControl<Button>(keys, kLayoutPath, "OK")->ButtonClick().Subscribe<&MarketSellItemForm::OnOK>(this);
    m_slot->ItemDropping.Subscribe<&MarketSellItemForm::OnItemDropping>(this);
    m_slot->ItemActivating.Subscribe<&MarketSellItemForm::OnItemClicked>(this);
    m_slot->ItemChanged.Subscribe<&MarketSellItemForm::UpdateItem>(this);
    // Brings the labels in line with the slot before the first drop; an empty slot blanks quantity
    // and tax.
    UpdateItem();
}

bool MarketSellItemForm::CanAccept(QuickAccessItem* dragged) const
{
    if (dragged == nullptr)
        return true;
    Object* object = AsObject(dragged);
    // The item data is tested first, so CanSell is not reached with a null object.
    return ItemDataOf(object) != nullptr && m_request->CanSell(object);
}

void MarketSellItemForm::OnItemDropping(ItemDroppingEventArgs& args)
{
    // A null item passes CanAccept, so emptying the slot is not stopped here.
    if (!CanAccept(args.GetItem()))
        args.MarkHandled();
}

void MarketSellItemForm::OnItemClicked(HandledEventArgs& args)
{
    m_slot->SetItem(nullptr);
    args.MarkHandled();
}

void MarketSellItemForm::UpdateItem()
{
    QuickAccessItem* item = m_slot->GetItem();
    Object* object = item != nullptr ? AsObject(item) : nullptr;
    Model::ItemData* data = ItemDataOf(object);
    // Asked again here because the slot reports every change of its item, not only a drop that
    // passed CanAccept.
    if (data == nullptr || !m_request->CanSell(object))
    {
        m_quantity->SetText(u"");
        m_tax->SetText(u"");
        return;
    }
    m_description->SetText(data->Describe(m_form->GetManager()->GetLocalizer()));
    m_tax->SetText(Int64ToWString(m_request->GetListingTax(object)));
    // A stack of 250 shows 250, while an item that does not stack shows 1 whatever quantity its
    // data holds.
    m_quantity->SetText(data->IsStackable() ? Int64ToWString(data->GetQuantity()) : u"1");
}

// Selecting the whole text lets the next key typed replace the refused price.
void MarketSellItemForm::SelectPrice()
{
    m_price->SelectAll();
    if (Element* parent = m_price->GetParentElement())
        Element::FocusChild(parent, m_price);
}

void MarketSellItemForm::OnOK()
{
    // Mended: one sale at a time.
    if (IsPending())
        return;
    if (m_price->GetText().empty())
        return;
    QuickAccessItem* item = m_slot->GetItem();
    // The null test is needed beside CanAccept, which accepts an empty slot.
    if (item == nullptr || !CanAccept(item))
        return;
    // Mended: the whole trimmed text must be a price the market takes.
    double price = 0.0;
    // Written as a negated comparison so that NaN is refused too, as it would pass a plain test
    // for 0 or less. Exactly 20,000,000 is still taken.
    if (!TryParseDouble(Trim(m_price->GetText()), price) || !(price > 0.0) || price > kPriceLimit)
    {
        SelectPrice();
        return;
    }
    m_sale = dynamic_cast<FeatureRequest*>(m_request->Sell(AsObject(item), price));
    if (m_sale == nullptr)
        return;
    m_sale->Completed().Subscribe<&MarketSellItemForm::OnSold>(this);
    m_sale->Failed().Subscribe<&MarketSellItemForm::OnSaleFailed>(this);
    m_wait.Begin();
}

// The request is still held by this controller after the form closes, so it can be passed to the
// monitor, which finds the category by it.
void MarketSellItemForm::OnSold()
{
    m_sale = nullptr;
    m_wait.End();
    m_form->Close();
    if (m_monitor != nullptr)
        m_monitor->OnMarketChanged(m_request);
}

// The dialog stays open with its item and price, so OK can be pressed again. A form that has lost
// its parent gets no message box.
void MarketSellItemForm::OnSaleFailed(TextEventArgs& args)
{
    m_sale = nullptr;
    if (m_form->GetParentElement() != nullptr)
        ShowMarketFailure(m_form, args.GetText());
    m_wait.End();
}

// Ends only the wait. A sale already sent goes on, and its success still reaches the monitor
// through OnSold.
void MarketSellItemForm::OnFormClosed()
{
    m_wait.End();
}

void MarketSellItemForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_description);
    GC::AddRoot(m_form);
    GC::AddRoot(m_slot);
    GC::AddRoot(m_request);
    GC::AddRoot(m_monitor);
    GC::AddRoot(m_price);
    GC::AddRoot(m_quantity);
    GC::AddRoot(m_tax);
    GC::AddRoot(m_sale);
    // The wait state is a plain member, so the manager it holds is reported from here.
    GC::AddRoot(m_wait.GetManager());
}

} // namespace Corvanth
