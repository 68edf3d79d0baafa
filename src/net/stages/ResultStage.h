#pragma once
// A stage whose success carries a result: Succeeded first (so a waiting successor starts), then
// ResultReady with the result. Main thread.

#include "core/GC.h"
#include "ConnectionStage.h"

namespace Corvanth
{

template <typename TResult>
class ResultStage : public ConnectionStage
{
public:
    using ConnectionStage::ConnectionStage;

    Event<ConnectionStage, TResult>& ResultReady() { return m_resultReady; }

    void Trace() override
    {
        ConnectionStage::Trace();
        GC::TraceMember(m_resultReady);
    }

protected:
    virtual void Complete(TResult& result)
    {
        Succeed(0);
        if (IsRunning() || IsReady())
            m_resultReady.Raise(this, result);
    }

private:
    Event<ConnectionStage, TResult> m_resultReady;
};

} // namespace Corvanth
