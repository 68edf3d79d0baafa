#pragma once
// A skill action that brings up a creation window: each creation ends with FirstResult or
// SecondResult, and the window closes on Completed. Main thread only.

#include "net/session/SessionRequest.h"

namespace Corvanth
{

class CreationRequest : public SessionRequest
{
public:
    explicit CreationRequest(GameSession* session) : SessionRequest(session) {}

    Event<CreationRequest, EventArgs>& FirstResult() { return m_firstResult; }
    Event<CreationRequest, EventArgs>& SecondResult() { return m_secondResult; }

    // The server's answer to a creation: SecondResult on success, FirstResult on failure.
    void OnResult(bool success);

    virtual void RaiseFirstResult(EventArgs& args);
    virtual void RaiseSecondResult(EventArgs& args);

    void Trace() override;

protected:
    ~CreationRequest() override = default;

private:
    Event<CreationRequest, EventArgs> m_firstResult;
    Event<CreationRequest, EventArgs> m_secondResult;
};

} // namespace Corvanth
