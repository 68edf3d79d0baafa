/*
 * Runs the purchase of one market offer, named by a query and an index into it. Each change of the
 * quantity box leads to UpdateCost, which prices the same QuantityToBuy that OnOK later sends, so
 * the cost shown and the amount bought follow one rule. OnOK keeps the running request in
 * m_purchase and starts the busy state; the completion and failure handlers clear both. A
 * completed purchase closes the window and tells the monitor, while a failed one leaves the window
 * as it is for another try.
 */
#include "MarketBuyItemForm.h"

#include "MarketListItemsForm.h"
#include "client/forms/FetchControl.h"
#include "client/forms/MessageBox.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/model/items/ItemData.h"
#include "game/session/requests/FeatureRequest.h"
#include "game/view/controls/OwnPlayerText.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "gui/controls/Label.h"
#include "gui/controls/Picture.h"
#include "gui/controls/TextBox.h"
#include "net/models/MarketQuery.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace Corvanth
{

// A specialization has to be declared before the template is first used for that type, so this
// stands above the constructor's FetchControl<Picture>.
template <>
inline constexpr const char* kControlTypeName<Picture> = "Picture";

// Only a whole match with the list takes the localized path. Any other text is widened from
// Latin-1 and shown through ShowForForm, even if it starts with "@lang:", so a new key made by the
// client must be added to the list.
void ShowMarketFailure(Form* form, const std::string& text)
{
    // The texts the market's requests make themselves; anything else came from the server.
    static constexpr std::array<std::string_view, 6> kOwnTexts = {
        "@lang:Inventory/No Room",
        "@lang:Purchasing/Not Enough Money",
        "@lang:Purchasing/No Longer For Sale",
        "@lang:Selling/Market/Cannot Afford Tax",
        "@lang:Selling/Market/Cannot Afford Citizen Tax",
        "Completion failed.",
    };
    if (std::find(kOwnTexts.begin(), kOwnTexts.end(), text) != kOwnTexts.end())
        MessageBox::ShowLocalizedForForm(form, text, 0);
    else
        MessageBox::ShowForForm(form, FromLatin1(text), 0);
}

// The monitor may be null, in which case nobody is told of a completed purchase; parent and
// request may not.
MarketBuyItemForm* MarketBuyItemForm::Open(Element* parent, MarketListItemsMonitor* monitor, MarketQuery* request,
                                           std::uint32_t index)
{
    if (parent == nullptr || request == nullptr)
        ThrowNullPointerException("##variable");
    return GC::New<MarketBuyItemForm>(Element::FromFile(kLayoutPath, parent), monitor, request, index);
}

// The wait state is built from m_form, and members are initialised in the order of their
// declaration, so the class must declare m_form before m_wait.
MarketBuyItemForm::MarketBuyItemForm(const ElementKeyMap& keys, MarketListItemsMonitor* monitor, MarketQuery* request,
                                     std::uint32_t index)
    : WindowController(keys), m_cost(FetchControl<Label>(keys, kLayoutPath, "Cost")),
      m_form(FetchControl<Form>(keys, kLayoutPath, "Form")), m_request(request), m_index(index), m_monitor(monitor),
      m_quantity(FetchControl<TextBox>(keys, kLayoutPath, "Quantity")), m_wait(m_form->GetManager())
{
    if (request == nullptr)
        ThrowNullPointerException("request");
    AnchorToForm(m_form, this);
    m_form->Closed().Subscribe<&MarketBuyItemForm::OnFormClosed>(this);
    m_quantity->Changed().Subscribe<&MarketBuyItemForm::UpdateCost>(this);

    GuiManager* manager = m_form->GetManager();
    Model::ItemData* item = Item();
    std::u16string description = item->Describe(manager->GetLocalizer());
    // An offer without a seller name gets no "Sold By" paragraph.
    if (const std::u16string seller = m_request->GetName(static_cast<int>(m_index)); !seller.empty())
    {
        std::u16string soldBy = manager->Localize("@lang:Purchasing/Market/Sold By");
        ReplacePlaceholder(soldBy, u"Name", seller);
        description += u"\n\n" + soldBy;
    }
    FetchControl<TextBox>(keys, kLayoutPath, "Description")->SetText(description);
    FetchControl<Picture>(keys, kLayoutPath, "Item Icon")->SetImage(item->CreateIconPicture(GetOwnPlayerText(manager, "Sex"), manager));
    FetchControl<Button>(keys, kLayoutPath, "OK")->ButtonClick().Subscribe<&MarketBuyItemForm::OnOK>(this);
    // A stackable item starts with the full amount on offer: a stack of 40 puts 40 in the box.
    if (item->IsStackable())
        m_quantity->SetText(Int64ToWString(item->GetQuantity()));
    // Called directly because a single item sets no text above, and its cost and the locked box
    // must still be set up.
    UpdateCost();
}

// Looks the item up in the query on each call instead of keeping a pointer, and throws when the
// index no longer yields an item.
Model::ItemData* MarketBuyItemForm::Item() const
{
    auto* item = dynamic_cast<Model::ItemData*>(m_request->GetItem(static_cast<int>(m_index)));
    if (item == nullptr)
        ThrowNullPointerException("item");
    return item;
}

std::int64_t MarketBuyItemForm::GetQuantity() const
{
    const std::int64_t typed = ParseInt64(m_quantity->GetText());
    // For a stack of 20, a typed 50 gives 20, 7 stays 7 and -3 gives 0. The inner max keeps the
    // upper bound from falling below 0, since std::clamp is undefined when its bounds are
    // reversed.
    return std::clamp<std::int64_t>(typed, 0, std::max<std::int64_t>(Item()->GetQuantity(), 0));
}

std::int64_t MarketBuyItemForm::QuantityToBuy() const
{
    return Item()->IsStackable() ? GetQuantity() : 1;
}

void MarketBuyItemForm::UpdateCost()
{
    const bool stackable = Item()->IsStackable();
    m_quantity->SetEditable(stackable);
    // This method listens to the box's Changed event, so the text is set only when it differs from
    // "1"; setting it every time could call the method again without end.
    if (!stackable && m_quantity->GetText() != u"1")
        m_quantity->SetText(u"1");
    m_cost->SetText(FormatGroupedInteger(m_request->GetPrice(static_cast<int>(m_index), QuantityToBuy())));
}

void MarketBuyItemForm::OnOK()
{
    // Mended: one purchase at a time, and none of nothing.
    if (IsPending())
        return;
    const std::int64_t quantity = QuantityToBuy();
    if (quantity <= 0)
        return;
    m_purchase = dynamic_cast<FeatureRequest*>(m_request->Buy(static_cast<int>(m_index), quantity));
    // With no request to wait for, the method leaves before the busy state begins, and OK can be
    // pressed again.
    if (m_purchase == nullptr)
        return;
    m_purchase->Completed().Subscribe<&MarketBuyItemForm::OnPurchased>(this);
    m_purchase->Failed().Subscribe<&MarketBuyItemForm::OnPurchaseFailed>(this);
    m_wait.Begin();
}

void MarketBuyItemForm::OnPurchased()
{
    // Cleared first, so the finished request no longer counts as the running purchase while the
    // form closes and the monitor is told.
    m_purchase = nullptr;
    m_wait.End();
    m_form->Close();
    if (m_monitor != nullptr)
        m_monitor->OnMarketChanged(m_request);
}

void MarketBuyItemForm::OnPurchaseFailed(TextEventArgs& args)
{
    m_purchase = nullptr;
    // The window may have been closed while the purchase was under way; without a parent there is
    // nowhere to show the message, so it is dropped.
    if (m_form->GetParentElement() != nullptr)
        ShowMarketFailure(m_form, args.GetText());
    m_wait.End();
}

void MarketBuyItemForm::OnFormClosed()
{
    // Only the busy state ends here. The purchase is neither cancelled nor unsubscribed, so its
    // answer can still reach OnPurchased and the monitor.
    m_wait.End();
}

void MarketBuyItemForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_cost);
    GC::AddRoot(m_form);
    GC::AddRoot(m_request);
    GC::AddRoot(m_monitor);
    GC::AddRoot(m_quantity);
    // Null unless a purchase is running; while one is, this keeps the request reachable until its
    // answer arrives.
    GC::AddRoot(m_purchase);
    GC::AddRoot(m_wait.GetManager());
}

} // namespace Corvanth
