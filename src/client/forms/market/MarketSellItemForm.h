#pragma once
// The market's sell dialog: an inventory item dropped into its slot is described with its
// quantity and listing tax, and OK offers it at the typed price per item, waiting for the
// server's answer: success closes the dialog and has the list ask for the category again, a
// failure is shown. Kept by its form; main thread.

#include "client/forms/WaitState.h"
#include "client/forms/WindowAnchor.h"
#include "core/EventArgs.h"
#include "gui/ElementXmlContext.h"

namespace Corvanth
{

class FeatureRequest;
class Form;
class ItemDroppingEventArgs;
class Label;
class MarketListItemsMonitor;
class MarketQuery;
class QuickAccessItem;
class QuickAccessTarget;
class QuickAccessZone;
class TextBox;

class MarketSellItemForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Market/Sell Item/Layout.xml";
    // Mended: the most a price per item may be.
    static constexpr double kPriceLimit = 20'000'000.0;

    static MarketSellItemForm* Open(Element* parent, MarketListItemsMonitor* monitor, MarketQuery* request);

    MarketSellItemForm(const ElementKeyMap& keys, MarketListItemsMonitor* monitor, MarketQuery* request);

    // No item at all is accepted (the slot may be emptied); else only an inventory item that the
    // market can sell.
    bool CanAccept(QuickAccessItem* dragged) const;
    void UpdateItem();
    void OnOK();

    Form* GetForm() const { return m_form; }
    QuickAccessTarget* GetSlot() const { return m_slot; }
    bool IsPending() const { return m_sale != nullptr; }

    std::string_view GetTypeName() const override { return "MarketSellItemForm"; }
    std::size_t GetSize() const override { return sizeof(MarketSellItemForm); }
    void Trace() override;

protected:
    ~MarketSellItemForm() override = default;

private:
    void OnItemDropping(ItemDroppingEventArgs& args);
    void OnItemClicked(HandledEventArgs& args);
    void OnSold();
    void OnSaleFailed(TextEventArgs& args);
    void OnFormClosed();
    void SelectPrice();

    TextBox* m_description;
    Form* m_form;
    QuickAccessTarget* m_slot;
    MarketQuery* m_request;
    MarketListItemsMonitor* m_monitor;
    TextBox* m_price;
    Label* m_quantity;
    Label* m_tax;
    FeatureRequest* m_sale = nullptr;
    WaitState m_wait;
};

} // namespace Corvanth
