#pragma once
// The start of the login screen: waits for the server list, stores it in the net service, selects
// its first server and opens the account login window; a list that fails is shown in a modal box
// whose closing ends the client. Kept by the GUI manager's named objects. Main thread.

#include "client/forms/WaitState.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

#include <string>

namespace Corvanth
{

class ConnectionStage;
class Control;
class GuiManager;
class ServerListEventArgs;
class ServerListStage;

class LoginBootstrap final : public virtual GCObject
{
public:
    static constexpr const char* kObjectName = "Login Bootstrap";

    // presetName: the account name from the command line, or empty.
    LoginBootstrap(GuiManager* manager, std::u16string presetName);

    // Subscribes to the stage and shows the busy state.
    void Start(ServerListStage* stage);
    void OnServerList(ConnectionStage* sender, ServerListEventArgs& args);
    void OnServerListFailed(ConnectionStage* sender, TextEventArgs& args);
    // The failure box closed: the client fades out and stops.
    void OnFailureClosed();

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(LoginBootstrap); }

protected:
    ~LoginBootstrap() override = default;

private:
    GuiManager* m_manager;
    std::u16string m_presetName;
    WaitState m_wait;
};

} // namespace Corvanth
