#pragma once
// The bank window: a scrolled grid of the bank's items, the gold balance, an amount box and the
// Deposit and Withdraw buttons, over the session's bank model. Gold moves through the model; an
// item dropped on the grid is handed to the window's owner through ItemDropped, which opens the
// drop-quantity dialog. The window and the model close together. Collectable; main thread.

#include "client/forms/FetchControl.h"
#include "client/forms/WindowAnchor.h"
#include "core/Event.h"
#include "core/EventArgs.h"
#include "gui/ElementXmlContext.h"

namespace Corvanth
{

class BankArea;
class BankModel;
class Element;
class Form;
class ItemDropEventArgs;
class ItemAreaBase;
class Label;
class ScrollableControl;
class TextBox;

// A window controller with one event, raised through its first virtual operation.
class BankWindowBase : public WindowController
{
public:
    explicit BankWindowBase(const ElementKeyMap& keys) : WindowController(keys) {}

    virtual void RaiseItemDropped(ItemDropEventArgs& args) { ItemDropped.Raise(this, args); }

    Event<BankWindowBase, ItemDropEventArgs> ItemDropped;

    void Trace() override;

protected:
    ~BankWindowBase() override = default;
};

class BankForm final : public BankWindowBase
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Bank/Layout.xml";
    // One bank cell; the grid scrolls a cell a step and two a page or wheel turn.
    static constexpr std::int32_t kCellStep = 38;

    BankForm(const ElementKeyMap& keys, BankModel* model);

    void OnDeposit();
    void OnWithdraw();
    void UpdateBalance();

    Form* GetForm() const { return m_form; }
    Label* GetBalance() const { return m_balance; }
    TextBox* GetAmount() const { return m_amount; }
    ScrollableControl* GetItems() const { return m_items; }
    BankArea* GetArea() const { return m_area; }
    BankModel* GetModel() const { return m_model; }

    std::string_view GetTypeName() const override { return "BankForm"; }
    std::size_t GetSize() const override { return sizeof(BankForm); }
    void Trace() override;

protected:
    ~BankForm() override = default;

private:
    // The typed amount, or nothing for a negative one; empties and focuses the box otherwise.
    bool TakeAmount(std::int64_t& amount);
    void OnModelChanged(EventArgs& args);
    void OnModelClosed(EventArgs& args);
    void OnFormClosed(EventArgs& args);
    void OnAreaItemDropped(ItemDropEventArgs& args);

    BankModel* m_model;
    TextBox* m_amount;
    Label* m_balance;
    Form* m_form;
    ScrollableControl* m_items = nullptr;
    BankArea* m_area = nullptr;
};

class BankMonitor
{
public:
    BankMonitor() = delete;

    // Loads the bank layout into the game window and builds the window for the model; null
    // arguments throw the argument-null error.
    static BankForm* CreateWindow(Element* gameWindow, BankModel* model);
};

} // namespace Corvanth
