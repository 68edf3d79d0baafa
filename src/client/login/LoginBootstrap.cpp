/*
 * Carries the client from the server-list request to the account login. Start registers the
 * object, subscribes to the stage and begins the wait, which either handler ends first. A received
 * list goes into the net service before the login window opens, while a failure leads through the
 * message box to a quit request.
 */
#include "LoginBootstrap.h"

#include "AccountLoginForm.h"
#include "ServerListStage.h"
#include "client/ClientConstants.h"
#include "client/GuiNamedObjects.h"
#include "client/forms/MessageBox.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/controls/Form.h"
#include "net/stages/NetService.h"

namespace Corvanth
{

LoginBootstrap::LoginBootstrap(GuiManager* manager, std::u16string presetName)
    : m_manager(manager), m_presetName(std::move(presetName)), m_wait(manager)
{
    if (manager == nullptr)
        ThrowNullPointerException("manager");
}

void LoginBootstrap::Start(ServerListStage* stage)
{
    // Checked before anything is registered, so a null stage leaves no name or busy state behind.
    if (stage == nullptr)
        ThrowNullPointerException("stage");
    (*m_manager)[kObjectName] = this;
    stage->ResultReady().Subscribe<&LoginBootstrap::OnServerList>(this);
    stage->Failed().Subscribe<&LoginBootstrap::OnServerListFailed>(this);
    m_wait.Begin();
}

void LoginBootstrap::OnServerList(ConnectionStage*, ServerListEventArgs& args)
{
    m_wait.End();
    NetService* service = GetNetService(m_manager);
    if (service == nullptr)
        ThrowNullPointerException("service");
    service->SetServerList(args.GetServers());
    // A preset such as test1 is passed on as it is; an empty one is replaced by
    // kDefaultNameMarker.
    AccountLoginForm::Open(m_manager->GetDesktop(), m_presetName.empty() ? kDefaultNameMarker : m_presetName,
                           std::u16string());
}

void LoginBootstrap::OnServerListFailed(ConnectionStage*, TextEventArgs& args)
{
    m_wait.End();
    Element* box = MessageBox::ShowLocalized(m_manager->GetDesktop(), args.GetText(), MessageBox::kModal);
    // Without a form there is no Closed event to wait for, so the quit is requested at once; a
    // null box takes that path too.
    if (auto* form = dynamic_cast<Form*>(box))
        form->Closed().Subscribe<&LoginBootstrap::OnFailureClosed>(this);
    else
        m_manager->RequestQuit();
}

void LoginBootstrap::OnFailureClosed()
{
    m_manager->RequestQuit();
}

void LoginBootstrap::Trace()
{
    GC::AddRoot(m_manager);
}

} // namespace Corvanth
