/*
 * Requests help with a lost password for a typed account name. Open prepares the layout and
 * creates the controller, which subscribes to the buttons. OnSend keeps the running request in
 * m_stage; success, cancel and escape hand over to the account login, while a failure leaves this
 * window open for another try. DetachRequests has to run before m_stage is replaced or dropped, or
 * the old stage would still call this window.
 */
#include "LostPasswordForm.h"

#include "AccountLoginForm.h"
#include "client/forms/FetchControl.h"
#include "client/forms/MessageBox.h"
#include "core/GC.h"
#include "core/Text.h"
#include "gui/Control.h"
#include "gui/controls/Button.h"
#include "gui/controls/TextBox.h"
#include "net/stages/LostPasswordStage.h"
#include "net/stages/NetService.h"

namespace Corvanth
{
namespace
{

constexpr const char* kSending = "@lang:AccountPassword.Sending";

} // namespace

void LostPasswordForm::Open(Element* parent)
{
    const LoadedLayout loaded = LoadLayout(parent, kLayoutPath);
    // The request takes only characters below 256 here, so the box admits no others either,
    // as the other login boxes do.
    LimitText(FetchControl<TextBox>(loaded.keys, kLayoutPath, "Name"), loaded.service->GetMaxAccountNameLength(),
              *loaded.service);
    // The pointer isn't kept here; the constructor ties the controller to its form with
    // AnchorToForm.
    GC::New<LostPasswordForm>(loaded.keys, loaded.service);
}

LostPasswordForm::LostPasswordForm(const ElementKeyMap& keys, NetService* service)
    : LoginWindow(keys, kLayoutPath, service), m_name(FetchControl<TextBox>(keys, kLayoutPath, "Name"))
{
    auto* send = FetchControl<Button>(keys, kLayoutPath, "Send E-mail");
    auto* cancel = FetchControl<Button>(keys, kLayoutPath, "Cancel");
    auto* menu = FetchControl<Button>(keys, kLayoutPath, "Menu");
    AnchorToForm(GetForm(), this);
    GetForm()->Cancel().Subscribe<&LostPasswordForm::OnEscape>(this);
    send->ButtonClick().Subscribe<&LostPasswordForm::OnSend>(this);
    cancel->ButtonClick().Subscribe<&LostPasswordForm::OnCancel>(this);
    menu->ButtonClick().Subscribe<&LostPasswordForm::OnMenu>(this);
}

void LostPasswordForm::OnSend()
{
    // A name of blanks alone is cleared and nothing is sent.
    if (IsWhiteSpaceText(m_name->GetText()))
    {
        ClearAndFocus(m_name);
        return;
    }
    // A second Send while a request runs lets go of the first stage, so only the latest one can
    // answer here.
    DetachRequests();
    // Typed with blanks around it, " test1 " goes out as "test1". Null means a refusal, for which
    // StartRequest has already ended the wait and shown the box.
    m_stage = StartRequest([this] { return GetService()->RequestLostPassword(Trim(m_name->GetText())); });
    if (m_stage == nullptr)
        return;
    m_stage->Succeeded().Subscribe<&LostPasswordForm::OnSendSucceeded>(this);
    m_stage->Failed().Subscribe<&LostPasswordForm::OnSendFailed>(this);
}

void LostPasswordForm::OnSendSucceeded(ConnectionStage*, SuccessEventArgs&)
{
    HandOver(
        [](Element* parent)
        {
            AccountLoginForm::OpenEmpty(parent);
            MessageBox::ShowLocalized(parent, kSending, MessageBox::kModal);
        });
}

void LostPasswordForm::OnSendFailed(ConnectionStage*, TextEventArgs& args)
{
    // Taken as a string of its own first, so the text doesn't depend on the stage that is let go
    // next.
    const std::string text = args.GetText();
    DetachRequests();
    GetWait().End();
    // Before the box, which goes over the window; the focus comes back when the box closes.
    m_name->Focus();
    MessageBox::ShowLocalized(GetParent(), text, MessageBox::kModal);
}

void LostPasswordForm::OnCancel()
{
    // Works during a request too: HandOver detaches it, so a late reply can't open a second login
    // window.
    HandOver([](Element* parent) { AccountLoginForm::OpenEmpty(parent); });
}

void LostPasswordForm::OnEscape(HandledEventArgs& args)
{
    args.MarkHandled();
    OnCancel();
}

void LostPasswordForm::DetachRequests()
{
    // Null when nothing is pending, which makes a repeated call harmless, as when HandOver
    // detaches and then calls Close.
    if (m_stage == nullptr)
        return;
    m_stage->Succeeded().Unsubscribe<&LostPasswordForm::OnSendSucceeded>(this);
    m_stage->Failed().Unsubscribe<&LostPasswordForm::OnSendFailed>(this);
    m_stage = nullptr;
}

void LostPasswordForm::Trace()
{
    LoginWindow::Trace();
    GC::AddRoot(m_stage);
    GC::AddRoot(m_name);
}

} // namespace Corvanth
