/*
 * Fills the game window's callback table so that a session event or a key opens the matching trade
 * window. A session callback receives the toolbar, the parent element and an untyped model, which
 * it casts down to the kind its window takes. Objects that must outlast the callback are stored as
 * tag values on a form: the drop opener on the bank's form, the latest shop window on the
 * toolbar's form.
 */
#include "MarketWindowSlots.h"

#include "BankForm.h"
#include "MarketForm.h"
#include "MarketListItemsForm.h"
#include "SkillCreationForm.h"
#include "client/forms/character/CharacterWindowSlots.h"
#include "client/forms/game/GameWindowSlots.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/GC.h"
#include "core/TagValue.h"
#include "gui/controls/Form.h"
#include "game/view/controls/ItemDropEventArgs.h"
#include "game/session/models/NpcShopModel.h"
#include "gui/controls/SForm.h"
#include "net/models/BankModel.h"
#include "net/models/CreationRequest.h"

namespace Corvanth
{
namespace
{

// Hands the bank grid's drops to the toolbar's drop-quantity dialog; the bank's form keeps it,
// so it lives as long as the window.
class BankDropOpener final : public TagValue
{
public:
    BankDropOpener(LowerGameToolbar* toolbar, Element* parent) : m_toolbar(toolbar), m_parent(parent) {}

    void OnItemDropped(ItemDropEventArgs& args) { OpenDropQuantity(*m_toolbar, m_parent, args); }

    std::string_view GetTypeName() const override { return "BankDropOpener"; }
    std::size_t GetSize() const override { return sizeof(BankDropOpener); }
    void Trace() override
    {
        GC::AddRoot(m_toolbar);
        GC::AddRoot(m_parent);
    }

protected:
    ~BankDropOpener() override = default;

private:
    LowerGameToolbar* m_toolbar;
    Element* m_parent;
};

// Session events by their number in the toolbar's table.
constexpr std::size_t kBankOpened = 0;
constexpr std::size_t kBuyListOpened = 1;
constexpr std::size_t kSellListOpened = 13;
constexpr std::size_t kSkillCreationRequested = 14;

const TagKey kBankDropTag("Bank Drop Opener");
// The toolbar's form keeps the shop window it opened last, so the next list replaces it.
const TagKey kShopWindowTag("Shop Window");

// Buying and selling share one tag, so a sell list that arrives while a buy list is up closes the
// buy window before its own opens.
void OpenShop(LowerGameToolbar& toolbar, Element* parent, GCObject* model, bool buying)
{
    Control* toolbarForm = toolbar.GetForm();
    // The tag is missing until the first shop has been opened, so its presence is tested before it
    // is read.
    if (toolbarForm->GetTagValues().Has(kShopWindowTag))
        if (auto* previous = dynamic_cast<MarketForm*>(toolbarForm->GetTagValue(kShopWindowTag)))
            previous->GetForm()->Close();
    // A model of another type turns into null in the cast, and MarketForm::Open then receives that
    // null.
    MarketForm* window = MarketForm::Open(parent, dynamic_cast<NpcShopModel*>(model), buying);
    toolbarForm->SetTagValue(kShopWindowTag, window);
}

} // namespace

void FillMarketWindowSlots(GameWindowSlots& slots)
{
    slots.sessionEvents[kBankOpened] = [](LowerGameToolbar& toolbar, Element* parent, GCObject* model)
    {
        BankForm* window = BankMonitor::CreateWindow(parent, dynamic_cast<BankModel*>(model));
        auto* opener = GC::New<BankDropOpener>(&toolbar, parent);
        // The form holds the opener from here on; without the tag nothing in this callback would
        // keep it reachable once the callback returns.
        window->GetForm()->SetTagValue(kBankDropTag, opener);
        window->ItemDropped.Subscribe<&BankDropOpener::OnItemDropped>(opener);
    };
    slots.openMarketList = [](GuiManager* manager) { GetMarketListItemsMonitor(manager)->Open(); };
    slots.sessionEvents[kBuyListOpened] = [](LowerGameToolbar& toolbar, Element* parent, GCObject* model)
    { OpenShop(toolbar, parent, model, true); };
    slots.sessionEvents[kSellListOpened] = [](LowerGameToolbar& toolbar, Element* parent, GCObject* model)
    { OpenShop(toolbar, parent, model, false); };
    // OpenSkillCreation chooses the window from the request's own type. A model that is no
    // CreationRequest becomes null in the cast and opens nothing.
    slots.sessionEvents[kSkillCreationRequested] = [](LowerGameToolbar&, Element* parent, GCObject* model)
    { OpenSkillCreation(dynamic_cast<CreationRequest*>(model), parent); };
}

} // namespace Corvanth
