#pragma once
// One event of the chat bridge (a connect outcome, a lost connection, a chat line or a player
// entering or leaving), as its context's queue hands it out, used on the context's thread. A
// small plain record made only by the queue: its texts live in the queue's text storage.

#include <cstdint>

namespace Corvanth
{

enum class BridgeEventKind : std::uint8_t
{
    Connect = 1,
    Disconnect = 2,
    Chat = 3,
    Player = 4,
};

struct BridgeEvent
{
    BridgeEventKind kind = BridgeEventKind::Connect;
    // Connect: 1 when the attempt failed.
    std::uint8_t failed = 0;
    // Chat: the chat type; player: the player event type.
    std::uint8_t type = 0;
    // Chat: the sender's flags; player: the name flags.
    std::uint16_t flags = 0;
    // Chat: the message; player: the player's name; "" for the other kinds. Zero-terminated.
    const char* text = "";
    // Chat: the sender's name; "" for the other kinds. Zero-terminated.
    const char* sender = "";
};

} // namespace Corvanth
