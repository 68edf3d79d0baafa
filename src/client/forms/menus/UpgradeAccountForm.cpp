/*
 * Posts an account upgrade request to the web service and sends the player on to the page it
 * answers with. SendRequest hands the typed names to the window's own download manager, and Poll,
 * subscribed to the GUI manager's Update only while a request runs, drives the transfer. The
 * static OnReplyCallback leads the result to OnReply, which ends the pending state before
 * HandleReplyBody reads the JSON. A set m_request marks a running request, so it has to change
 * together with the wait state and the Update subscription, as SendRequest and Finish do.
 */
#include "UpgradeAccountForm.h"

#include "client/OpenWithShell.h"
#include "client/WebServiceSettings.h"
#include "client/GuiNamedObjects.h"
#include "client/forms/FetchControl.h"
#include "client/forms/MessageBox.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/download/DownloadManager.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "gui/GuiManager.h"
#include "gui/controls/RadioBox.h"
#include "gui/controls/SButton.h"
#include "gui/controls/SForm.h"
#include "gui/controls/STextBox.h"
#include "net/stages/NetService.h"
#include "platform/color/Json.h"

#include <map>

namespace Corvanth
{
namespace
{

// Only web pages go to the browser: a reply cannot make the shell open a file or a program.
bool IsWebAddress(const std::string& address)
{
    return address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0;
}

} // namespace

void UpgradeAccountForm::Open(Element* parent)
{
    GC::New<UpgradeAccountForm>(Element::FromFile(kLayoutPath, parent));
}

// m_wait is built from m_form, so m_form must stay declared before it in the class: members are
// initialised in declaration order, not in the order of this list.
UpgradeAccountForm::UpgradeAccountForm(const ElementKeyMap& keys)
    : WindowController(keys),
      m_form(FetchControl<SForm>(keys, kLayoutPath, "Form")),
      m_accountName(FetchControl<STextBox>(keys, kLayoutPath, "AccountName")),
      m_characterName(FetchControl<STextBox>(keys, kLayoutPath, "CharacterName")),
      m_upgrade(nullptr),
      m_downloads(std::make_unique<Patcher::DownloadManager>()),
      m_wait(m_form->GetManager())
{
    // The plan choices are part of the layout; the request carries no plan.
    FetchControl<RadioBox>(keys, kLayoutPath, "3mo");
    FetchControl<RadioBox>(keys, kLayoutPath, "6mo");
    FetchControl<RadioBox>(keys, kLayoutPath, "1y");
    m_upgrade = FetchControl<SButton>(keys, kLayoutPath, "UpgradeAccount");

    AnchorToForm(m_form, this);
    m_form->CloseRequested().Subscribe<&UpgradeAccountForm::OnCloseRequested>(this);
    m_form->Closing().Subscribe<&UpgradeAccountForm::OnClosing>(this);
    m_upgrade->ButtonClick().Subscribe<&UpgradeAccountForm::SendRequest>(this);

    NetService* service = GetNetService(m_form->GetManager());
    const std::u16string account = service != nullptr ? service->GetAccountName() : std::u16string();
    // With a known account name only the character is left to type; without one, or without a net
    // service, typing starts at the account.
    if (!account.empty())
    {
        m_accountName->SetText(account);
        m_characterName->Focus();
    }
    else
        m_accountName->Focus();
}

// Defined here because the header only forward-declares DownloadManager, and destroying the
// unique_ptr needs the complete type.
UpgradeAccountForm::~UpgradeAccountForm() = default;

std::string UpgradeAccountForm::BuildRequest() const
{
    NetService* service = GetNetService(m_form->GetManager());
    // "account" and "account_char" are also the values HandleReplyBody compares error_field with,
    // so both places must change together.
    const std::map<std::string, std::string> members{
        {"account", ToUtf8(Trim(m_accountName->GetText()))},
        {"account_char", ToUtf8(Trim(m_characterName->GetText()))},
        {"payment_method", "default"},
        {"product", "subscription"},
        {"server", service != nullptr ? service->GetSelectedServer().name : std::string()},
    };
    return WriteStyledTextObject(members);
}

void UpgradeAccountForm::SendRequest()
{
    // One request at a time: a second click while it runs is ignored.
    if (m_request)
        return;
    const std::string body = BuildRequest();
    m_wait.Begin();
    // Finish undoes this subscription and the Begin above, so each way out of the pending state
    // has to pass through it.
    m_form->GetManager()->Update.Subscribe<&UpgradeAccountForm::Poll>(this);

    const WebServiceSettings settings = WebServiceSettings::FromEnvironment();
    auto request = std::make_shared<Patcher::DownloadRequest>();
    request->SetUrl("https://" + settings.host + ":" + std::to_string(settings.tlsPort) + kRequestPath);
    request->SetOutput(MakeRef<MemoryStream>(MakeRef<MemoryBuffer>()));
    request->SetPostData(body.data(), body.size());
    request->SetCompletionCallback(&UpgradeAccountForm::OnReplyCallback, this);
    // Set before Add, so that OnReply recognises the request however early its callback comes.
    m_request = request;
    m_downloads->Add(request);
}

void UpgradeAccountForm::Poll(TimerEventArgs&)
{
    if (m_request)
        m_downloads->Poll(0, 0);
}

void UpgradeAccountForm::OnReplyCallback(Patcher::DownloadRequest& request, void* owner,
                                         Patcher::DownloadResult result, long detail)
{
    static_cast<UpgradeAccountForm*>(owner)->OnReply(request, result, detail);
}

void UpgradeAccountForm::OnReply(Patcher::DownloadRequest& request, Patcher::DownloadResult result, long)
{
    // A result for a request this window has already dropped matches nothing here and is ignored.
    if (m_request.get() != &request)
        return;
    // The request stays alive until this call returns.
    const std::shared_ptr<Patcher::DownloadRequest> finished = m_request;
    // Comes before any message or Close: with m_request empty, the button works again after a
    // failure, and OnClosing does not replace the download manager whose callback is still
    // running.
    Finish();
    if (result != Patcher::DownloadResult::Done)
    {
        MessageBox::ShowLocalizedForForm(m_form, "@lang:Server.ConnectionFailed", 0);
        return;
    }
    std::string body;
    // The body stays empty when the output is no memory stream or holds no bytes. The explicit
    // length keeps zero bytes from cutting the text short.
    if (auto* stream = dynamic_cast<MemoryStream*>(finished->GetOutput().Get()))
        if (RefPtr<MemoryBuffer> buffer = stream->GetBuffer(); buffer && buffer->GetLength() > 0)
            body.assign(reinterpret_cast<const char*>(buffer->GetData()), buffer->GetLength());
    HandleReplyBody(body);
}

void UpgradeAccountForm::HandleReplyBody(const std::string& body)
{
    JsonObject reply;
    if (!reply.Parse(body))
    {
        MessageBox::ShowLocalizedForForm(m_form, "@lang:Server.InvalidReply", 0);
        m_form->Close();
        return;
    }
    if (const std::optional<std::string> error = reply.GetString("error"))
    {
        // A missing error_field compares unequal to both names, so the focus then stays where it
        // is. The window stays open for a corrected try.
        const std::optional<std::string> field = reply.GetString("error_field");
        if (field == "account")
            m_accountName->Focus();
        else if (field == "account_char")
            m_characterName->Focus();
        // The service's text is shown as it is, never as a language key.
        MessageBox::ShowForForm(m_form, FromUtf8Lenient(*error, true), 0);
        return;
    }
    // The address is checked first, so OpenWithShell is not reached for anything else. Whether or
    // not the browser opened, or an address came at all, the window closes.
    if (const std::optional<std::string> address = reply.GetString("redirect_url"))
        if (!IsWebAddress(*address) || !OpenWithShell(*address))
            MessageBox::ShowForForm(m_form, u"Unable to launch a web browser.", 0);
    m_form->Close();
}

void UpgradeAccountForm::Finish()
{
    m_wait.End();
    m_form->GetManager()->Update.Unsubscribe<&UpgradeAccountForm::Poll>(this);
    m_request.reset();
}

void UpgradeAccountForm::OnCloseRequested()
{
    m_form->Close();
}

void UpgradeAccountForm::OnClosing()
{
    // A window that goes while its request runs takes the request with it.
    if (!m_request)
        return;
    // Finish lets go only of the window's own reference; the manager was given the request too, so
    // it is replaced with a fresh one.
    Finish();
    m_downloads = std::make_unique<Patcher::DownloadManager>();
}

void UpgradeAccountForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    GC::AddRoot(m_accountName);
    GC::AddRoot(m_characterName);
    GC::AddRoot(m_upgrade);
    GC::AddRoot(m_wait.GetManager());
}

} // namespace Corvanth
