/*
 * Connects the bank window's controls to a BankModel. The buttons read the amount through
 * TakeAmount and pass it to the model; the balance label is not adjusted by them but rewritten
 * from the model when it raises Changed. Items dropped on the grid are passed up through the
 * window's own ItemDropped event. Window and model close each other, and OnFormClosed unsubscribes
 * before closing the model so that the close does not return to OnModelClosed.
 */
#include "BankForm.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/view/controls/ItemAreaKinds.h"
#include "game/view/controls/ItemDropEventArgs.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "gui/controls/Label.h"
#include "gui/controls/ScrollableArea.h"
#include "gui/controls/ScrollableControl.h"
#include "gui/controls/TextBox.h"
#include "gui/controls/VScrollBar.h"
#include "net/models/BankModel.h"
#include "world/spaces/SpriteSpace.h"

namespace Corvanth
{

void BankWindowBase::Trace()
{
    WindowController::Trace();
    GC::TraceMember(ItemDropped);
}

BankForm::BankForm(const ElementKeyMap& keys, BankModel* model)
    : BankWindowBase(keys), m_model(model), m_amount(FetchControl<TextBox>(keys, kLayoutPath, "Amount")),
      m_balance(FetchControl<Label>(keys, kLayoutPath, "Balance")),
      m_form(FetchControl<Form>(keys, kLayoutPath, "Form"))
{
    if (model == nullptr)
        ThrowNullPointerException("model");
    AnchorToForm(m_form, this);
    FetchControl<Button>(keys, kLayoutPath, "Deposit")->ButtonClick().Subscribe<&BankForm::OnDeposit>(this);
    FetchControl<Button>(keys, kLayoutPath, "Withdraw")->ButtonClick().Subscribe<&BankForm::OnWithdraw>(this);
    m_model->Changed().Subscribe<&BankForm::OnModelChanged>(this);
    m_model->Closed().Subscribe<&BankForm::OnModelClosed>(this);
    m_form->Closed().Subscribe<&BankForm::OnFormClosed>(this);

    auto* holder = FetchControl<Control>(keys, kLayoutPath, "Items");
    // The layout supplies only a holder; the scrolling control and the item area are created
    // inside it, which is why "Items" must be a container.
    auto* container = dynamic_cast<ContainerControl*>(holder);
    if (container == nullptr)
        ThrowMissingControl(kLayoutPath, "ContainerControl", "Items");
    // A vertical bar also switches the wheel on: each turn moves the bar by its large change.
    m_items = GC::New<ScrollableControl>(container, false, true);
    // Runs before GetVBar and GetArea, whose results are used below without a null check.
    m_items->CreateParts();
    m_items->SetHStretch(true);
    m_items->SetVStretch(true);
    VScrollBar* bar = m_items->GetVBar();
    // A small change is 38 and a large one 76, with stepping at 38, so two wheel turns move the
    // grid by 152, or four whole cells.
    bar->SetSmallChange(kCellStep);
    bar->SetLargeChange(2 * kCellStep);
    bar->SetStepping(kCellStep);
    m_area = GC::New<BankArea>(m_items->GetArea());
    m_area->ItemDropped.Subscribe<&BankForm::OnAreaItemDropped>(this);
    // If the model's items are not a SpriteSpace, the cast hands the area a null container.
    m_area->SetContainer(dynamic_cast<SpriteSpace*>(m_model->GetItems()));
    UpdateBalance();
}

void BankForm::UpdateBalance()
{
    m_balance->SetText(FormatGroupedInteger(m_model->GetGold()));
}

// A typed 250 is returned and the box is emptied and focused for the next entry. A negative amount
// returns false and leaves the text standing. Zero counts as taken, so the box is cleared, but
// both callers then send nothing.
bool BankForm::TakeAmount(std::int64_t& amount)
{
    amount = ParseInt64(m_amount->GetText());
    if (amount < 0)
        return false;
    m_amount->Clear();
    if (Element* parent = m_amount->GetParentElement())
        Element::FocusChild(parent, m_amount);
    return true;
}

void BankForm::OnDeposit()
{
    std::int64_t amount = 0;
    if (!TakeAmount(amount))
        return;
    if (amount > 0)
        m_model->Deposit(amount);
}

void BankForm::OnWithdraw()
{
    std::int64_t amount = 0;
    if (!TakeAmount(amount))
        return;
    if (amount > 0)
        m_model->Withdraw(amount);
}

void BankForm::OnModelChanged(EventArgs&)
{
    UpdateBalance();
}

void BankForm::OnModelClosed(EventArgs&)
{
    // Closing the form leads on to OnFormClosed, where the IsClosed check keeps the model from
    // being closed again.
    m_form->Close();
}

void BankForm::OnFormClosed(EventArgs&)
{
    m_model->Changed().Unsubscribe<&BankForm::OnModelChanged>(this);
    m_model->Closed().Unsubscribe<&BankForm::OnModelClosed>(this);
    if (!m_model->IsClosed())
        m_model->Close();
}

void BankForm::OnAreaItemDropped(ItemDropEventArgs& args)
{
    // The arguments travel on by reference, so whatever a listener changes in them is visible to
    // the area that raised the event.
    RaiseItemDropped(args);
}

void BankForm::Trace()
{
    BankWindowBase::Trace();
    GC::AddRoot(m_model);
    GC::AddRoot(m_amount);
    GC::AddRoot(m_balance);
    GC::AddRoot(m_form);
    GC::AddRoot(m_items);
    GC::AddRoot(m_area);
}

BankForm* BankMonitor::CreateWindow(Element* gameWindow, BankModel* model)
{
    if (gameWindow == nullptr || model == nullptr)
        ThrowNullPointerException("##variable");
    return GC::New<BankForm>(Element::FromFile(BankForm::kLayoutPath, gameWindow), model);
}

} // namespace Corvanth
