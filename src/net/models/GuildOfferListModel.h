#pragma once
// The offers to a guild; Take writes channel 69: byte 9, short guild number, byte 1, byte
// entry number. Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class GuildOfferListModel : public virtual GCObject
{
public:
    virtual int GetCount() const = 0;
    virtual std::u16string GetName(int index) const = 0;
    virtual std::int64_t GetAmount(int index) const = 0;
    virtual void Take(int index) = 0;
    virtual bool IsClosed() const = 0;
    virtual void Close() = 0;

    Event<GuildOfferListModel, EventArgs>& Closed() { return m_closed; }

    virtual void RaiseClosed(EventArgs& args);

    void Trace() override;

protected:
    ~GuildOfferListModel() override = default;

private:
    Event<GuildOfferListModel, EventArgs> m_closed;
};

} // namespace Corvanth
