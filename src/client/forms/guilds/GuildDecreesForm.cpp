/*
 * Creates a query on the guild model, lists the guilds it returns and sends the selected one back
 * with the kind of decree. The constructor starts a wait that ends on an answer, a failure or the
 * closing of the form. After closing, m_form is null, and the handlers use that to ignore late
 * events and clicks.
 */
#include "GuildDecreesForm.h"

#include "GuildListRows.h"
#include "client/forms/FetchControl.h"
#include "client/forms/MessageBox.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "gui/controls/ListBox.h"
#include "net/models/GuildModel.h"
#include "net/models/GuildQuery.h"

namespace Corvanth
{

GuildDecreesForm* GuildDecreesForm::Open(Element* parent, GuildModel* model)
{
    if (parent == nullptr || model == nullptr)
        ThrowNullPointerException("##variable");
    return GC::New<GuildDecreesForm>(Element::FromFile(kLayoutPath, parent), model);
}

GuildDecreesForm::GuildDecreesForm(const ElementKeyMap& keys, GuildModel* model)
    : WindowController(keys), m_model(model)
{
    if (model == nullptr)
        ThrowNullPointerException("model");
    m_form = FetchControl<Form>(keys, kLayoutPath, "Form");
    AnchorToForm(m_form, this);
    m_form->CloseRequested().Subscribe<&GuildDecreesForm::OnCloseRequested>(this);
    m_form->Closed().Subscribe<&GuildDecreesForm::OnFormClosed>(this);
    m_targets = FetchControl<ListBox>(keys, kLayoutPath, "Guilds");
    // The handlers are attached after the query exists, so an answer raised inside CreateQuery
    // itself would be missed and the wait would go on until the window closes.
    m_query = m_model->CreateQuery();
    m_query->Failed().Subscribe<&GuildDecreesForm::OnFailed>(this);
    m_query->Completed().Subscribe<&GuildDecreesForm::OnCompleted>(this);
    FetchControl<Button>(keys, kLayoutPath, "Alliance")
        ->ButtonClick()
        .Subscribe<&GuildDecreesForm::OnAlliance>(this);
    FetchControl<Button>(keys, kLayoutPath, "War")->ButtonClick().Subscribe<&GuildDecreesForm::OnWar>(this);
    m_wait = WaitState(m_form->GetManager());
    m_wait.Begin();
}

void GuildDecreesForm::OnCloseRequested()
{
    if (m_form != nullptr)
        m_form->Close();
}

void GuildDecreesForm::OnFormClosed()
{
    // Marks the window as gone for the other handlers. End also runs here after an answer has
    // already ended the wait, so it must accept a second call.
    m_form = nullptr;
    // Mended: a window closed while it waits does not leave the GUI busy.
    m_wait.End();
}

void GuildDecreesForm::OnCompleted()
{
    if (m_form == nullptr)
        return;
    m_wait.End();
    const auto order =
        OrderByName<NameOrder>(m_query->GetCount(), [this](int index) { return m_query->GetName(index); });
    for (const auto& [name, index] : order)
        m_targets->AddTextItem(name, ModelIndexData(index));
}

void GuildDecreesForm::OnFailed(TextEventArgs& args)
{
    if (m_form == nullptr)
        return;
    // The message needs the form, so it is shown before Close leads to OnFormClosed, which clears
    // m_form.
    MessageBox::ShowLocalizedForForm(m_form, args.GetText(), 0);
    m_wait.End();
    m_form->Close();
}

void GuildDecreesForm::OnAlliance()
{
    Declare(kAlliance);
}

void GuildDecreesForm::OnWar()
{
    Declare(kWar);
}

void GuildDecreesForm::Declare(int kind)
{
    if (m_form == nullptr)
        return;
    // The row's data is the guild's index in the query, not its sorted position; a negative one
    // means nothing is selected and keeps the window open.
    const int index = SelectedModelIndex(m_targets);
    if (index < 0)
        return;
    m_query->Choose(index, kind);
    m_form->Close();
}

void GuildDecreesForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_query);
    GC::AddRoot(m_form);
    GC::AddRoot(m_model);
    GC::AddRoot(m_targets);
    // The wait state is held by value, so the manager inside it is rooted from here.
    GC::AddRoot(m_wait.GetManager());
}

} // namespace Corvanth
