/*
 * Runs the market's list window: it asks the session for a category, waits, and turns the answer
 * into sorted rows. SelectCategory stores each request under its category, and the answer finds
 * its way back through CategoryOf, which compares request pointers, so an answer may fill a list
 * that is not the one on show. Sorting separates a row's position from its entry in the request,
 * so each row carries the entry index and the dialogs are opened with that. The monitor creates
 * the controller and passes market changes and selections to it while it exists.
 */
#include "MarketListItemsForm.h"

#include "MarketBuyItemForm.h"
#include "MarketSellItemForm.h"
#include "client/forms/FetchControl.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/model/items/ItemData.h"
#include "game/view/controls/OwnPlayerText.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "gui/controls/ListBox.h"
#include "net/models/MarketQuery.h"
#include "net/session/GameSession.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Corvanth
{
namespace
{

// A row's data is its entry index itself, never dereferenced.
void* RowData(std::uint32_t index)
{
    // The first entry has index 0 and so becomes a null pointer; null row data therefore means
    // entry 0, not a row without data.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(index));
}

} // namespace

// Two listings equal in all three keys compare as not less in either direction, as the sort
// requires.
bool MarketListingLess(const MarketListing& first, const MarketListing& second)
{
    if (const int names = first.lowerName.compare(second.lowerName); names != 0)
        return names < 0;
    if (const int titles = first.lowerTitle.compare(second.lowerTitle); titles != 0)
        return titles < 0;
    return first.price < second.price;
}

std::vector<MarketListing> SortedListings(MarketQuery* request, Localizer* localizer)
{
    std::vector<MarketListing> listings;
    const int count = request->GetCount();
    // A negative count is raised to 0 first, since the cast to an unsigned size would turn it into
    // a huge reservation.
    listings.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
    {
        auto* item = dynamic_cast<Model::ItemData*>(request->GetItem(i));
        // Entries that are no item data are left out, but the index still counts them: if entry 1
        // is skipped, the listings carry 0, 2, 3 and so on.
        if (item == nullptr)
            continue;
        MarketListing listing;
        listing.index = static_cast<std::uint32_t>(i);
        listing.item = item;
        listing.title = item->DescribeTitle(localizer);
        listing.name = item->GetName(false);
        listing.lowerName = ToLowerAscii(listing.name);
        listing.lowerTitle = ToLowerAscii(listing.title);
        listing.price = request->GetUnitPrice(i);
        listing.stackable = item->IsStackable();
        // Rounded up before the sort, so that the order follows the price shown: 12.3 becomes 13
        // and ties with a listing at 12.8.
        if (!listing.stackable)
            listing.price = std::ceil(listing.price);
        listings.push_back(std::move(listing));
    }
    // Stable, so listings that tie keep the order they had in the request.
    std::stable_sort(listings.begin(), listings.end(), MarketListingLess);
    return listings;
}

void AddListingRows(ListBox* list, const std::vector<MarketListing>& listings)
{
    list->Clear();
    // One pair of cells, refilled for each row.
    std::vector<ListColumn> columns{ListColumn({}, 0.65f, true), ListColumn({}, 0.35f, 2)};
    columns[0].leftIndent = 10.0f;
    for (const MarketListing& listing : listings)
    {
        columns[0].text = listing.title;
        // A price per piece keeps two decimals. The other kind is already whole, and the small
        // addition keeps the truncating cast from losing a gold piece: 13 becomes 13.001 and is
        // cut back to 13.
        columns[1].text = listing.stackable
                              ? FormatFixed2(listing.price) + u" gp ea."
                              : FormatGroupedInteger(static_cast<std::int64_t>(listing.price + 0.001f)) + u" gp";
        list->AddRow(columns, RowData(listing.index));
    }
}

std::uint32_t ListingIndexOf(ListBox* list, std::size_t row)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(list->GetItemData(row)));
}

