/*
 * Shows a trade model in a window and turns the player's input into calls on that model. A changed
 * offer slot is passed to the model, and ShowOffer then sets the slots to what the model holds.
 * Model events lead to UpdateView, which syncs the partner's slots and redraws portrait, texts and
 * button only when the visible state differs. The end can come from the model or from the window;
 * either way Detach drops the model and offer slot subscriptions once.
 */
#include "TradingForm.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/model/items/ItemData.h"
#include "game/view/controls/ItemQuickAccessItem.h"
#include "game/view/controls/ObjectQuickAccessItem.h"
#include "game/view/controls/PortraitView.h"
#include "gui/GuiManager.h"
#include "gui/controls/Label.h"
#include "gui/controls/PortraitViewContainer.h"
#include "gui/controls/QuickAccessTarget.h"
#include "gui/controls/QuickAccessZone.h"
#include "gui/controls/SButton.h"
#include "gui/controls/SForm.h"
#include "net/models/TradeModel.h"
#include "world/sprites/Object.h"

#include <string>

namespace Corvanth
{
namespace
{

// The item data a slot shows, none when it is empty or shows something else.
Model::ItemData* ShownItem(const QuickAccessZone* slot)
{
    // A dynamic_cast of null yields null, so an empty slot needs no test of its own.
    const auto* item = dynamic_cast<const ItemQuickAccessItem*>(slot->GetItem());
    return item != nullptr ? item->GetItem() : nullptr;
}

} // namespace

TradingForm* TradingForm::Open(Element* parent, TradeModel* model)
{
    if (parent == nullptr || model == nullptr)
        ThrowNullPointerException("##variable");
    const ElementKeyMap keys = Element::FromFile(kLayoutPath, parent);
    return GC::New<TradingForm>(keys, model);
}

// The listener base and m_form fetch the same "Form" element, once as Form and once as SForm, so
// the layout's element has to be both.
TradingForm::TradingForm(const ElementKeyMap& keys, TradeModel* model)
    : WindowCloseListener(FetchControl<Form>(keys, kLayoutPath, "Form")), WindowController(keys), m_model(model),
      m_form(FetchControl<SForm>(keys, kLayoutPath, "Form"))
{
    if (model == nullptr)
        ThrowNullPointerException("model");
    AnchorToForm(m_form, this);
    m_form->CloseRequested().Subscribe<&TradingForm::OnCloseRequested>(this);

    auto* portrait = FetchControl<Control>(keys, kLayoutPath, "Portrait");
    m_portrait = GC::New<PortraitView>(portrait->GetManager());
    m_portrait->BuildLayout(GC::New<PortraitViewContainer>(portrait));

    // Layout names count from 1 and the arrays from 0, so m_messages[0] is "Trade Message 1"; the
    // slot names below work the same way.
    for (std::size_t line = 0; line < m_messages.size(); ++line)
        m_messages[line] = FetchControl<Label>(keys, kLayoutPath, "Trade Message " + std::to_string(line + 1));

    for (std::size_t slot = 0; slot < kSlotCount; ++slot)
        m_offerSlots[slot] = FetchControl<QuickAccessTarget>(keys, kLayoutPath, "Local Slot " + std::to_string(slot + 1));

    m_model->Closed().Subscribe<&TradingForm::OnModelClosed>(this);
    m_model->Updated().Subscribe<&TradingForm::OnModelChanged>(this);
    m_model->ItemsChanged().Subscribe<&TradingForm::OnModelChanged>(this);
    for (QuickAccessTarget* slot : m_offerSlots)
    {
        slot->ItemDropping.Subscribe<&TradingForm::OnItemDropping>(this);
        slot->ItemActivating.Subscribe<&TradingForm::OnItemActivating>(this);
        slot->ItemChanged.Subscribe<&TradingForm::OnOfferSlotChanged>(this);
    }
    // From here on Detach has something to undo; before this it returns at once.
    m_attached = true;

    // Display only: nothing is dropped on the partner's slots and nothing of theirs is heard.
    for (std::size_t slot = 0; slot < kSlotCount; ++slot)
        m_partnerSlots[slot] = FetchControl<QuickAccessZone>(keys, kLayoutPath, "Remote Slot " + std::to_string(slot + 1));

    m_agree = FetchControl<SButton>(keys, kLayoutPath, "Agree");
    m_agree->ButtonClick().Subscribe<&TradingForm::OnAgreeClick>(this);

    // The model may already hold items and a state for which no event will come any more, so both
    // are drawn once by hand.
    ShowOffer();
    UpdateView();
}

void TradingForm::OnCloseRequested(EventArgs&)
{
    // The form is not closed here; OnModelClosed does that once the model reports the end.
    m_model->Cancel();
}

void TradingForm::OnAgreeClick(EventArgs&)
{
    // The argument true asks for the own side. A press sends the opposite of the present
    // agreement, and the button's look follows only when UpdateView sees the model's new state.
    m_model->Accept(!m_model->IsAccepted(true));
}

void TradingForm::OnModelChanged(EventArgs&)
{
    UpdateView();
}

void TradingForm::OnModelClosed(EventArgs&)
{
    // Detaching comes first, so closing the form cannot bring slot or model events back into this
    // object.
    Detach();
    if (!m_closing && IsOpen())
        m_form->Close();
}

void TradingForm::OnWindowClosed()
{
    // This must be set before the model is closed: if that raises Closed, OnModelClosed runs
    // inside this call and must leave the form alone.
    m_closing = true;
    if (!m_model->IsClosed())
    {
        // Only the model hears of it: the server ends a trade whose window is gone on its own.
        m_model->Close();
    }
    // Does nothing when OnModelClosed has already detached.
    Detach();
}

void TradingForm::OnItemDropping(ItemDroppingEventArgs& args)
{
    if (args.GetItem() == nullptr)
        return;
    Object* object = AsObject(args.GetItem());
    // Marking the event handled turns the drop down, both for things that are no object and for
    // objects the model will not trade.
    if (object == nullptr || !m_model->CanTrade(object))
        args.MarkHandled();
}

void TradingForm::OnItemActivating(QuickAccessTarget* sender, HandledEventArgs& args)
{
    // The item's own action does not run in an offer slot: a press takes it out of the offer.
    args.MarkHandled();
    // The model hears of the emptied slot through OnOfferSlotChanged, so it is not told here.
    if (sender != nullptr && sender->GetItem() != nullptr)
        sender->SetItem(nullptr);
}

void TradingForm::OnOfferSlotChanged(QuickAccessZone* sender, EventArgs&)
{
    for (std::size_t slot = 0; slot < kSlotCount; ++slot)
    {
        // The event names only the slot, so its index is found by comparing pointers.
        if (m_offerSlots[slot] != sender)
            continue;
        Object* object = sender->GetItem() != nullptr ? AsObject(sender->GetItem()) : nullptr;
        m_model->SetOwnItem(static_cast<int>(slot), object);
        // If the model kept something other than what was dropped, this puts the slot back to the
        // model's item.
        ShowOffer();
        return;
    }
}

void TradingForm::ShowOffer()
{
    GuiManager* manager = m_form->GetManager();
    for (std::size_t slot = 0; slot < kSlotCount; ++slot)
    {
        auto* offered = dynamic_cast<Model::ItemData*>(m_model->GetOwnItem(static_cast<int>(slot)));
        // Skipping slots that already match also ends the round trip: SetItem can lead back here
        // through OnOfferSlotChanged, and stops doing so once slot and model agree.
        if (ShownItem(m_offerSlots[slot]) == offered)
            continue;
        m_offerSlots[slot]->SetItem(offered != nullptr ? GC::New<ItemQuickAccessItem>(manager, offered) : nullptr);
    }
}

void TradingForm::UpdateView()
{
    GuiManager* manager = m_form->GetManager();
    // The partner's items are not part of ShownState, so they have to be synced before the early
    // return below, or a change of items alone would be missed.
    for (std::size_t slot = 0; slot < kSlotCount; ++slot)
    {
        auto* item = dynamic_cast<Model::ItemData*>(m_model->GetPartnerItem(static_cast<int>(slot)));
        if (ShownItem(m_partnerSlots[slot]) != item)
            m_partnerSlots[slot]->SetItem(item != nullptr ? GC::New<ItemQuickAccessItem>(manager, item) : nullptr, true);
    }

    auto* partner = dynamic_cast<Model::Creature*>(m_model->GetPartner());
    // The male wording also serves when there is no partner creature or its "Sex" is anything but
    // "Female".
    bool female = false;
    if (partner != nullptr)
    {
        m_partnerName = partner->GetDisplayName();
        female = partner->GetStorageObject()->GetString("Sex") == "Female";
    }
    else
        m_partnerName = u"Unknown";
    const bool ownAgreed = m_model->IsAccepted(true);
    // The values are matched to the fields of ShownState by position. The four flags share one
    // type, so swapping two of them would still compile.
    const ShownState shown{partner,   m_partnerName, manager->GetLanguage(),    m_model->GetStatus(),
                           female,    ownAgreed,     m_model->IsAccepted(false)};
    if (m_shownValid && shown == m_shown)
        return;
    // Each state brings its own partner creature; the same one has the same looks.
    if (!m_shownValid || shown.partner != m_shown.partner)
        m_portrait->Update(partner);
    // This and the language test compare with the previous state, so both must come before m_shown
    // is overwritten.
    const bool agreementChanged = !m_shownValid || ownAgreed != m_shown.ownAgreed;
    if (!m_shownValid || shown.language != m_shown.language)
        m_localized.clear();
    m_shown = shown;
    m_shownValid = true;

    // Only the first and fourth lines take the partner's name; the second and third pick their
    // wording by the partner's sex.
    m_messages[0]->SetText(Localized(m_model->GetStatus() ? "@lang:Trading.TradeWithYou.Initiated"
                                                          : "@lang:Trading.TradeWithYou",
                                     &m_partnerName));
    m_messages[1]->SetText(Localized(female ? "@lang:Trading.Offering.Female" : "@lang:Trading.Offering.Male", nullptr));
    m_messages[2]->SetText(
        Localized(female ? "@lang:Trading.InExchangeFor.Female" : "@lang:Trading.InExchangeFor.Male", nullptr));
    m_messages[3]->SetText(Localized(
        m_model->IsAccepted(false) ? "@lang:Trading.Other.Agreed" : "@lang:Trading.Other.Disagreed", &m_partnerName));
    m_messages[4]->SetText(Localized(ownAgreed ? "@lang:Trading.You.Agreed" : "@lang:Trading.You.Disagreed", nullptr));
    if (agreementChanged)
    {
        // The button offers the step a press would take: once the own side has agreed, it shows
        // thumbs-down and "Disagree".
        m_agree->SetIcon(ownAgreed ? "icons:thumbs-down@4x.png" : "icons:thumbs-up@4x.png");
        m_agree->SetText(Localized(ownAgreed ? "@lang:Trading.Disagree" : "@lang:Trading.Agree", nullptr));
    }
}

std::u16string TradingForm::Localized(std::string_view key, const std::u16string* name)
{
    // The map compares keys without building a string, so only a first lookup allocates one.
    auto found = m_localized.find(key);
    if (found == m_localized.end())
        found = m_localized.emplace(std::string(key), m_form->GetManager()->Localize(key)).first;
    // The name is put into a copy. The cached text must keep its placeholder, or a later change of
    // the name would find nothing to replace.
    std::u16string text = found->second;
    if (name != nullptr)
        ReplacePlaceholder(text, u"Name", *name);
    return text;
}

void TradingForm::Detach()
{
    if (!m_attached)
        return;
    // Cleared before unsubscribing, so a nested or second call returns at once. Each subscription
    // the constructor makes on the model or the offer slots needs its counterpart below.
    m_attached = false;
    for (QuickAccessTarget* slot : m_offerSlots)
    {
        slot->ItemDropping.Unsubscribe<&TradingForm::OnItemDropping>(this);
        slot->ItemActivating.Unsubscribe<&TradingForm::OnItemActivating>(this);
        slot->ItemChanged.Unsubscribe<&TradingForm::OnOfferSlotChanged>(this);
    }
    m_model->Closed().Unsubscribe<&TradingForm::OnModelClosed>(this);
    m_model->Updated().Unsubscribe<&TradingForm::OnModelChanged>(this);
    m_model->ItemsChanged().Unsubscribe<&TradingForm::OnModelChanged>(this);
}

void TradingForm::Trace()
{
    WindowCloseListener::Trace();
    WindowController::Trace();
    GC::AddRoot(m_model);
    GC::AddRoot(m_form);
    GC::AddRoot(m_portrait);
    for (Label* label : m_messages)
        GC::AddRoot(label);
    GC::AddRoot(m_agree);
    // Keeping the remembered partner alive means its address cannot be reused by a new creature,
    // which UpdateView would take for the same one and leave the old portrait.
    GC::AddRoot(m_shown.partner);
    for (QuickAccessTarget* slot : m_offerSlots)
        GC::AddRoot(slot);
    for (QuickAccessZone* slot : m_partnerSlots)
        GC::AddRoot(slot);
}

} // namespace Corvanth
