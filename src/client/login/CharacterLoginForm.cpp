/*
 * Lists the characters of the logged-in account and logs one of them in. Open builds the
 * controller and then calls StartList; OnListReceived fills the list and may select a character,
 * log in at once or go on to character creation. The list request and the login request have their
 * own stage fields, so a login can be dropped without touching the list. The selected entry's flag
 * decides whether a password is shown and sent, and a successful login passes control to
 * GameEntryWatcher.
 */
#include "CharacterLoginForm.h"

#include "AccountLoginForm.h"
#include "CharacterCreationForm.h"
#include "GameEntryWatcher.h"
#include "client/ChatLogDatabase.h"
#include "client/ClientConstants.h"
#include "client/ClientCrashFilter.h"
#include "client/ClientHooks.h"
#include "client/GuiNamedObjects.h"
#include "client/forms/FetchControl.h"
#include "client/forms/MessageBox.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "core/system/RegistryKey.h"
#include "gui/Control.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/TextBox.h"
#include "net/stages/CharacterListStage.h"
#include "net/stages/CharacterLoginStage.h"
#include "net/stages/NetService.h"

namespace Corvanth
{
namespace
{

constexpr const char* kIncorrectPassword = "@lang:CharacterLogin.IncorrectPassword";
constexpr const char* kConnectionFailed = "@lang:Server.ConnectionFailed";

} // namespace

void CharacterLoginForm::Open(Element* parent, const std::u16string& password, bool createWhenEmpty,
                              const std::u16string& name)
{
    if (parent == nullptr)
        ThrowNullPointerException("##variable");
    const ElementKeyMap keys = Element::FromFile(kLayoutPath, parent);
    NetService* service = GetNetService(parent->GetManager());
    if (service == nullptr)
        ThrowNullPointerException("service");
    auto* passwordBox = FetchControl<TextBox>(keys, kLayoutPath, "Password");
    passwordBox->SetMaxLength(static_cast<std::uint32_t>(service->GetMaxCharacterPasswordLength()));
    if (!service->AllowsUnicode())
        passwordBox->SetFilter(u"^S");
    auto* controller = GC::New<CharacterLoginForm>(keys, service, createWhenEmpty, name, password);
    // Kept out of the constructor because StartList can close this window and open another, which
    // needs a finished controller.
    controller->StartList();
}

void CharacterLoginForm::OpenEmpty(Element* parent, bool createWhenEmpty)
{
    Open(parent, std::u16string(), createWhenEmpty, std::u16string());
}

CharacterLoginForm::CharacterLoginForm(const ElementKeyMap& keys, NetService* service, bool createWhenEmpty,
                                       std::u16string name, std::u16string password)
    : LoginWindow(keys, kLayoutPath, service),
      m_list(FetchControl<ListBox>(keys, kLayoutPath, "Character List")),
      m_passwordLabel(FetchControl<Control>(keys, kLayoutPath, "Password Label")),
      m_password(FetchControl<TextBox>(keys, kLayoutPath, "Password")), m_createWhenEmpty(createWhenEmpty),
      m_presetName(std::move(name)), m_presetPassword(std::move(password))
{
    // Without a name from the caller the stored default is used. The flag is set even if nothing
    // was stored, and it stops OnListReceived from logging in by itself.
    if (m_presetName.empty())
    {
        m_presetName = SettingsRegistryKey().ReadText(DefaultCharacterValueName());
        m_nameIsStoredDefault = true;
    }
    m_login = FetchControl<Button>(keys, kLayoutPath, "Login");
    auto* newCharacter = FetchControl<Button>(keys, kLayoutPath, "New Character");
    auto* cancel = FetchControl<Button>(keys, kLayoutPath, "Cancel");
    auto* menu = FetchControl<Button>(keys, kLayoutPath, "Menu");
    AnchorToForm(GetForm(), this);
    GetForm()->Cancel().Subscribe<&CharacterLoginForm::OnEscape>(this);
    m_list->SelectedIndexChanged().Subscribe<&CharacterLoginForm::UpdatePasswordVisibility>(this);
    m_list->ItemClick().Subscribe<&CharacterLoginForm::OnCharacterClicked>(this);
    m_list->ItemChosen().Subscribe<&CharacterLoginForm::OnCharacterChosen>(this);
    m_password->EntryComplete().Subscribe<&CharacterLoginForm::OnPasswordEntered>(this);
    m_login->ButtonClick().Subscribe<&CharacterLoginForm::OnLogin>(this);
    newCharacter->ButtonClick().Subscribe<&CharacterLoginForm::OnNewCharacter>(this);
    cancel->ButtonClick().Subscribe<&CharacterLoginForm::OnCancel>(this);
    menu->ButtonClick().Subscribe<&CharacterLoginForm::OnMenu>(this);
    // Sets the starting state: the password stays hidden until an entry with the flag is selected.
    UpdatePasswordVisibility();
}

// The service's prefix is part of the value name, so accounts with different prefixes remember
// different characters.
std::string CharacterLoginForm::DefaultCharacterValueName() const
{
    return GetService()->GetAccountKeyPrefix() + kDefaultCharacterNameValue;
}

void CharacterLoginForm::StartList()
{
    // The wait begins before the request and is ended in OnListReceived.
    GetWait().Begin();
    try
    {
        m_listStage = GetService()->StartCharacterList();
    }
    catch (const NullPointerException&)
    {
        // The account login this window follows is no longer part of the chain: start over.
        Element* parent = GetParent();
        // The parent was read before this call, so the next window and the message do not depend
        // on the closed one.
        Close();
        // The marker brings back the stored account name. The empty password keeps that window
        // from logging in by itself.
        AccountLoginForm::Open(parent, kDefaultNameMarker, std::u16string());
        MessageBox::ShowLocalized(parent, kConnectionFailed, MessageBox::kModal);
        return;
    }
    m_listStage->ResultReady().Subscribe<&CharacterLoginForm::OnListReceived>(this);
    m_listStage->Failed().Subscribe<&CharacterLoginForm::OnListFailed>(this);
}

// Null means that no row is selected. Otherwise the row data is the entry that OnListReceived
// attached to it.
CharacterListEntry* CharacterLoginForm::SelectedEntry() const
{
    const std::int32_t selected = m_list->GetSelectedIndex();
    if (selected < 0)
        return nullptr;
    return static_cast<CharacterListEntry*>(m_list->GetItemData(static_cast<std::size_t>(selected)));
}

void CharacterLoginForm::UpdatePasswordVisibility()
{
    const CharacterListEntry* entry = SelectedEntry();
    const bool wanted = entry != nullptr && entry->GetFlag();
    m_passwordLabel->SetFlag(Element::Hidden, !wanted);
    m_password->SetFlag(Element::Hidden, !wanted);
    // A password typed for one character is dropped when the selection moves to an entry without
    // the flag. Between two entries with the flag it is kept.
    if (!wanted)
        m_password->Clear();
}

void CharacterLoginForm::OnListReceived(ConnectionStage*, CharacterListEventArgs& args)
{
    GetWait().End();
    // The rows go before m_entries is replaced, because they point to the old entries that
    // m_entries keeps alive.
    m_list->Clear();
    m_entries = args.GetEntries();
    for (CharacterListEntry* entry : m_entries)
        m_list->AddTextItem(entry->GetName(), entry);
    UpdatePasswordVisibility();
    if (m_entries.empty())
    {
        // If the caller passed false, the window stays open with an empty list, and the user can
        // still create a character or cancel.
        if (m_createWhenEmpty)
        {
            CharacterCreationForm::Open(GetParent());
            Close();
        }
        return;
    }
    if (m_presetName.empty())
        return;
    for (std::size_t index = 0; index < m_entries.size(); ++index)
    {
        // Case is ignored, so a stored "anna" finds "Anna". The first match is used and ends the
        // search.
        if (!EqualsIgnoreCase(m_entries[index]->GetName(), m_presetName))
            continue;
        m_list->SetSelectedIndex(static_cast<std::int32_t>(index));
        // Must come before SetText, since it clears the password box for an entry without the
        // flag.
        UpdatePasswordVisibility();
        m_password->SetText(m_presetPassword);
        // A name given by the caller, such as a character just created, is logged in at once. A
        // stored default is merely selected, with the focus on the password if one is needed.
        if (!m_nameIsStoredDefault)
            OnLogin();
        else if (m_entries[index]->GetFlag())
            m_password->Focus();
        return;
    }
}

void CharacterLoginForm::OnListFailed(ConnectionStage*, TextEventArgs& args)
{
    // Parent and text are taken before Close, because both are used after this window is gone.
    Element* parent = GetParent();
    const std::string text = args.GetText();
    Close();
    AccountLoginForm::OpenEmpty(parent);
    MessageBox::ShowLocalized(parent, text, MessageBox::kModal);
}

void CharacterLoginForm::OnLogin()
{
    CharacterListEntry* entry = SelectedEntry();
    if (entry == nullptr)
        return;
    const std::u16string name = m_list->GetSelectedText();
    // Text in a hidden password box is ignored, so a preset password is not sent for an entry
    // without the flag.
    const std::u16string password = entry->GetFlag() ? m_password->GetText() : std::u16string();
    // Kept for the answer handlers, because the selection may have changed by the time the answer
    // arrives.
    m_loginName = name;
    if (name.empty())
        return;
    // An empty password goes through and the server decides. One made of spaces would be trimmed
    // to nothing, so it is cleared and asked for again.
    if (!password.empty() && IsWhiteSpaceText(password))
    {
        ClearAndFocus(m_password);
        return;
    }
    // Drops just the earlier login; the list subscriptions stay in place.
    DetachLogin();
    // Set before the request, so a crash during the login already carries the character's name.
    CrashContext::SetCharacterName(ToUtf8(name));
    m_loginStage = StartRequest([&] { return GetService()->CharacterLogin(name, Trim(password)); });
    if (m_loginStage == nullptr)
        return;
    m_loginStage->Succeeded().Subscribe<&CharacterLoginForm::OnLoginSucceeded>(this);
    m_loginStage->Failed().Subscribe<&CharacterLoginForm::OnLoginFailed>(this);
}

void CharacterLoginForm::OnEscape(HandledEventArgs& args)
{
    args.MarkHandled();
    OnCancel();
}

void CharacterLoginForm::OnCharacterClicked()
{
    if (const CharacterListEntry* entry = SelectedEntry(); entry != nullptr && entry->GetFlag())
        m_password->Focus();
}

void CharacterLoginForm::OnCharacterChosen()
{
    const CharacterListEntry* entry = SelectedEntry();
    if (entry == nullptr)
        return;
    // Choosing a row logs in directly if no password is needed; otherwise the user has to enter it
    // first.
    if (entry->GetFlag())
        m_password->Focus();
    else
        OnLogin();
}

void CharacterLoginForm::OnPasswordEntered()
{
    // Finishing the entry with an empty box does nothing, whereas the Login button does send an
    // empty password.
    if (m_password->HasText())
        OnLogin();
}

void CharacterLoginForm::OnCancel()
{
    AccountLoginForm::Open(GetParent(), kDefaultNameMarker, std::u16string());
    // Cancel is possible while a request is still running, so the wait is ended here.
    GetWait().End();
    Close();
}

void CharacterLoginForm::OnNewCharacter()
{
    CharacterCreationForm::Open(GetParent());
    Close();
}

void CharacterLoginForm::OnLoginSucceeded(ConnectionStage*, SuccessEventArgs&)
{
    // Uses the name that was sent, not the current selection, and stores it under this account's
    // value name.
    SettingsRegistryKey().WriteString(ToUtf8(m_loginName), DefaultCharacterValueName());
    // The chat log is optional: without a database the login goes on.
    if (ChatLogDatabase* chatLog = GetChatLogDatabase(GetForm()->GetManager()))
        chatLog->StartSession(m_loginName);
    // The game entry takes over the busy state and ends it.
    GetWait().Release();
    DetachRequests();
    // Created before Close, while the parent and the service can still be read from this window.
    GC::New<GameEntryWatcher>(GetParent(), GetService());
    Close();
}

void CharacterLoginForm::OnLoginFailed(ConnectionStage*, TextEventArgs& args)
{
    const std::string text = args.GetText();
    DetachLogin();
    EndFailedRequest(text, kIncorrectPassword, m_password);
    // The message has a Name placeholder, which is filled with the character of the failed
    // attempt.
    MessageBox::ShowFormatted(GetParent(), text, {{u"Name", m_loginName}}, MessageBox::kModal);
}

// Drops both requests, whichever of them exist, so neither can call into this window afterwards.
void CharacterLoginForm::DetachRequests()
{
    if (m_listStage != nullptr)
    {
        m_listStage->ResultReady().Unsubscribe<&CharacterLoginForm::OnListReceived>(this);
        m_listStage->Failed().Unsubscribe<&CharacterLoginForm::OnListFailed>(this);
        m_listStage = nullptr;
    }
    DetachLogin();
}

void CharacterLoginForm::DetachLogin()
{
    if (m_loginStage != nullptr)
    {
        m_loginStage->Succeeded().Unsubscribe<&CharacterLoginForm::OnLoginSucceeded>(this);
        m_loginStage->Failed().Unsubscribe<&CharacterLoginForm::OnLoginFailed>(this);
        m_loginStage = nullptr;
    }
}

void CharacterLoginForm::Trace()
{
    LoginWindow::Trace();
    GC::AddRoot(m_listStage);
    GC::AddRoot(m_loginStage);
    GC::AddRoot(m_list);
    GC::AddRoot(m_passwordLabel);
    GC::AddRoot(m_password);
    GC::AddRoot(m_login);
    // The rows hold these entries as plain data pointers, so they are traced here to keep
    // SelectedEntry valid.
    for (CharacterListEntry* entry : m_entries)
        GC::AddRoot(entry);
}

} // namespace Corvanth
