/*
 * Logs in to an account on a chosen world and moves on to the character login. Open fills the
 * boxes, builds the controller and, if both boxes hold text, starts the login without a click. The
 * constructor lists the servers and brings the list's selection and the service's selected server
 * into line; later changes go through SelectChosenServer. OnLogin keeps the request in
 * m_loginStage until one of the two answer handlers or a new attempt detaches it.
 */
#include "AccountLoginForm.h"

#include "AccountCreationForm.h"
#include "CharacterLoginForm.h"
#include "LostPasswordForm.h"
#include "client/ClientConstants.h"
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
    // With limit 5, "  abcdef" is cut to "  abc" and trimmed to "abc". Trimming first would give
    // "abcde" instead.
    return Trim(std::u16string_view(text).substr(0, std::min(limit, text.size())));
}

} // namespace

void AccountLoginForm::Open(Element* parent, const std::u16string& name, const std::u16string& password)
{
    std::u16string presetName = name;
    // The marker is exchanged for the stored name before the text is cut, so a stored name obeys
    // the same limit as one passed in.
    if (presetName == kDefaultNameMarker)
        presetName = SettingsRegistryKey().ReadText(kDefaultAccountNameValue);
    if (parent == nullptr)
        ThrowNullPointerException("##variable");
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
    // Cut here to the same limits that the boxes were given above.
    nameBox->SetText(CutAndTrim(presetName, service->GetMaxAccountNameLength()));
    passwordBox->SetText(CutAndTrim(password, service->GetMaxAccountPasswordLength()));
    // Asks the box, not the argument: a preset name of spaces is trimmed away, so neither the
    // focus nor the automatic login follows from it.
    if (nameBox->HasText())
        passwordBox->Focus();
    auto* controller = GC::New<AccountLoginForm>(keys, service);
    // Comes after the constructor, which has already dealt with the world selection that the login
    // relies on.
    if (nameBox->HasText() && passwordBox->HasText())
        controller->OnLogin();
}

void AccountLoginForm::OpenEmpty(Element* parent)
{
    Open(parent, std::u16string(), std::u16string());
}

AccountLoginForm::AccountLoginForm(const ElementKeyMap& keys, NetService* service)
    : LoginWindow(keys, kLayoutPath, service), m_name(FetchControl<TextBox>(keys, kLayoutPath, "Name")),
      m_password(FetchControl<TextBox>(keys, kLayoutPath, "Password")),
      m_world(FetchControl<ListBox>(keys, kLayoutPath, "World"))
{
    Control* form = GetForm();
    auto* login = FetchControl<Button>(keys, kLayoutPath, "Login");
    auto* newAccount = FetchControl<Button>(keys, kLayoutPath, "New Account");
    auto* menu = FetchControl<Button>(keys, kLayoutPath, "Menu");
    auto* lostPassword = FetchControl<Button>(keys, kLayoutPath, "Get Lost Password");
    AnchorToForm(form, this);
    form->Cancel().Subscribe<&AccountLoginForm::OnEscape>(this);
    login->ButtonClick().Subscribe<&AccountLoginForm::OnLogin>(this);
    newAccount->ButtonClick().Subscribe<&AccountLoginForm::OnNewAccount>(this);
    menu->ButtonClick().Subscribe<&AccountLoginForm::OnMenu>(this);
    lostPassword->ButtonClick().Subscribe<&AccountLoginForm::OnLostPassword>(this);

    // The rows below store pointers into this vector. It must not be resized or reassigned while
    // the list is in use, or the row data would dangle.
    m_servers = service->GetServerList();
    for (std::size_t index = 0; index < m_servers.size(); ++index)
    {
        const ServerInfo& server = m_servers[index];
        // An offline server gets an empty column, which sets it apart from an online one with "0"
        // players.
        const std::u16string players =
            server.online ? FromUtf8(std::to_string(static_cast<std::uint32_t>(server.players)))
                          : std::u16string();
        m_world->AddRow({ListColumn(server.description, 0.8f, 0), ListColumn(players, 0.2f, 2)},
                        &m_servers[index]);
        // There is no break, so if several entries equal the selected server, the last of them
        // ends up selected.
        if (server == service->GetSelectedServer())
            m_world->SetSelectedIndex(static_cast<std::int32_t>(index));
    }
    // The list may have a selection even if no entry matched. In that case the service is switched
    // to the row the user sees.
    if (const std::int32_t selected = m_world->GetSelectedIndex(); selected >= 0)
    {
        const auto* server =
            static_cast<const ServerInfo*>(m_world->GetItemData(static_cast<std::size_t>(selected)));
        if (server != nullptr && !(*server == service->GetSelectedServer()))
            service->SelectServer(*server);
    }
    // Subscribed after the rows are filled, so the selection made above does not call back into
    // SelectChosenServer.
    m_world->SelectedItemChanged().Subscribe<&AccountLoginForm::SelectChosenServer>(this);
    m_world->ItemChosen().Subscribe<&AccountLoginForm::OnWorldChosen>(this);
}

