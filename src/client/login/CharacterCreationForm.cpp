/*
 * Creates a character from a name, an optional password and the sex, then hands over to the
 * character login. Open limits the text boxes and builds the controller; OnCreate checks the input
 * and keeps the request in m_stage. Success passes the name and password on to the login window,
 * while failure detaches the request and leaves this window open for another try.
 */
#include "CharacterCreationForm.h"

#include "CharacterLoginForm.h"
#include "client/forms/FetchControl.h"
#include "client/forms/MessageBox.h"
#include "core/GC.h"
#include "core/Text.h"
#include "gui/Control.h"
#include "gui/controls/Button.h"
#include "gui/controls/RadioBox.h"
#include "gui/controls/TextBox.h"
#include "net/stages/CharacterCreationStage.h"
#include "net/stages/NetService.h"

namespace Corvanth
{
namespace
{

constexpr const char* kPasswordsDontMatch = "@lang:CharacterCreation.PasswordsDontMatch";
// Compared with the failure text in OnCreateFailed, so it must stay exactly equal to what the
// request reports.
constexpr const char* kCharacterAlreadyExists = "@lang:CharacterCreation.CharacterAlreadyExists";

} // namespace

void CharacterCreationForm::Open(Element* parent)
{
    const LoadedLayout loaded = LoadLayout(parent, kLayoutPath);
    const NetService& service = *loaded.service;
    LimitText(FetchControl<TextBox>(loaded.keys, kLayoutPath, "Name"), service.GetMaxCharacterNameLength(),
              service);
    // Both boxes get the same limit, so a long password cannot be cut in one and not in the other.
    for (const char* name : {"Password 1", "Password 2"})
        LimitText(FetchControl<TextBox>(loaded.keys, kLayoutPath, name), service.GetMaxCharacterPasswordLength(),
                  service);
    GC::New<CharacterCreationForm>(loaded.keys, loaded.service);
}

CharacterCreationForm::CharacterCreationForm(const ElementKeyMap& keys, NetService* service)
    : LoginWindow(keys, kLayoutPath, service), m_name(FetchControl<TextBox>(keys, kLayoutPath, "Name")),
      m_password1(FetchControl<TextBox>(keys, kLayoutPath, "Password 1")),
      m_password2(FetchControl<TextBox>(keys, kLayoutPath, "Password 2")),
      m_female(FetchControl<RadioBox>(keys, kLayoutPath, "Sex (Female)"))
{
    auto* create = FetchControl<Button>(keys, kLayoutPath, "Create");
    auto* cancel = FetchControl<Button>(keys, kLayoutPath, "Cancel");
    auto* menu = FetchControl<Button>(keys, kLayoutPath, "Menu");
    AnchorToForm(GetForm(), this);
    GetForm()->Cancel().Subscribe<&CharacterCreationForm::OnEscape>(this);
    create->ButtonClick().Subscribe<&CharacterCreationForm::OnCreate>(this);
    cancel->ButtonClick().Subscribe<&CharacterCreationForm::OnCancel>(this);
    menu->ButtonClick().Subscribe<&CharacterCreationForm::OnMenu>(this);
}

void CharacterCreationForm::OnCreate()
{
    const std::u16string name = Trim(m_name->GetText());
    const std::u16string password1 = Trim(m_password1->GetText());
    const std::u16string password2 = Trim(m_password2->GetText());
    // A character may have no password.
    if (name.empty())
    {
        ClearAndFocus(m_name);
        return;
    }
    // Two empty passwords are equal and pass, which creates a character without one. One filled
    // and one empty box are refused.
    if (password1 != password2)
    {
        // The box goes over the window; the focus comes back to the box when it closes.
        m_password2->Focus();
        MessageBox::ShowLocalized(GetParent(), kPasswordsDontMatch, MessageBox::kModal);
        return;
    }
    // Cuts the link to an earlier request, whose answer would otherwise still reach the handlers.
    DetachRequests();
    // One radio box is enough: when it is not checked, false is sent.
    const bool female = m_female->GetChecked();
    m_stage = StartRequest([&] { return GetService()->CreateCharacter(name, password1, female); });
    if (m_stage == nullptr)
        return;
    m_stage->Succeeded().Subscribe<&CharacterCreationForm::OnCreateSucceeded>(this);
    m_stage->Failed().Subscribe<&CharacterCreationForm::OnCreateFailed>(this);
}

// Passing a name makes the login window select that character and log in without a click. The
// boxes are read again here, so they must still hold the text that was sent.
void CharacterCreationForm::OnCreateSucceeded(ConnectionStage*, SuccessEventArgs&)
{
    const std::u16string name = Trim(m_name->GetText());
    const std::u16string password = Trim(m_password1->GetText());
    HandOver([&](Element* parent) { CharacterLoginForm::Open(parent, password, false, name); });
}

void CharacterCreationForm::OnCreateFailed(ConnectionStage*, TextEventArgs& args)
{
    const std::string text = args.GetText();
    DetachRequests();
    // The focus is set before the message box opens, so it returns to the name when the box
    // closes. Other failures leave the focus alone.
    if (text == kCharacterAlreadyExists)
        m_name->Focus();
    GetWait().End();
    MessageBox::ShowLocalized(GetParent(), text, MessageBox::kModal);
}

void CharacterCreationForm::OnCancel()
{
    // The false matters: with true, an account without characters would be sent straight back to
    // this window after cancelling.
    HandOver([](Element* parent) { CharacterLoginForm::OpenEmpty(parent, false); });
}

void CharacterCreationForm::OnEscape(HandledEventArgs& args)
{
    args.MarkHandled();
    OnCancel();
}

void CharacterCreationForm::DetachRequests()
{
    // After a failure or before the first request there is nothing to detach.
    if (m_stage == nullptr)
        return;
    m_stage->Succeeded().Unsubscribe<&CharacterCreationForm::OnCreateSucceeded>(this);
    m_stage->Failed().Unsubscribe<&CharacterCreationForm::OnCreateFailed>(this);
    m_stage = nullptr;
}

// The stage is traced along with the controls, so a running request lives until its answer.
void CharacterCreationForm::Trace()
{
    LoginWindow::Trace();
    GC::AddRoot(m_stage);
    GC::AddRoot(m_name);
    GC::AddRoot(m_password1);
    GC::AddRoot(m_password2);
    GC::AddRoot(m_female);
}

} // namespace Corvanth
