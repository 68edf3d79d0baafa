#pragma once
// A request stage whose success carries a result (ResultReady after Succeeded). Main thread.

#include "core/GC.h"
#include "RequestStage.h"

namespace Corvanth
{

template <typename TResult>
class RequestResultStage : public RequestStage
{
public:
    using RequestStage::RequestStage;

    Event<ConnectionStage, TResult>& ResultReady() { return m_resultReady; }

    void Trace() override
    {
        RequestStage::Trace();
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
