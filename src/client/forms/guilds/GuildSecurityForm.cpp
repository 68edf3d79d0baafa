/*
 * Shows one member's rank and sends the leader's choice to the guild model. The constructor fills
 * the list and ties both the button and a chosen row to Apply, which reads the controls, calls the
 * model and closes the form. Closing clears m_form, and the handlers test that field before they
 * act.
 */
#include "GuildSecurityForm.h"

#include "client/forms/FetchControl.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/CheckBox.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/SForm.h"
#include "net/models/GuildModel.h"

namespace Corvanth
{

GuildSecurityForm* GuildSecurityForm::Open(Element* parent, GuildModel* model, int member)
{
    // Checked before the layout is loaded, so that a null model does not leave a window without a
    // controller under the parent.
    if (parent == nullptr || model == nullptr)
        ThrowNullPointerException("##variable");
    return GC::New<GuildSecurityForm>(Element::FromFile(kLayoutPath, parent), model, member);
}

GuildSecurityForm::GuildSecurityForm(const ElementKeyMap& keys, GuildModel* model, int member)
    : WindowController(keys), m_model(model), m_member(member)
{
    if (model == nullptr)
        ThrowNullPointerException("model");
    m_form = FetchControl<SForm>(keys, kLayoutPath, "Form");
    AnchorToForm(m_form, this);
    m_form->CloseRequested().Subscribe<&GuildSecurityForm::OnCloseRequested>(this);
    m_form->Closed().Subscribe<&GuildSecurityForm::OnFormClosed>(this);
    m_form->SetText(m_model->GetMemberName(m_member));

    m_ranks = FetchControl<ListBox>(keys, kLayoutPath, "Ranks");
    GuiManager* manager = m_form->GetManager();
    // Rows are added in rank order without item data, so a row's number is the rank class itself;
    // Apply and the selection below rely on that.
    for (int rankClass = 0; rankClass < m_model->GetRankCount(); ++rankClass)
        m_ranks->AddTextItem(manager->Localize(m_model->GetRankName(rankClass)));
    m_ranks->ItemChosen().Subscribe<&GuildSecurityForm::Apply>(this);
    m_ranks->SetSelectedIndex(m_model->GetMemberRankIndex(m_member));

    FetchControl<Button>(keys, kLayoutPath, "Accept")
        ->ButtonClick()
        .Subscribe<&GuildSecurityForm::Apply>(this);
    m_founder = FetchControl<CheckBox>(keys, kLayoutPath, "Founder");
    m_lord = FetchControl<CheckBox>(keys, kLayoutPath, "Lord");
}

void GuildSecurityForm::OnCloseRequested()
{
    if (m_form != nullptr)
        m_form->Close();
}

void GuildSecurityForm::OnFormClosed()
{
    m_form = nullptr;
}

void GuildSecurityForm::Apply()
{
    // Null once Closed has run, so a second choice sends nothing.
    if (m_form == nullptr)
        return;
    const std::int32_t rankClass = m_ranks->GetSelectedIndex();
    // No row is selected, so there is no rank to send and the window stays open.
    if (rankClass < 0)
        return;
    m_model->SetMemberRank(m_member, rankClass, m_founder->GetChecked(), m_lord->GetChecked());
    m_form->Close();
}

void GuildSecurityForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    GC::AddRoot(m_model);
    GC::AddRoot(m_ranks);
    GC::AddRoot(m_founder);
    GC::AddRoot(m_lord);
}

} // namespace Corvanth
