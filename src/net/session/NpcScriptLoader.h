#pragma once
// Loading one NPC script by name from the server: sent on construction, finished by its reply
// on channel 76. Main thread only.

#include "NpcScriptInfo.h"
#include "PacketHandler.h"
#include "Query.h"
#include "net/wire/GameChannels.h"

namespace Corvanth
{

// What the script editor sees of a load.
class NpcScriptLoaderQuery : public Query<NpcScriptLoaderQuery>
{
public:
    // Valid after success.
    virtual const NpcScriptInfo& GetScript() const = 0;

protected:
    ~NpcScriptLoaderQuery() override = default;
    NpcScriptLoaderQuery* GetSender() override { return this; }
};

class NpcScriptLoader final : public NpcScriptLoaderQuery, public UpdateHandler
{
public:
    static constexpr std::uint8_t kRequestChannel = kChannelNpcScriptLoad;
    static constexpr std::uint8_t kReplyChannel = kChannelNpcScriptLoadReply;

    // Listens, then sends the request (argument-null error without a network client).
    NpcScriptLoader(GameSession* session, std::u16string_view name);

    const NpcScriptInfo& GetScript() const override { return m_script; }
    bool HandlePacket(NetworkPacketEventArgs& args) override;

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(NpcScriptLoader); }

private:
    NpcScriptInfo m_script;
};

} // namespace Corvanth
