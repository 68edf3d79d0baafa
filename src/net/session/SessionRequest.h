#pragma once
// A request bound to the game session that completes once (a second Complete raises Completed
// again) and carries further notifications for its concrete kind. Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

namespace Corvanth
{

class GameSession;

class SessionRequest : public virtual GCObject
{
public:
    // A null session raises the argument-null error.
    explicit SessionRequest(GameSession* session);

    virtual bool IsCompleted() const { return m_completed; }
    virtual void Complete();

    Event<SessionRequest, EventArgs>& Completed() { return m_completedEvent; }
    GameSession* GetSession() const { return m_session; }

    void Trace() override;

protected:
    ~SessionRequest() override = default;

    virtual void RaiseCompleted(EventArgs& args);

private:
    Event<SessionRequest, EventArgs> m_completedEvent;
    bool m_completed = false;
    GameSession* m_session;
};

} // namespace Corvanth
