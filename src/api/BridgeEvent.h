#pragma once
// One event of the chat bridge (a connect outcome, a lost connection, a chat line or a player
// entering or leaving), owned by the context that queued it; used on the context's thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Corvanth
{

enum class BridgeEventKind : std::int32_t
{
    Connect = 1,
    Disconnect = 2,
    Chat = 3,
    Player = 4,
};

struct BridgeEvent
{
    // Each returns null when memory runs out.
    static std::unique_ptr<BridgeEvent> MakeConnect(bool failed) noexcept;
    static std::unique_ptr<BridgeEvent> MakeDisconnect() noexcept;
    static std::unique_ptr<BridgeEvent> MakeChat(std::uint8_t chatType, std::string_view message,
                                                 std::string_view sender, std::uint16_t senderFlags) noexcept;
    static std::unique_ptr<BridgeEvent> MakePlayer(std::uint8_t playerType, std::string_view name,
                                                   std::uint16_t nameFlags) noexcept;

    BridgeEventKind kind = BridgeEventKind::Connect;
    // Connect: 1 when the attempt failed.
    std::uint8_t failed = 0;
    // Chat: the chat type; player: the player event type.
    std::uint8_t type = 0;
    // Chat: the message; player: the player's name.
    std::string text;
    // Chat: the sender's name.
    std::string sender;
    // Chat: the sender's flags; player: the name flags.
    std::uint16_t flags = 0;
};

} // namespace Corvanth
