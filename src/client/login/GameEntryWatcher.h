#pragma once
// The step from the character login into the game: starts the game session and, once it
// succeeds, clears the login wallpaper, requests a collection and opens the game window and the
// lower game toolbar; on failure it goes back to the character login. Kept by the GUI manager's
// named objects while the session lives. Main thread.

#include "client/forms/WaitState.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

namespace Corvanth
{

class ConnectionStage;
class Element;
class NetService;
class SuccessEventArgs;

class GameEntryWatcher final : public virtual GCObject
{
public:
    static constexpr const char* kObjectName = "Game Entry";

    // Null parent or service throws NullPointerException. The service's character login must
    // belong to the current chain.
    GameEntryWatcher(Element* parent, NetService* service);

    void OnSessionSucceeded(ConnectionStage* sender, SuccessEventArgs& args);
    void OnSessionFailed(ConnectionStage* sender, TextEventArgs& args);

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(GameEntryWatcher); }

protected:
    ~GameEntryWatcher() override = default;

private:
    Element* m_parent;
    ConnectionStage* m_session = nullptr;
    WaitState m_wait;
};

} // namespace Corvanth
