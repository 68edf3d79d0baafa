/*
 * Gathers the data of a new account, checks it, sends the creation request and hands over to the
 * account login. Open prepares the text boxes and then builds the controller, which subscribes to
 * the buttons. OnCreate keeps the running request in m_stage, and the answer comes back through
 * OnCreateSucceeded or OnCreateFailed. DetachRequests ends the link to a request, so it runs
 * before a new one starts and after a failure.
 */
#include "AccountCreationForm.h"

#include "AccountLoginForm.h"
#include "client/forms/FetchControl.h"
#include "client/forms/MessageBox.h"
#include "core/GC.h"
#include "core/Text.h"
#include "gui/Control.h"
#include "gui/controls/Button.h"
#include "gui/controls/TextBox.h"
#include "net/stages/AccountCreationStage.h"
#include "net/stages/NetService.h"

namespace Corvanth
{
namespace
{

// These are text keys, not display text, so they must go through ShowLocalized.
constexpr const char* kPasswordsDontMatch = "@lang:AccountCreation.PasswordsDontMatch";
constexpr const char* kInvalidEmailAddress = "@lang:AccountCreation.InvalidEmailAddress";
constexpr const char* kSucceeded = "@lang:AccountCreation.Succeeded";
constexpr const char* kSucceededAfterEmailVerify = "@lang:AccountCreation.SucceededAfterEmailVerify";

} // namespace

void AccountCreationForm::Open(Element* parent, const std::u16string& name)
{
    const LoadedLayout loaded = LoadLayout(parent, kLayoutPath);
    const NetService& service = *loaded.service;
    auto* nameBox = FetchControl<TextBox>(loaded.keys, kLayoutPath, "Name");
    // The limits come from the service and are set before the preset name is written.
    LimitText(nameBox, service.GetMaxAccountNameLength(), service);
    LimitText(FetchControl<TextBox>(loaded.keys, kLayoutPath, "Password 1"), service.GetMaxAccountPasswordLength(),
              service);
    LimitText(FetchControl<TextBox>(loaded.keys, kLayoutPath, "Password 2"), service.GetMaxAccountPasswordLength(),
              service);
    auto* emailBox = FetchControl<TextBox>(loaded.keys, kLayoutPath, "E-mail");
    LimitText(emailBox, service.GetMaxEmailLength(), service);
    if (!name.empty())
    {
        nameBox->SetText(name);
        emailBox->Focus();
    }
    // The result is not kept: the constructor ties the controller to its form through
    // AnchorToForm.
    GC::New<AccountCreationForm>(loaded.keys, loaded.service);
}

AccountCreationForm::AccountCreationForm(const ElementKeyMap& keys, NetService* service)
    : LoginWindow(keys, kLayoutPath, service), m_name(FetchControl<TextBox>(keys, kLayoutPath, "Name")),
      m_password1(FetchControl<TextBox>(keys, kLayoutPath, "Password 1")),
      m_password2(FetchControl<TextBox>(keys, kLayoutPath, "Password 2")),
      m_email(FetchControl<TextBox>(keys, kLayoutPath, "E-mail"))
{
    auto* create = FetchControl<Button>(keys, kLayoutPath, "Create");
    auto* cancel = FetchControl<Button>(keys, kLayoutPath, "Cancel");
    auto* menu = FetchControl<Button>(keys, kLayoutPath, "Menu");
    AnchorToForm(GetForm(), this);
    GetForm()->Cancel().Subscribe<&AccountCreationForm::OnEscape>(this);
    create->ButtonClick().Subscribe<&AccountCreationForm::OnCreate>(this);
    cancel->ButtonClick().Subscribe<&AccountCreationForm::OnCancel>(this);
    menu->ButtonClick().Subscribe<&AccountCreationForm::OnMenu>(this);
}

void AccountCreationForm::OnCreate()
{
    // The checks and the request work on trimmed copies, and the boxes keep what was typed. So
    // "abc " and "abc" count as equal passwords.
    const std::u16string name = Trim(m_name->GetText());
    const std::u16string password1 = Trim(m_password1->GetText());
    const std::u16string password2 = Trim(m_password2->GetText());
    const std::u16string email = Trim(m_email->GetText());
    // The first empty box ends the attempt, so one box at a time is cleared and focused. A name of
    // three spaces is trimmed to nothing and is refused here.
    for (const auto& [text, box] : {std::pair{&name, m_name}, std::pair{&password1, m_password1},
                                    std::pair{&password2, m_password2}, std::pair{&email, m_email}})
        if (text->empty())
        {
            ClearAndFocus(box);
            return;
        }
    if (password1 != password2)
    {
        // The box goes over the window; the focus comes back to the box when it closes.
        m_password2->Focus();
        MessageBox::ShowLocalized(GetParent(), kPasswordsDontMatch, MessageBox::kModal);
        return;
    }
    if (!IsEmailLike(email))
    {
        m_email->Focus();
        MessageBox::ShowLocalized(GetParent(), kInvalidEmailAddress, MessageBox::kModal);
        return;
    }
    // Lets go of an earlier request first, so that its late answer cannot reach this window as if
    // it belonged to the new one.
    DetachRequests();
    // The lambda refers to the local strings, so it must run before this method returns.
    m_stage = StartRequest([&] { return GetService()->CreateAccount(name, password1, email); });
    // Without a stage there is nothing to subscribe to, and the window stays open for another try.
    if (m_stage == nullptr)
        return;
    m_stage->Succeeded().Subscribe<&AccountCreationForm::OnCreateSucceeded>(this);
    m_stage->Failed().Subscribe<&AccountCreationForm::OnCreateFailed>(this);
}

// Name and password are read from the boxes again and trimmed as in OnCreate, so the boxes must
// keep their text until the answer arrives.
void AccountCreationForm::OnCreateSucceeded(ConnectionStage*, SuccessEventArgs&)
{
    // An account that must confirm its address first cannot log in yet: the login opens empty
    // and says why.
    if (GetService()->RequiresEmailVerification())
        FinishCreation({}, {}, kSucceededAfterEmailVerify);
    else
        FinishCreation(Trim(m_name->GetText()), Trim(m_password1->GetText()), kSucceeded);
}

// With a name and a password the login window starts logging in by itself and text is not shown.
// With both empty the login waits for input, and text appears over it.
void AccountCreationForm::FinishCreation(const std::u16string& name, const std::u16string& password,
                                         const char* text)
{
    HandOver(
        [&](Element* parent)
        {
            AccountLoginForm::Open(parent, name, password);
            if (name.empty() && password.empty())
                MessageBox::ShowLocalized(parent, text, MessageBox::kModal);
        });
}

void AccountCreationForm::OnCreateFailed(ConnectionStage*, TextEventArgs& args)
{
    // Copied first, so the message does not depend on the event arguments once the request is
    // detached.
    const std::string text = args.GetText();
    DetachRequests();
    // The wait ends before the modal box opens, so the user can answer it and correct the input.
    GetWait().End();
    MessageBox::ShowLocalized(GetParent(), text, MessageBox::kModal);
}

void AccountCreationForm::OnCancel()
{
    HandOver([](Element* parent) { AccountLoginForm::OpenEmpty(parent); });
}

// Escape takes the same way out as the Cancel button.
void AccountCreationForm::OnEscape(HandledEventArgs& args)
{
    args.MarkHandled();
    OnCancel();
}

void AccountCreationForm::DetachRequests()
{
    // Makes a second call harmless, since m_stage is set to null at the end. The handlers removed
    // below must match those subscribed in OnCreate.
    if (m_stage == nullptr)
        return;
    m_stage->Succeeded().Unsubscribe<&AccountCreationForm::OnCreateSucceeded>(this);
    m_stage->Failed().Unsubscribe<&AccountCreationForm::OnCreateFailed>(this);
    m_stage = nullptr;
}

// m_stage is traced so that a request still waiting for its answer is not collected.
void AccountCreationForm::Trace()
{
    LoginWindow::Trace();
    GC::AddRoot(m_stage);
    GC::AddRoot(m_name);
    GC::AddRoot(m_password1);
    GC::AddRoot(m_password2);
    GC::AddRoot(m_email);
}

} // namespace Corvanth