// The form is handed back through the reference because CreateWindow needs it as well as the
// controller.
MarketListItemsForm::MarketListItemsForm(const ElementKeyMap& keys, Form*& form)
    : WindowController(keys), m_form(FetchControl<Form>(keys, kLayoutPath, "Form"))
{
    form = m_form;
    AnchorToForm(m_form, this);
    m_wait = WaitState(m_form->GetManager());
    const std::string listPrefix = kListPrefix;
    for (const auto& [name, element] : keys)
    {
        // The layout decides which categories exist. The key "List: Weapons" gives "Weapons",
        // which must have a matching "Tab Button: Weapons"; keys without the prefix are passed
        // over.
        if (!name.starts_with(listPrefix))
            continue;
        const std::string category = name.substr(listPrefix.size());
        auto* tab = FetchControl<Button>(keys, kLayoutPath, kTabPrefix + category);
        m_tabs[category] = tab;
        m_lists[category] = FetchControl<ListBox>(keys, kLayoutPath, name);
        tab->ButtonSelect().Subscribe<&MarketListItemsForm::OnTabSelected>(this);
    }
    FetchControl<Button>(keys, kLayoutPath, "Buy Item")->ButtonClick().Subscribe<&MarketListItemsForm::OnBuyItem>(this);
    FetchControl<Button>(keys, kLayoutPath, "Sell Item")->ButtonClick().Subscribe<&MarketListItemsForm::OnSellItem>(this);
    m_form->Closed().Subscribe<&MarketListItemsForm::OnFormClosed>(this);
    m_current = kFirstCategory;
    // Goes through the same checks as a tab click, so the first request is sent from here only if
    // the form already has a parent and a game is running.
    SelectCategory(kFirstCategory, false);
}

bool MarketListItemsForm::IsAttached() const
{
    return m_form->GetParentElement() != nullptr;
}

void MarketListItemsForm::SelectCategory(const std::string& category, bool force)
{
    if (!IsAttached())
        return;
    // A stored request is enough to stop a second one, whatever its state; only force asks again.
    if (m_requests.contains(category) && !force)
        return;
    // Outside a game there is nobody to ask.
    GameSession* session = GetGameSession(m_form->GetManager());
    if (session == nullptr)
        return;
    // The request is stored only after this call returns, so a category that makes it throw leaves
    // the map as it was.
    MarketQuery* request = session->RequestMarket(category);
    m_requests[category] = request;
    request->Completed().Subscribe<&MarketListItemsForm::OnListingReceived>(this);
    request->Failed().Subscribe<&MarketListItemsForm::OnListingFailed>(this);
    m_wait.Begin();
}

void MarketListItemsForm::OnTabSelected(Button* button)
{
    for (const auto& [category, tab] : m_tabs)
        if (tab == button)
        {
            // Buy and sell work on m_current, so it changes even when the category's listing is
            // already there and no request is sent.
            m_current = category;
            SelectCategory(category, false);
            return;
        }
}

// An empty result means the request is not the one now stored for any category, for instance
// because a forced request took its place.
std::string MarketListItemsForm::CategoryOf(MarketQuery* request) const
{
    for (const auto& [category, stored] : m_requests)
        if (stored == request)
            return category;
    return {};
}

// The window may have closed or the request been replaced before the answer came. Then no list is
// filled, but the wait is ended all the same.
void MarketListItemsForm::OnListingReceived(MarketQuery* request)
{
    if (IsAttached())
        if (const std::string category = CategoryOf(request); !category.empty())
            FillList(category);
    m_wait.End();
}

void MarketListItemsForm::OnListingFailed()
{
    if (IsAttached())
        m_wait.End();
}

void MarketListItemsForm::OnMarketChanged(MarketQuery* request)
{
    if (!IsAttached())
        return;
    // The dialog passes the request it was opened with. If that has been replaced since, no
    // category matches and nothing is asked.
    if (const std::string category = CategoryOf(request); !category.empty())
        SelectCategory(category, true);
}

