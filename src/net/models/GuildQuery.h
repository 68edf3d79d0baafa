#pragma once
// The entries a guild offers for a choice; its reply (channel 69, code 110) is a list of short
// number and byte-length name; Choose writes channel 69: byte 6, short guild number, byte 0,
// byte 1 or 2 by kind, short entry number. Main thread only.

#include "net/session/Query.h"

#include <string>

namespace Corvanth
{

class GuildQuery : public Query<GuildQuery>
{
public:
    virtual int GetCount() const = 0;
    virtual std::u16string GetName(int index) const = 0;
    virtual void Choose(int index, int kind) = 0;

protected:
    ~GuildQuery() override = default;
    GuildQuery* GetSender() override { return this; }
};

} // namespace Corvanth
