/*
 * Fills a list with the model's hall offers and passes the chosen one back to the model. The
 * button and the list's own choice event share one handler, so both take the same path. Form and
 * model each watch the other's closing, which lets either side start it.
 */
#include "BuyGuildHallForm.h"

#include "GuildListRows.h"
#include "client/forms/FetchControl.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "gui/controls/ListBox.h"
#include "net/models/GuildOfferListModel.h"

namespace Corvanth
{
namespace
{

constexpr float kNameShare = 0.75f;
constexpr float kPriceShare = 0.25f;
constexpr std::int32_t kRightAligned = 2;

} // namespace

BuyGuildHallForm* BuyGuildHallForm::Open(Element* parent, GuildOfferListModel* model)
{
    if (parent == nullptr || model == nullptr)
        ThrowNullPointerException("##variable");
    return GC::New<BuyGuildHallForm>(Element::FromFile(kLayoutPath, parent), model);
}

BuyGuildHallForm::BuyGuildHallForm(const ElementKeyMap& keys, GuildOfferListModel* model)
    : WindowController(keys), m_model(model)
{
    if (model == nullptr)
        ThrowNullPointerException("model");
    m_model->Closed().Subscribe<&BuyGuildHallForm::OnModelClosed>(this);
    m_form = FetchControl<Form>(keys, kLayoutPath, "Form");
    AnchorToForm(m_form, this);
    m_form->CloseRequested().Subscribe<&BuyGuildHallForm::OnCloseRequested>(this);
    m_form->Closed().Subscribe<&BuyGuildHallForm::OnFormClosed>(this);
    FetchControl<Button>(keys, kLayoutPath, "Purchase")
        ->ButtonClick()
        .Subscribe<&BuyGuildHallForm::OnPurchase>(this);
    m_halls = FetchControl<ListBox>(keys, kLayoutPath, "Guild Halls");
    m_halls->ItemChosen().Subscribe<&BuyGuildHallForm::OnPurchase>(this);

    // Sorting separates a row's position from its model index, so each row carries the index as
    // data. If offer 3 sorts first, row 0 holds 3 and Take receives 3.
    const auto order =
        OrderByName<NameOrder>(m_model->GetCount(), [this](int index) { return m_model->GetName(index); });
    for (const auto& [name, index] : order)
        m_halls->AddRow(
            {ListColumn(name, kNameShare, 0),
             ListColumn(FormatGroupedInteger(m_model->GetAmount(index)), kPriceShare, kRightAligned)},
            ModelIndexData(index));
}

void BuyGuildHallForm::OnModelClosed()
{
    if (m_form != nullptr)
        m_form->Close();
}

void BuyGuildHallForm::OnCloseRequested()
{
    m_form->Close();
}

void BuyGuildHallForm::OnFormClosed()
{
    // When the model closed first, the form's closing ends up here as well, and the check keeps
    // the model from being closed a second time.
    if (!m_model->IsClosed())
        m_model->Close();
}

void BuyGuildHallForm::OnPurchase()
{
    const int index = SelectedModelIndex(m_halls);
    if (index < 0)
        return;
    // Take has to come before Close, because closing the form closes the model. With no hall
    // selected the index is negative and the window stays open.
    m_model->Take(index);
    m_form->Close();
}

void BuyGuildHallForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    GC::AddRoot(m_halls);
    GC::AddRoot(m_model);
}

} // namespace Corvanth
