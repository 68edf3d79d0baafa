#include "AccountLoginForm.h"

#include "CharacterLoginForm.h"
#include "client/ClientConstants.h"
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
#include "net/stages/AccountLoginStage.h"
#include "net/stages/NetService.h"

namespace Corvanth
{
namespace
{

constexpr const char* kIncorrectPassword = "@lang:AccountLogin.IncorrectPassword";

// Cut to the limit first, then trimmed.
std::u16string CutAndTrim(const std::u16string& text, std::size_t limit)
{
    return Trim(std::u16string_view(text).substr(0, std::min(limit, text.size())));
}

} // namespace

void AccountLoginForm::Open(Element* parent, const std::u16string& name, const std::u16string& password)
{
    std::u16string presetName = name;
    if (presetName == kDefaultNameMarker)
        presetName = SettingsRegistryKey().ReadText(kDefaultAccountNameValue);
    if (parent == nullptr)
        ThrowNullPointerException("parent");
    const ElementKeyMap keys = Element::FromFile(kLayoutPath, parent);
    NetService* service = GetNetService(parent->GetManager());
    if (service == nullptr)
        ThrowNullPointerException("service");
    auto* nameBox = FetchControl<TextBox>(keys, kLayoutPath, "Name");
    auto* passwordBox = FetchControl<TextBox>(keys, kLayoutPath, "Password");
    nameBox->SetMaxLength(static_cast<std::uint32_t>(service->GetMaxAccountNameLength()));
    passwordBox->SetMaxLength(static_cast<std::uint32_t>(service->GetMaxAccountPasswordLength()));
    if (!service->AllowsUnicode())
    {
        nameBox->SetFilter(u"^S");
        passwordBox->SetFilter(u"^S");
    }
    nameBox->SetText(CutAndTrim(presetName, service->GetMaxAccountNameLength()));
    passwordBox->SetText(CutAndTrim(password, service->GetMaxAccountPasswordLength()));
    if (nameBox->HasText())
        passwordBox->Focus();
    auto* controller = GC::New<AccountLoginForm>(keys, service);
    if (nameBox->HasText() && passwordBox->HasText())
        controller->OnLogin();
}

void AccountLoginForm::OpenEmpty(Element* parent)
{
    Open(parent, std::u16string(), std::u16string());
}

AccountLoginForm::AccountLoginForm(const ElementKeyMap& keys, NetService* service)
    : WindowController(keys), m_form(FetchControl<Control>(keys, kLayoutPath, "Form")),
      m_name(FetchControl<TextBox>(keys, kLayoutPath, "Name")),
      m_password(FetchControl<TextBox>(keys, kLayoutPath, "Password")),
      m_world(FetchControl<ListBox>(keys, kLayoutPath, "World")), m_service(service),
      m_wait(m_form->GetManager())
{
    auto* login = FetchControl<Button>(keys, kLayoutPath, "Login");
    auto* newAccount = FetchControl<Button>(keys, kLayoutPath, "New Account");
    auto* menu = FetchControl<Button>(keys, kLayoutPath, "Menu");
    auto* lostPassword = FetchControl<Button>(keys, kLayoutPath, "Get Lost Password");
    AnchorToForm(m_form, this);
    m_form->Cancel().Subscribe<&AccountLoginForm::OnEscape>(this);
    login->ButtonClick().Subscribe<&AccountLoginForm::OnLogin>(this);
    newAccount->ButtonClick().Subscribe<&AccountLoginForm::OnNewAccount>(this);
    menu->ButtonClick().Subscribe<&AccountLoginForm::OnMenu>(this);
    lostPassword->ButtonClick().Subscribe<&AccountLoginForm::OnLostPassword>(this);

    m_servers = service->GetServerList();
    for (std::size_t index = 0; index < m_servers.size(); ++index)
    {
        const ServerInfo& server = m_servers[index];
        const std::u16string players =
            server.online ? FromUtf8(std::to_string(static_cast<std::uint32_t>(server.players)))
                          : std::u16string();
        m_world->AddRow({ListColumn(server.description, 0.8f, 0), ListColumn(players, 0.2f, 2)},
                        &m_servers[index]);
        if (server == service->GetSelectedServer())
            m_world->SetSelectedIndex(static_cast<std::int32_t>(index));
    }
    if (const std::int32_t selected = m_world->GetSelectedIndex(); selected >= 0)
    {
        const auto* server =
            static_cast<const ServerInfo*>(m_world->GetItemData(static_cast<std::size_t>(selected)));
        if (server != nullptr && !(*server == service->GetSelectedServer()))
            service->SelectServer(*server);
    }
    m_world->SelectedItemChanged().Subscribe<&AccountLoginForm::SelectChosenServer>(this);
    m_world->ItemChosen().Subscribe<&AccountLoginForm::OnWorldChosen>(this);
}

void AccountLoginForm::OnLogin()
{
    if (IsWhiteSpaceText(m_name->GetText()))
    {
        m_name->Clear();
        m_name->Focus();
        return;
    }
    if (IsWhiteSpaceText(m_password->GetText()))
    {
        m_password->Clear();
        m_password->Focus();
        return;
    }
    DetachRequest();
    m_wait.Begin();
    try
    {
        m_request = m_service->AccountLogin(Trim(m_name->GetText()), Trim(m_password->GetText()));
    }
    catch (const std::exception& error)
    {
        // The service refuses what the boxes should never let through; say so, as a failure.
        m_wait.End();
        MessageBox::Show(m_form->GetParentElement(), FromUtf8Lenient(error.what(), true), MessageBox::kModal);
        return;
    }
    m_request->Succeeded().Subscribe<&AccountLoginForm::OnLoginSucceeded>(this);
    m_request->Failed().Subscribe<&AccountLoginForm::OnLoginFailed>(this);
}

void AccountLoginForm::OnEscape(HandledEventArgs& args)
{
    args.MarkHandled();
    OnMenu();
}

void AccountLoginForm::OnMenu()
{
    if (const auto& open = ClientHooks::Process().openLoginMenu)
        open(m_form->GetManager());
}

void AccountLoginForm::OnNewAccount()
{
    const auto& open = ClientHooks::Process().openAccountCreation;
    if (!open)
        return;
    Element* parent = m_form->GetParentElement();
    const std::u16string account = Trim(m_name->GetText());
    open(parent, account);
    Remove();
}

void AccountLoginForm::OnLostPassword()
{
    const auto& open = ClientHooks::Process().openLostPassword;
    if (!open)
        return;
    open(m_form->GetParentElement());
    Remove();
}

void AccountLoginForm::SelectChosenServer()
{
    const std::int32_t selected = m_world->GetSelectedIndex();
    if (selected < 0)
        return;
    if (const auto* server =
            static_cast<const ServerInfo*>(m_world->GetItemData(static_cast<std::size_t>(selected))))
        m_service->SelectServer(*server);
}

void AccountLoginForm::OnWorldChosen()
{
    SelectChosenServer();
    OnLogin();
}

void AccountLoginForm::OnLoginSucceeded(ConnectionStage*, SuccessEventArgs&)
{
    SettingsRegistryKey().WriteString(ToUtf8(m_name->GetText()), kDefaultAccountNameValue);
    DetachRequest();
    m_wait.End();
    Element* parent = m_form->GetParentElement();
    CharacterLoginForm::OpenEmpty(parent, true);
    Remove();
}

void AccountLoginForm::OnLoginFailed(ConnectionStage*, TextEventArgs& args)
{
    const std::string text = args.GetText();
    if (text == kIncorrectPassword)
    {
        m_password->Clear();
        m_password->Focus();
    }
    DetachRequest();
    m_wait.End();
    MessageBox::ShowLocalized(m_form->GetParentElement(), text, MessageBox::kModal);
}

void AccountLoginForm::DetachRequest()
{
    if (m_request == nullptr)
        return;
    m_request->Succeeded().Unsubscribe<&AccountLoginForm::OnLoginSucceeded>(this);
    m_request->Failed().Unsubscribe<&AccountLoginForm::OnLoginFailed>(this);
    m_request = nullptr;
}

void AccountLoginForm::Remove()
{
    DetachRequest();
    m_wait.End();
    if (Element* parent = m_form->GetParentElement())
        Element::RemoveChild(parent, m_form);
}

void AccountLoginForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    GC::AddRoot(m_name);
    GC::AddRoot(m_password);
    GC::AddRoot(m_world);
    GC::AddRoot(m_service);
    GC::AddRoot(m_request);
}

} // namespace Corvanth