// Name comes before password: the first box that is blank or holds white space is cleared and
// focused, and no request is sent.
void AccountLoginForm::OnLogin()
{
    for (TextBox* box : {m_name, m_password})
        if (IsWhiteSpaceText(box->GetText()))
        {
            ClearAndFocus(box);
            return;
        }
    // An earlier request is detached first, so its answer cannot be taken for that of the new one.
    DetachRequests();
    m_loginStage = StartRequest(
        [this] { return GetService()->AccountLogin(Trim(m_name->GetText()), Trim(m_password->GetText())); });
    if (m_loginStage == nullptr)
        return;
    m_loginStage->Succeeded().Subscribe<&AccountLoginForm::OnLoginSucceeded>(this);
    m_loginStage->Failed().Subscribe<&AccountLoginForm::OnLoginFailed>(this);
}

void AccountLoginForm::OnEscape(HandledEventArgs& args)
{
    args.MarkHandled();
    OnMenu();
}

void AccountLoginForm::OnNewAccount()
{
    // The next window is opened while this one still exists, because its parent and the typed name
    // are read from here.
    AccountCreationForm::Open(GetParent(), Trim(m_name->GetText()));
    Close();
}

void AccountLoginForm::OnLostPassword()
{
    LostPasswordForm::Open(GetParent());
    Close();
}

void AccountLoginForm::SelectChosenServer()
{
    const std::int32_t selected = m_world->GetSelectedIndex();
    if (selected < 0)
        return;
    // A row without data leaves the service's selection as it was.
    if (const auto* server =
            static_cast<const ServerInfo*>(m_world->GetItemData(static_cast<std::size_t>(selected))))
        GetService()->SelectServer(*server);
}

void AccountLoginForm::OnWorldChosen()
{
    // Runs explicitly before the login, so the request does not depend on the selection event
    // having come first.
    SelectChosenServer();
    OnLogin();
}

void AccountLoginForm::OnLoginSucceeded(ConnectionStage*, SuccessEventArgs&)
{
    // WriteString takes the value first and the value's name second. The text is stored as typed;
    // Open trims it when it is read back, so " Bob" returns as "Bob".
    SettingsRegistryKey().WriteString(ToUtf8(m_name->GetText()), kDefaultAccountNameValue);
    // This window's wait ends before the character window begins its own.
    DetachRequests();
    GetWait().End();
    // The true lets an account without characters go straight to character creation.
    CharacterLoginForm::OpenEmpty(GetParent(), true);
    Close();
}

void AccountLoginForm::OnLoginFailed(ConnectionStage*, TextEventArgs& args)
{
    const std::string text = args.GetText();
    // Clears m_loginStage before the message is shown, so the window is ready for the next
    // attempt.
    DetachRequests();
    EndFailedRequest(text, kIncorrectPassword, m_password);
    MessageBox::ShowLocalized(GetParent(), text, MessageBox::kModal);
}

// Does nothing without a request, so callers need not check. The handlers must be the same two
// that OnLogin subscribed.
void AccountLoginForm::DetachRequests()
{
    if (m_loginStage == nullptr)
        return;
    m_loginStage->Succeeded().Unsubscribe<&AccountLoginForm::OnLoginSucceeded>(this);
    m_loginStage->Failed().Unsubscribe<&AccountLoginForm::OnLoginFailed>(this);
    m_loginStage = nullptr;
}

void AccountLoginForm::Trace()
{
    LoginWindow::Trace();
    GC::AddRoot(m_name);
    GC::AddRoot(m_password);
    GC::AddRoot(m_world);
    // Null while no login is running; while one is, this keeps the stage from being collected.
    GC::AddRoot(m_loginStage);
}

} // namespace Corvanth
