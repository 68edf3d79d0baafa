#pragma once
// The religion window's three requests on channel 170: a blessing, a smite of an online player
// named by the player, and a donation to the temple treasury. They are only sent; what the
// server makes of them comes back as property updates and chat lines. Made fresh for each
// request by the game session. Collectable; main thread only.

#include "core/GCObject.h"
#include "net/wire/GameChannels.h"

#include <cstdint>
#include <string_view>

namespace Corvanth
{

class ClientGameSession;
class NetworkClient;

namespace Model
{
class Creature;
}

class ReligionRequests : public virtual GCObject
{
public:
    static constexpr std::uint8_t kChannel = kChannelReligionRequest;
    // The most one donation can carry; larger amounts are sent as this.
    static constexpr std::int64_t kMaximumDonation = 8'000'000;

    // A null client or session throws the argument-null error.
    ReligionRequests(NetworkClient* client, ClientGameSession* session);

    // The creature argument names who asks; the server knows that from the connection, so it is
    // not sent. Each answers whether a packet went out.
    virtual bool Bless(Model::Creature* creature);
    // Mended: a name that is no online player, or a player whose id does not fit the one-byte
    // field, sends nothing and answers false, so that the window can say so.
    virtual bool Smite(Model::Creature* creature, std::u16string_view target);
    // The amount clamped to 0 … 8,000,000, as a medium value.
    virtual bool Donate(Model::Creature* creature, std::int64_t amount);

    void Trace() override;
    std::string_view GetTypeName() const override { return "ReligionRequests"; }
    std::size_t GetSize() const override { return sizeof(ReligionRequests); }

protected:
    ~ReligionRequests() override = default;

    // The online player's id for the name (trimmed, A-Z without case), -1 when none is online.
    virtual std::int32_t FindTargetId(std::u16string_view target) const;

private:
    enum class SubCode : std::uint8_t
    {
        Bless = 0,
        Smite = 1,
        Donate = 2,
    };

    NetworkClient* m_client;
    ClientGameSession* m_session;
};

} // namespace Corvanth
