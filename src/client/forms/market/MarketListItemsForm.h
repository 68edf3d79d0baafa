#pragma once
// The player market's list window: one list per category behind a row of tabs, each category
// asked of the server the first time its tab is selected and shown sorted by item name, title
// and price; Buy Item and Sell Item open the buy and sell dialogs for the category shown, and a
// purchase or sale made from them asks for that category again. One window at a time, through
// its monitor. Collectable; main thread.

#include "client/WindowMonitor.h"
#include "client/forms/WaitState.h"
#include "client/forms/WindowAnchor.h"
#include "core/EventArgs.h"
#include "gui/ElementXmlContext.h"

#include <map>
#include <string>
#include <vector>

namespace Corvanth
{

class Button;
class Form;
class GuiManager;
class ListBox;
class Localizer;
class MarketListItemsMonitor;
class MarketQuery;

namespace Model
{
class ItemData;
}

// One listing as the list shows it.
struct MarketListing
{
    std::u16string title;
    std::uint32_t index = 0;
    Model::ItemData* item = nullptr;
    std::u16string name;
    bool stackable = false;
    // Gold pieces; whole for an item that does not stack.
    float price = 0.0f;
    // The name and title lowered for A-Z, made once for the sort.
    std::u16string lowerName;
    std::u16string lowerTitle;
};

// The list's order: the names lowered for A-Z only, then the titles so lowered, then the lower
// price (on the lowered texts the listing carries).
bool MarketListingLess(const MarketListing& first, const MarketListing& second);
// The listings of a completed request, in the list's order.
std::vector<MarketListing> SortedListings(MarketQuery* request, Localizer* localizer);
// Clears the list and adds one two-column row per listing, the entry index as the row's data.
void AddListingRows(ListBox* list, const std::vector<MarketListing>& listings);
// The entry index a row carries.
std::uint32_t ListingIndexOf(ListBox* list, std::size_t row);

class MarketListItemsForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Market/List Items/Layout.xml";
    static constexpr const char* kListPrefix = "List: ";
    static constexpr const char* kTabPrefix = "Tab Button: ";
    static constexpr const char* kFirstCategory = "Weapons";

    MarketListItemsForm(const ElementKeyMap& keys, Form*& form);

    void SetMonitor(MarketListItemsMonitor* monitor) { m_monitor = monitor; }
    // Asks the server for the category unless it was asked already (or force); nothing while
    // the window is closed or outside a game. A category the market does not know throws
    // "Unknown market requested." before anything is sent.
    void SelectCategory(const std::string& category, bool force);
    void FillList(const std::string& category);
    // Selects the row of the current list that carries the entry index; nothing without one.
    void SelectItem(std::uint32_t index);

    void OnTabSelected(Button* button);
    void OnBuyItem();
    void OnSellItem();
    void OnListingReceived(MarketQuery* request);
    void OnListingFailed();
    void OnMarketChanged(MarketQuery* request);

    Form* GetForm() const { return m_form; }
    const std::string& GetCurrent() const { return m_current; }
    // Null for a category the layout does not have or that was not asked for.
    ListBox* GetList(const std::string& category) const;
    Button* GetTab(const std::string& category) const;
    MarketQuery* GetRequest(const std::string& category) const;

    std::string_view GetTypeName() const override { return "MarketListItemsForm"; }
    std::size_t GetSize() const override { return sizeof(MarketListItemsForm); }
    void Trace() override;

protected:
    ~MarketListItemsForm() override = default;

private:
    bool IsAttached() const;
    void OnFormClosed();
    // The category whose request this is, or empty.
    std::string CategoryOf(MarketQuery* request) const;

    Form* m_form;
    std::map<std::string, Button*> m_tabs;
    std::map<std::string, ListBox*> m_lists;
    std::map<std::string, MarketQuery*> m_requests;
    std::string m_current = kFirstCategory;
    MarketListItemsMonitor* m_monitor = nullptr;
    WaitState m_wait;
};

class MarketListItemsMonitor final : public WindowMonitor
{
public:
    static constexpr const char* kWindowName = "Market List Items";

    explicit MarketListItemsMonitor(Element* parent) : WindowMonitor(parent) {}

    // After a purchase or sale from the request: the open window asks for its category again.
    virtual void OnMarketChanged(MarketQuery* request);
    // The open window selects the listing with the entry index; nothing while it is closed.
    virtual void SelectItem(std::uint32_t index);

    MarketListItemsForm* GetController() const { return m_controller; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(MarketListItemsMonitor); }

protected:
    ~MarketListItemsMonitor() override = default;

    Form* CreateWindow() override;
    void OnClosed() override { m_controller = nullptr; }

private:
    MarketListItemsForm* m_controller = nullptr;
};

// The registered monitor, made and registered on first use; a null manager throws
// NullPointerException.
MarketListItemsMonitor* GetMarketListItemsMonitor(GuiManager* manager);
// The registered monitor, opened.
void OpenMarketListItems(GuiManager* manager);

} // namespace Corvanth
