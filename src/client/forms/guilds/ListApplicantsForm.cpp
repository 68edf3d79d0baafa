/*
 * Lists a guild's applicants and passes the leader's decision to the request model. Each row
 * carries its model index, which Decide reads back for both buttons. Form and model are linked by
 * their Closed events, so closing either one closes the other.
 */
#include "ListApplicantsForm.h"

#include "GuildListRows.h"
#include "client/forms/FetchControl.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "gui/controls/ListBox.h"
#include "net/models/GuildRequestListModel.h"

namespace Corvanth
{

ListApplicantsForm* ListApplicantsForm::Open(Element* parent, GuildRequestListModel* model)
{
    if (parent == nullptr || model == nullptr)
        ThrowNullPointerException("##variable");
    return GC::New<ListApplicantsForm>(Element::FromFile(kLayoutPath, parent), model);
}

ListApplicantsForm::ListApplicantsForm(const ElementKeyMap& keys, GuildRequestListModel* model)
    : WindowController(keys), m_model(model)
{
    if (model == nullptr)
        ThrowNullPointerException("model");
    // Subscribed before the form is fetched, which is why OnModelClosed allows for a null form.
    m_model->Closed().Subscribe<&ListApplicantsForm::OnModelClosed>(this);
    m_form = FetchControl<Form>(keys, kLayoutPath, "Form");
    AnchorToForm(m_form, this);
    m_form->CloseRequested().Subscribe<&ListApplicantsForm::OnCloseRequested>(this);
    m_form->Closed().Subscribe<&ListApplicantsForm::OnFormClosed>(this);
    FetchControl<Button>(keys, kLayoutPath, "Accept")
        ->ButtonClick()
        .Subscribe<&ListApplicantsForm::OnAccept>(this);
    FetchControl<Button>(keys, kLayoutPath, "Deny")
        ->ButtonClick()
        .Subscribe<&ListApplicantsForm::OnDeny>(this);
    m_applicants = FetchControl<ListBox>(keys, kLayoutPath, "Applicants");
    // In model order: two applicants of one name are two rows.
    for (int index = 0; index < m_model->GetCount(); ++index)
        m_applicants->AddTextItem(m_model->GetName(index), ModelIndexData(index));
}

void ListApplicantsForm::OnModelClosed()
{
    if (m_form != nullptr)
        m_form->Close();
}

void ListApplicantsForm::OnCloseRequested()
{
    m_form->Close();
}

void ListApplicantsForm::OnFormClosed()
{
    // When the model closed first it is the one closing this form; the test keeps the two from
    // closing each other in a circle.
    if (!m_model->IsClosed())
        m_model->Close();
}

void ListApplicantsForm::OnAccept()
{
    Decide(true);
}

void ListApplicantsForm::OnDeny()
{
    Decide(false);
}

void ListApplicantsForm::Decide(bool accept)
{
    // Without a selection nothing is sent and the window stays open.
    const int index = SelectedModelIndex(m_applicants);
    if (index < 0)
        return;
    if (accept)
        m_model->Accept(index);
    else
        m_model->Refuse(index);
    // Comes after the answer, because closing the form also closes the model through OnFormClosed.
    m_form->Close();
}

void ListApplicantsForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    GC::AddRoot(m_applicants);
    GC::AddRoot(m_model);
}

} // namespace Corvanth
