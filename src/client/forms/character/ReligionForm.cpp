/*
 * Shows the selected creature's religious standing and sends blessing, smiting and donation
 * requests for it. The form's update drives Refresh, which reads the creature's properties anew
 * each time, so nothing is cached between frames. The button handlers share RequestsFor, which
 * finds the creature and creates the request object at the moment of the click. ReligionMonitor
 * builds the window and keeps its controller until the window closes.
 */
#include "ReligionForm.h"

#include "client/forms/SelectedCreature.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/view/controls/OwnPlayerText.h"
#include "client/forms/FetchControl.h"
#include "client/forms/MessageBox.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/model/creatures/Creature.h"
#include "game/session/requests/ReligionRequests.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "gui/controls/Label.h"
#include "gui/controls/TextBox.h"
#include "net/session/GameSession.h"

namespace Corvanth
{

ReligionForm::ReligionForm(const ElementKeyMap& keys, Form*& form)
    : WindowController(keys), m_form(FetchControl<Form>(keys, kLayoutPath, "Form")),
      m_points(FetchControl<Label>(keys, kLayoutPath, "Points")),
      m_rank(FetchControl<Label>(keys, kLayoutPath, "Rank")),
      m_nextRank(FetchControl<Label>(keys, kLayoutPath, "Next Rank")),
      m_faithLeft(FetchControl<Label>(keys, kLayoutPath, "Faith Left"))
{
    Button* bless = FetchControl<Button>(keys, kLayoutPath, "Bless Me");
    Button* smite = FetchControl<Button>(keys, kLayoutPath, "Smite");
    Button* donate = FetchControl<Button>(keys, kLayoutPath, "Monies for thy Treasury");
    m_donation = FetchControl<TextBox>(keys, kLayoutPath, "Monies for thy Treasury Value");
    m_smiteTarget = FetchControl<TextBox>(keys, kLayoutPath, "Smite Target");
    form = m_form;
    AnchorToForm(m_form, this);
    m_form->Updated().Subscribe<&ReligionForm::OnUpdate>(this);
    bless->ButtonClick().Subscribe<&ReligionForm::OnBless>(this);
    smite->ButtonClick().Subscribe<&ReligionForm::OnSmite>(this);
    donate->ButtonClick().Subscribe<&ReligionForm::OnDonate>(this);
}

void ReligionForm::OnUpdate()
{
    Refresh();
}

// The creature is looked up on each call, so a change of selection shows with the next update
// without any subscription to the creature.
void ReligionForm::Refresh()
{
    Model::Creature* creature = FindSelectedCreature(GetClientGameSession(m_form->GetManager()));
    if (creature == nullptr)
    {
        // Emptied so that the values of a creature no longer selected do not stay on screen.
        for (Label* label : {m_points, m_rank, m_nextRank, m_faithLeft})
            label->SetText({});
        return;
    }
    GuiManager* manager = m_form->GetManager();
    m_points->SetText(IntToWString(creature->GetIntProperty("Religious Points")));
    // The session names the ranks by language key.
    m_rank->SetText(manager->Localize(ToUtf8(creature->GetStringProperty("Religious Rank"))));
    m_nextRank->SetText(manager->Localize(ToUtf8(creature->GetStringProperty("Religious Next Rank"))));
    m_faithLeft->SetText(IntToWString(creature->GetIntProperty("Religious Faith Left")));
}

// Builds the number digit by digit: "250" goes through 2 and 25 to 250. A sign, a decimal point or
// a space between digits gives no value, as does "0", which falls below the minimum.
std::optional<std::int64_t> ReligionForm::ParseDonation(std::u16string_view text)
{
    const std::u16string trimmed = Trim(text);
    // Longer texts are past the maximum whatever their digits, and could overflow the sum.
    if (trimmed.empty() || trimmed.size() > 8)
        return std::nullopt;
    std::int64_t amount = 0;
    for (const char16_t c : trimmed)
    {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        amount = amount * 10 + (c - u'0');
    }
    // The length check alone does not keep the range: "99999999" has eight digits and reaches this
    // line, where it is refused as above the maximum.
    if (amount < 1 || amount > ReligionRequests::kMaximumDonation)
        return std::nullopt;
    return amount;
}

// Sets creature for the caller along with the result. With no creature it returns null before any
// request object is created; a request object of an unexpected type throws instead of passing for
// "no creature".
ReligionRequests* ReligionForm::RequestsFor(Model::Creature*& creature)
{
    GameSession* session = GetCurrentGameSession(m_form->GetManager());
    creature = FindSelectedCreature(session);
    if (creature == nullptr)
        return nullptr;
    auto* requests = dynamic_cast<ReligionRequests*>(session->CreateReligionRequests());
    if (requests == nullptr)
        ThrowNullPointerException("##variable");
    return requests;
}

void ReligionForm::OnBless()
{
    Model::Creature* creature = nullptr;
    // Without a selected creature the click does nothing.
    if (ReligionRequests* requests = RequestsFor(creature))
        requests->Bless(creature);
}

void ReligionForm::OnSmite()
{
    const std::u16string target = m_smiteTarget->GetText();
    Model::Creature* creature = nullptr;
    // An empty box skips RequestsFor altogether, so the click just puts the focus back into the
    // box.
    ReligionRequests* requests = target.empty() ? nullptr : RequestsFor(creature);
    if (requests != nullptr)
    {
        // Mended: a name the server would never hear of stays for the player to correct.
        if (!requests->Smite(creature, target))
        {
            Tell("@lang:Religion.NotOnline");
            return;
        }
        // Cleared after the request was accepted; the refusal above returns early and keeps the
        // typed name.
        m_smiteTarget->SetText({});
    }
    // Also reached with an empty box or without a creature. In the latter case the typed name
    // stays.
    Focus(m_smiteTarget);
}

void ReligionForm::OnDonate()
{
    const std::u16string text = m_donation->GetText();
    Model::Creature* creature = nullptr;
    ReligionRequests* requests = text.empty() ? nullptr : RequestsFor(creature);
    if (requests != nullptr)
    {
        // Parsed once a creature is found, so a bad amount is not reported when there is nobody to
        // donate for.
        const std::optional<std::int64_t> amount = ParseDonation(text);
        if (!amount)
        {
            Tell("@lang:Religion.InvalidAmount");
            return;
        }
        requests->Donate(creature, *amount);
        m_donation->SetText({});
    }
    Focus(m_donation);
}

void ReligionForm::Focus(TextBox* box)
{
    // Focus is given through the parent, so a box that has none is left alone.
    if (Element* parent = box->GetParentElement())
        Element::FocusChild(parent, box);
}

void ReligionForm::Tell(std::string_view text)
{
    MessageBox::ShowLocalizedForForm(m_form, text, 0);
}

void ReligionForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    for (Label* label : {m_points, m_rank, m_nextRank, m_faithLeft})
        GC::AddRoot(label);
    GC::AddRoot(m_donation);
    GC::AddRoot(m_smiteTarget);
}

Form* ReligionMonitor::CreateWindow()
{
    Form* form = nullptr;
    // The constructor of ReligionForm fills form through its reference parameter, and that is the
    // window returned here.
    m_controller = BuildWindow<ReligionForm>(ReligionForm::kLayoutPath, form);
    return form;
}

void ReligionMonitor::OnClosed()
{
    // Dropped so that GetController answers null after closing and this monitor no longer keeps
    // the old controller alive.
    m_controller = nullptr;
}

void ReligionMonitor::Trace()
{
    WindowMonitor::Trace();
    GC::AddRoot(m_controller);
}

ReligionMonitor* GetReligionMonitor(GuiManager* manager)
{
    return WindowMonitor::Get<ReligionMonitor>(manager, ReligionMonitor::kWindowName);
}

} // namespace Corvanth
