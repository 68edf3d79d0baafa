#pragma once
// The list of guilds: apply, form, view (channel 69). Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class GuildListModel : public virtual GCObject
{
public:
    virtual int GetCount() const = 0;
    virtual std::u16string GetName(int index) const = 0;
    // Bit 0 of the guild's flag byte.
    virtual bool GetGuildFlag(int index) const = 0;
    // Channel 69: byte 2, short guild number.
    virtual void Apply(int index) = 0;
    // Channel 69: byte 8, the Latin-1 name without a length.
    virtual void FormGuild(const std::u16string& name) = 0;
    // Channel 69: byte 1, short guild number; the reply opens the guild.
    virtual void ViewGuild(int index) = 0;
    virtual bool IsClosed() const = 0;
    // Sets the flag and raises Closed.
    virtual void Close() = 0;

    Event<GuildListModel, EventArgs>& Closed() { return m_closed; }

    virtual void RaiseClosed(EventArgs& args);

    void Trace() override;

protected:
    ~GuildListModel() override = default;

private:
    Event<GuildListModel, EventArgs> m_closed;
};

} // namespace Corvanth
