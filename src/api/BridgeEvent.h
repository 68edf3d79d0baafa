#pragma once
// One event of the chat bridge (a connect outcome, a lost connection, a chat line or a player
// entering or leaving), held in its context's queue and used on the context's thread. Records
// are reused: filling one keeps the storage its texts had, so a steady flow of events allocates
// nothing.

#include <cstdint>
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
    // Each makes the record that kind, with every field of other kinds cleared. The texts are
    // copied up to their first zero byte (callers read them as C strings); false when memory
    // for them runs out.
    void SetConnect(bool connectFailed) noexcept;
    void SetDisconnect() noexcept;
    bool SetChat(std::uint8_t chatType, std::string_view message, std::string_view senderName,
                 std::uint16_t senderFlags) noexcept;
    bool SetPlayer(std::uint8_t playerType, std::string_view name, std::uint16_t nameFlags) noexcept;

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
