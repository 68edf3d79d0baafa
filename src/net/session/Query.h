#pragma once
// A one-shot request to the game server whose answer arrives later: completes exactly once, with
// success or a failure text, and tells its subscribers. The object behind a query is also the
// packet handler that reads its reply. Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/GCObject.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace Corvanth
{

template <typename TSender>
class Query : public virtual GCObject
{
public:
    Event<TSender, EventArgs>& Completed() { return m_completed; }
    Event<TSender, TextEventArgs>& Failed() { return m_failed; }

    // "Query already completed." for a second completion, which changes nothing.
    void Finish(const std::string& message, bool success)
    {
        if (m_completedFlag)
            throw InvalidOperationException("Query already completed.");
        m_completedFlag = true;
        m_succeeded = success;
        if (success)
        {
            EventArgs args;
            RaiseCompleted(args);
        }
        else
        {
            TextEventArgs args(message);
            RaiseFailed(args);
        }
    }
    void FinishDefault(bool success) { Finish("Completion failed.", success); }
    // Finishes from a reply's status byte: 0 succeeds, a listed code fails with its text, any
    // other code with the default failure text.
    void FinishWithCode(std::uint8_t code, std::initializer_list<std::pair<std::uint8_t, const char*>> failures)
    {
        if (code == 0)
            return FinishDefault(true);
        for (const auto& [failedCode, message] : failures)
            if (failedCode == code)
                return Finish(message, false);
        FinishDefault(false);
    }
    bool IsCompleted() const { return m_completedFlag; }
    bool HasSucceeded() const { return m_succeeded; }

    void Trace() override
    {
        GC::TraceMember(m_completed);
        GC::TraceMember(m_failed);
    }

protected:
    Query() = default;
    ~Query() override = default;

    virtual void RaiseCompleted(EventArgs& args) { m_completed.Raise(GetSender(), args); }
    virtual void RaiseFailed(TextEventArgs& args) { m_failed.Raise(GetSender(), args); }
    // Every concrete query returns itself, typed as its own class.
    virtual TSender* GetSender() = 0;

private:
    Event<TSender, EventArgs> m_completed;
    Event<TSender, TextEventArgs> m_failed;
    bool m_completedFlag = false;
    bool m_succeeded = false;
};

} // namespace Corvanth
