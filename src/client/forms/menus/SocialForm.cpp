/*
 * Shows the game world's time and date and leads to guilds, mail, market, party and the online
 * list. The clock and most actions go through the game session, which GetSession demands on each
 * use instead of keeping a pointer. The player's party state comes from the lower toolbar's
 * creature, and the market and party join windows are reached through slots that may be unset.
 * Each button handler closes the window after its action.
 */
#include "SocialForm.h"

#include "client/forms/FetchControl.h"
#include "client/forms/game/GameWindowSlots.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/model/creatures/Creature.h"
#include "game/view/controls/OwnPlayerText.h"
#include "gui/GuiManager.h"
#include "gui/controls/Form.h"
#include "gui/controls/Label.h"
#include "gui/controls/SButton.h"
#include "net/session/GameSession.h"
#include "world/map/Calendar.h"

namespace Corvanth
{

SocialForm::SocialForm(const ElementKeyMap& keys, Form*& form)
    : WindowController(keys),
      m_form(FetchControl<Form>(keys, kLayoutPath, "Form")),
      m_time(FetchControl<Label>(keys, kLayoutPath, "TimeHM")),
      m_monthAndDay(FetchControl<Label>(keys, kLayoutPath, "DateMD")),
      m_year(FetchControl<Label>(keys, kLayoutPath, "DateY"))
{
    form = m_form;
    AnchorToForm(m_form, this);
    // Filled once here, then again on each Updated event. This call already needs a game session,
    // so the window cannot be built without one.
    UpdateClock();
    m_form->Updated().Subscribe<&SocialForm::UpdateClock>(this);

    auto* party = FetchControl<SButton>(keys, kLayoutPath, "Party");
    GetSession();
    // The caption is chosen once, while the window is built. Without a toolbar or a player
    // creature the button keeps the text from its layout.
    if (LowerGameToolbar* toolbar = LowerGameToolbar::Find(m_form->GetManager()))
        if (Model::Creature* creature = toolbar->GetPlayerCreature())
            m_form->GetManager()->BindText(creature->IsInParty() ? "@lang:Party" : "@lang:JoinParty", party);

    FetchControl<SButton>(keys, kLayoutPath, "Guilds")->ButtonClick().Subscribe<&SocialForm::OnGuilds>(this);
    FetchControl<SButton>(keys, kLayoutPath, "Mail")->ButtonClick().Subscribe<&SocialForm::OnMail>(this);
    FetchControl<SButton>(keys, kLayoutPath, "Market")->ButtonClick().Subscribe<&SocialForm::OnMarket>(this);
    party->ButtonClick().Subscribe<&SocialForm::OnParty>(this);
    FetchControl<SButton>(keys, kLayoutPath, "Who's Online")->ButtonClick().Subscribe<&SocialForm::OnWhosOnline>(this);
}

// Never returns null: a missing session raises the exception, so callers use the result without a
// test.
GameSession* SocialForm::GetSession() const
{
    GameSession* session = GetGameSession(m_form->GetManager());
    if (session == nullptr)
        ThrowNullPointerException("##variable");
    return session;
}

// A missing toolbar or creature counts as not being in a party.
bool SocialForm::IsPlayerInParty() const
{
    LowerGameToolbar* toolbar = LowerGameToolbar::Find(m_form->GetManager());
    Model::Creature* creature = toolbar != nullptr ? toolbar->GetPlayerCreature() : nullptr;
    return creature != nullptr && creature->IsInParty();
}

void SocialForm::UpdateClock()
{
    GameSession* session = GetSession();
    // Both date labels are formatted from this one value, so they cannot show different days
    // within an update.
    const GameDate date(static_cast<std::uint32_t>(session->GetCalendarDay()));
    m_time->SetText(FromUtf8(Calendar::FormatTime(static_cast<std::uint32_t>(session->GetTimeOfDay()))));
    m_monthAndDay->SetText(FromUtf8(Calendar::FormatRomanDate(date)));
    m_year->SetText(FromUtf8(Calendar::FormatYear(date)));
}

void SocialForm::OnGuilds()
{
    // The request is sent and the window closes without waiting for an answer.
    GetSession()->RequestGuildList();
    m_form->Close();
}

void SocialForm::OnMail()
{
    GetSession()->OpenMailbox();
    m_form->Close();
}

void SocialForm::OnMarket()
{
    // An unset slot opens nothing, but the window still closes.
    if (const auto& open = GameWindowSlots::Process().openMarketList)
        open(m_form->GetManager());
    m_form->Close();
}

void SocialForm::OnParty()
{
    GameSession* session = GetSession();
    LowerGameToolbar* toolbar = LowerGameToolbar::Find(m_form->GetManager());
    // The party state is read again at the click, so it may differ from the caption. A member gets
    // the toolbar's party window; anyone else gets the join slot, if set, with the form's parent
    // as its container.
    if (toolbar != nullptr && IsPlayerInParty())
        toolbar->OpenPartyWindow();
    else if (const auto& open = GameWindowSlots::Process().openPartyOrJoin)
        open(m_form->GetParentElement(), session);
    m_form->Close();
}

void SocialForm::OnWhosOnline()
{
    GetSession()->RequestWhoList();
    m_form->Close();
}

void SocialForm::Trace()
{
    WindowController::Trace();
    // The session is not listed because the form holds no pointer to it.
    GC::AddRoot(m_form);
    GC::AddRoot(m_time);
    GC::AddRoot(m_monthAndDay);
    GC::AddRoot(m_year);
}

Form* SocialMonitor::CreateWindow()
{
    Form* form = nullptr;
    // The form comes back through the variable, and the controller is not kept by the monitor.
    BuildWindow<SocialForm>(SocialForm::kLayoutPath, form);
    return form;
}

SocialMonitor* GetSocialMonitor(GuiManager* manager)
{
    return WindowMonitor::Get<SocialMonitor>(manager, SocialMonitor::kWindowName);
}

} // namespace Corvanth
