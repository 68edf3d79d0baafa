#pragma once
// The step from the character login into the game: starts the game session and, once it
// succeeds, clears the login wallpaper, registers the session's sprites as "Sprites", opens the
// game window and refreshes the sprites every frame, its view following the own character until
// the player's own controller takes over; on failure it goes back to the character login. Kept by the GUI manager's named objects while the session lives. Main thread.

#include "client/forms/WaitState.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

namespace Corvanth
{

class ConnectionStage;
class Element;
class GameControlBase;
class GuiManager;
class NetService;
class SpriteFollowController;
class SuccessEventArgs;
class TimerEventArgs;

class GameEntryWatcher final : public virtual GCObject
{
public:
    static constexpr const char* kObjectName = "Game Entry";
    static constexpr const char* kGameViewKey = "Game View";

    // Null parent or service throws NullPointerException. The service's character login must
    // belong to the current chain.
    GameEntryWatcher(Element* parent, NetService* service);

    void OnSessionSucceeded(ConnectionStage* sender, SuccessEventArgs& args);
    void OnSessionFailed(ConnectionStage* sender, TextEventArgs& args);
    void OnFrame(GuiManager* sender, TimerEventArgs& args);

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(GameEntryWatcher); }

protected:
    ~GameEntryWatcher() override = default;

private:
    Element* m_parent;
    ConnectionStage* m_session = nullptr;
    GameControlBase* m_view = nullptr;
    SpriteFollowController* m_follow = nullptr;
    WaitState m_wait;
};

} // namespace Corvanth