void MarketListItemsForm::FillList(const std::string& category)
{
    ListBox* list = GetList(category);
    MarketQuery* request = GetRequest(category);
    if (list == nullptr)
        return;
    // Cleared before the request is checked, so a category without a successful answer shows an
    // empty list rather than old rows.
    list->Clear();
    if (request == nullptr || !request->HasSucceeded())
        return;
    AddListingRows(list, SortedListings(request, m_form->GetManager()->GetLocalizer()));
}

void MarketListItemsForm::SelectItem(std::uint32_t index)
{
    ListBox* list = GetList(m_current);
    if (list == nullptr)
        return;
    // The rows are sorted, so the index has to be searched for: entry 4 may well stand in row 0.
    for (std::size_t row = 0; row < list->GetItemCount(); ++row)
        if (ListingIndexOf(list, row) == index)
        {
            list->SetSelectedIndex(static_cast<std::int32_t>(row));
            return;
        }
}

void MarketListItemsForm::OnBuyItem()
{
    if (!IsAttached())
        return;
    ListBox* list = GetList(m_current);
    MarketQuery* request = GetRequest(m_current);
    if (list == nullptr || request == nullptr)
        return;
    const std::int32_t selected = list->GetSelectedIndex();
    if (selected < 0)
        return;
    // The dialog gets the entry index, not the row number, and the form's own parent, which makes
    // it a sibling of this window.
    MarketBuyItemForm::Open(m_form->GetParentElement(), m_monitor, request,
                            ListingIndexOf(list, static_cast<std::size_t>(selected)));
}

void MarketListItemsForm::OnSellItem()
{
    if (!IsAttached())
        return;
    // Selling needs no selected row, only a request for the current category to sell through.
    if (MarketQuery* request = GetRequest(m_current))
        MarketSellItemForm::Open(m_form->GetParentElement(), m_monitor, request);
}

void MarketListItemsForm::OnFormClosed()
{
    m_wait.End();
}

ListBox* MarketListItemsForm::GetList(const std::string& category) const
{
    const auto found = m_lists.find(category);
    return found != m_lists.end() ? found->second : nullptr;
}

Button* MarketListItemsForm::GetTab(const std::string& category) const
{
    const auto found = m_tabs.find(category);
    return found != m_tabs.end() ? found->second : nullptr;
}

MarketQuery* MarketListItemsForm::GetRequest(const std::string& category) const
{
    const auto found = m_requests.find(category);
    return found != m_requests.end() ? found->second : nullptr;
}

void MarketListItemsForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    for (const auto& [category, tab] : m_tabs)
        GC::AddRoot(tab);
    for (const auto& [category, list] : m_lists)
        GC::AddRoot(list);
    for (const auto& [category, request] : m_requests)
        GC::AddRoot(request);
    GC::AddRoot(m_wait.GetManager());
}

void MarketListItemsMonitor::OnMarketChanged(MarketQuery* request)
{
    if (m_controller != nullptr)
        m_controller->OnMarketChanged(request);
}

void MarketListItemsMonitor::SelectItem(std::uint32_t index)
{
    if (m_controller != nullptr && IsOpen())
        m_controller->SelectItem(index);
}

Form* MarketListItemsMonitor::CreateWindow()
{
    Form* form = nullptr;
    // The monitor is set after construction, so m_monitor is still null while the constructor
    // runs; nothing called from there uses it.
    m_controller = BuildWindow<MarketListItemsForm>(MarketListItemsForm::kLayoutPath, form);
    m_controller->SetMonitor(this);
    return form;
}

void MarketListItemsMonitor::Trace()
{
    WindowMonitor::Trace();
    GC::AddRoot(m_controller);
}

MarketListItemsMonitor* GetMarketListItemsMonitor(GuiManager* manager)
{
    return WindowMonitor::Get<MarketListItemsMonitor>(manager, MarketListItemsMonitor::kWindowName);
}

void OpenMarketListItems(GuiManager* manager)
{
    GetMarketListItemsMonitor(manager)->Open();
}

} // namespace Corvanth
