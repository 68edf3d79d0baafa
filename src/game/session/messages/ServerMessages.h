#pragma once
// Turns the server's message codes (channels 65 and 83), status messages (42) and combat
// messages (247) into language keys with named values, and says which chat lines go on to the
// chat bridge. Stateless; what a message touches outside itself goes through the sink. Main
// thread only.

#include "world/messages/MessageText.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

class ipacket;

// Name-tag flags that travel with a chat line to the chat bridge.
enum NameTagFlags : std::uint16_t
{
    kNameTagCounsellor = 0x01,
    kNameTagGameMaster = 0x08,
    kNameTagModerator = 0x10,
    kNameTagOwnPlayer = 0x100
};

// What a message touches beyond its own text.
class ServerMessageSink
{
public:
    // The own player's display name; empty when there is no own player.
    virtual std::u16string GetOwnPlayerName() const = 0;
    virtual void ForwardChat(std::uint8_t kind, std::u16string_view text, std::u16string_view sender,
                             std::uint16_t flags) = 0;
    virtual void ForwardPresence(std::uint8_t kind, std::u16string_view name, std::uint16_t flags) = 0;
    // A status line told the pending skill uses how they went.
    virtual void TellPendingSkillUses(bool succeeded) = 0;

protected:
    ~ServerMessageSink() = default;
};

struct ServerMessage
{
    MessageText text;
    std::string colour;
    bool notice = false;
};

class ServerMessages
{
public:
    // The colour name of a kind byte of channels 1 and 65.
    static const char* GetColourName(std::uint8_t kind);
    // Removes the speaker tags from the front of the name and returns their flags, with the
    // own-player flag when what is left equals ownName.
    static std::uint16_t StripNameTags(std::u16string& name, std::u16string_view ownName);

    static ServerMessage ReadServerMessage(ipacket& packet, ServerMessageSink& sink);
    static ServerMessage ReadStatusMessage(ipacket& packet, ServerMessageSink& sink);
    static ServerMessage ReadCombatMessage(ipacket& packet);
};

} // namespace Corvanth
