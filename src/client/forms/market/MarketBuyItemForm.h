#pragma once
// The market's buy dialog: one listing's description, seller, quantity and total cost; OK buys
// it and waits for the server's answer, closing on success (and having the list ask for the
// category again) or showing why not. Kept by its form; main thread.

#include "client/forms/WaitState.h"
#include "client/forms/WindowAnchor.h"
#include "core/EventArgs.h"
#include "gui/ElementXmlContext.h"

#include <cstdint>
#include <vector>

namespace Corvanth
{

class FeatureRequest;
class Form;
class Label;
class MarketListItemsMonitor;
class MarketQuery;
class TextBox;

namespace Model
{
class ItemData;
}

class MarketBuyItemForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Market/Buy Item/Layout.xml";

    // Every call opens another dialog; a null parent or request throws the argument-null error.
    static MarketBuyItemForm* Open(Element* parent, MarketListItemsMonitor* monitor, MarketQuery* request,
                                   std::uint32_t index);

    MarketBuyItemForm(const ElementKeyMap& keys, MarketListItemsMonitor* monitor, MarketQuery* request,
                      std::uint32_t index);

    // The typed quantity within 0 and the listing's quantity.
    std::int64_t GetQuantity() const;
    void UpdateCost();
    void OnOK();

    Form* GetForm() const { return m_form; }
    bool IsPending() const { return m_purchase != nullptr; }

    std::string_view GetTypeName() const override { return "MarketBuyItemForm"; }
    std::size_t GetSize() const override { return sizeof(MarketBuyItemForm); }
    void Trace() override;

protected:
    ~MarketBuyItemForm() override = default;

private:
    Model::ItemData* Item() const;
    // 1 for an item that does not stack.
    std::int64_t QuantityToBuy() const;
    void OnPurchased();
    void OnPurchaseFailed(TextEventArgs& args);
    void OnFormClosed();

    Label* m_cost;
    Form* m_form;
    MarketQuery* m_request;
    std::uint32_t m_index;
    MarketListItemsMonitor* m_monitor;
    TextBox* m_quantity;
    FeatureRequest* m_purchase = nullptr;
    WaitState m_wait;
};

// A market failure text shown in a box owned by the form: the market's own texts localized, the
// server's as they came.
void ShowMarketFailure(Form* form, const std::string& text);

} // namespace Corvanth
