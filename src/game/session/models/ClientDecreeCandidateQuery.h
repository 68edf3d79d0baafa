#pragma once
// The guilds against which a guild can declare a decree: sends its request (channel 69: 6,
// guild, 2), listens on the session's packet event for the reply (sub-code 110), completes once
// and stops listening. Collectable; main thread only.

#include "net/models/GuildQuery.h"
#include "net/session/PacketHandler.h"

#include <cstdint>
#include <map>
#include <string>

namespace Corvanth
{

class NetworkClient;

class ClientDecreeCandidateQuery final : public GuildQuery, public UpdateHandler
{
public:
    static constexpr std::uint8_t kReplySubCode = 110;

    // A query for the guild, its request sent and listening. A null session or client throws the
    // argument-null error.
    static ClientDecreeCandidateQuery* Start(GameSession* session, NetworkClient* client, std::uint16_t guild);

    ClientDecreeCandidateQuery(GameSession* session, NetworkClient* client, std::uint16_t guild);

    int GetCount() const override { return static_cast<int>(m_candidates.size()); }
    std::u16string GetName(int index) const override;
    // Declares war for kind 1, else an alliance, against candidate i.
    void Choose(int index, int kind) override;

    bool HandlePacket(NetworkPacketEventArgs& args) override;

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientDecreeCandidateQuery); }

protected:
    ~ClientDecreeCandidateQuery() override = default;

private:
    std::map<std::uint16_t, std::u16string>::const_iterator At(int index) const;

    NetworkClient* m_client;
    std::uint16_t m_guild;
    std::map<std::uint16_t, std::u16string> m_candidates;
};

} // namespace Corvanth
