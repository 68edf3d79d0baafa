#pragma once
// The requests to join a guild; Refuse and Accept answer one and ask for the guild again
// (channel 69). Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class GuildRequestListModel : public virtual GCObject
{
public:
    virtual int GetCount() const = 0;
    virtual std::u16string GetName(int index) const = 0;
    virtual void Refuse(int index) = 0;
    virtual void Accept(int index) = 0;
    virtual bool IsClosed() const = 0;
    virtual void Close() = 0;

    Event<GuildRequestListModel, EventArgs>& Closed() { return m_closed; }

    virtual void RaiseClosed(EventArgs& args);

    void Trace() override;

protected:
    ~GuildRequestListModel() override = default;

private:
    Event<GuildRequestListModel, EventArgs> m_closed;
};

} // namespace Corvanth
