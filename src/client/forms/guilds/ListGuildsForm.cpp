/*
 * Shows the server's guilds and turns a selected row into a request to the list model. Open looks
 * for the player's own guild first, since that decides both the layout and which buttons the
 * constructor may fetch. Applying, viewing and founding each end by closing the form, and that
 * closes the model as well.
 */
#include "ListGuildsForm.h"

#include "FormGuildForm.h"
#include "GuildListRows.h"
#include "client/forms/FetchControl.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/controls/Button.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/SForm.h"
#include "net/models/GuildListModel.h"

namespace Corvanth
{

ListGuildsForm* ListGuildsForm::Open(GuildListModel* model, Element* parent)
{
    if (model == nullptr || parent == nullptr)
        ThrowNullPointerException("##variable");
    int ownGuild = -1;
    // Stops at the first flagged guild: flags no, no, yes give ownGuild 2, and no flag at all
    // leaves -1.
    for (int index = 0; index < model->GetCount() && ownGuild < 0; ++index)
        if (model->GetGuildFlag(index))
            ownGuild = index;
    const char* layout = ownGuild >= 0 ? kInGuildLayoutPath : kLayoutPath;
    // The constructor gets the same path that was loaded, because it fetches its controls by it.
    return GC::New<ListGuildsForm>(Element::FromFile(layout, parent), layout, model, ownGuild);
}

ListGuildsForm::ListGuildsForm(const ElementKeyMap& keys, const char* layoutPath, GuildListModel* model,
                               int ownGuild)
    : WindowController(keys), m_form(FetchControl<SForm>(keys, layoutPath, "Form")), m_model(model)
{
    if (model == nullptr)
        ThrowNullPointerException("model");
    AnchorToForm(m_form, this);
    m_model->Closed().Subscribe<&ListGuildsForm::OnModelClosed>(this);
    m_form->CloseRequested().Subscribe<&ListGuildsForm::OnCloseRequested>(this);
    m_form->Closed().Subscribe<&ListGuildsForm::OnFormClosed>(this);
    m_guilds = FetchControl<ListBox>(keys, layoutPath, "Guilds");
    Fill();
    if (ownGuild == -1)
    {
        FetchControl<Button>(keys, layoutPath, "Apply")
            ->ButtonClick()
            .Subscribe<&ListGuildsForm::OnApply>(this);
        FetchControl<Button>(keys, layoutPath, "New")->ButtonClick().Subscribe<&ListGuildsForm::OnNew>(this);
    }
    FetchControl<Button>(keys, layoutPath, "View")->ButtonClick().Subscribe<&ListGuildsForm::OnView>(this);
    m_guilds->ItemChosen().Subscribe<&ListGuildsForm::OnView>(this);
}

void ListGuildsForm::Fill()
{
    // The map sorts by name, not by model index, so each row takes its index along. Names that
    // differ only in the case of A to Z share one row, which carries the later index.
    const auto order = OrderByName<AsciiCaseInsensitiveNameOrder>(m_model->GetCount(), [this](int index)
                                                                  { return m_model->GetName(index); });
    for (const auto& [name, index] : order)
        m_guilds->AddTextItem(name, ModelIndexData(index));
}

void ListGuildsForm::OnModelClosed()
{
    m_form->Close();
}

void ListGuildsForm::OnCloseRequested()
{
    m_form->Close();
}

void ListGuildsForm::OnFormClosed()
{
    // Already closed when the model started the closing; otherwise the user closed the window and
    // the model has to follow.
    if (!m_model->IsClosed())
        m_model->Close();
}

void ListGuildsForm::OnApply()
{
    const int index = SelectedModelIndex(m_guilds);
    if (index < 0)
        return;
    m_model->Apply(index);
    m_form->Close();
}

void ListGuildsForm::OnNew()
{
    // Opened under the list's own parent, so the new window does not go away with the list.
    FormGuildForm::Open(m_form->GetParentElement(), m_model);
    m_form->Close();
}

void ListGuildsForm::OnView()
{
    const int index = SelectedModelIndex(m_guilds);
    if (index < 0)
        return;
    // The request goes out before Close, which also closes the model.
    m_model->ViewGuild(index);
    m_form->Close();
}

void ListGuildsForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    GC::AddRoot(m_guilds);
    GC::AddRoot(m_model);
}

} // namespace Corvanth
