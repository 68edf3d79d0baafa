#pragma once
// Turns the server's guild replies (channel 69) into the guild window models and result
// messages: keeps the current guild list and guild model, replaces them as replies arrive, hands
// the applicant and hall lists to the open guild model, and raises the session's guild events
// (GuildListOpened, GuildOpened, and NoticeReceived with a GuildResultEventArgs). Collectable;
// created and subscribed by the game session right after the map patcher; main thread only.

#include "net/session/PacketHandler.h"
#include "net/wire/GameChannels.h"
#include "world/messages/MessageText.h"

#include <cstdint>

namespace Corvanth
{

class ClientGameSession;
class ClientGuildListModel;
class ClientGuildModel;
class ipacket;

// The argument of a guild result: a language key with its named values.
class GuildResultEventArgs : public EventArgs
{
public:
    explicit GuildResultEventArgs(MessageText text) : m_text(std::move(text)) {}
    const MessageText& GetText() const { return m_text; }

private:
    MessageText m_text;
};

class GuildResultHandler final : public UpdateHandler
{
public:
    static constexpr std::uint8_t kChannel = kChannelGuildReply;
    // The amount of gold that forming a guild costs, as the result message names it.
    static constexpr int kFormingCost = 100;

    explicit GuildResultHandler(ClientGameSession* session);

    // True for the sub-codes it handles; any other is left to later handlers (the decree
    // candidate query waits for 110).
    bool HandlePacket(NetworkPacketEventArgs& args) override;

    ClientGuildListModel* GetGuildList() const { return m_guildList; }
    ClientGuildModel* GetGuildModel() const { return m_guildModel; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(GuildResultHandler); }

protected:
    ~GuildResultHandler() override = default;

private:
    void OnGuildList(ipacket& reply);
    void OnGuildInformation(ipacket& reply);
    void OnApplicants(ipacket& reply);
    void OnHalls(ipacket& reply);
    // False for a forming result it does not know.
    bool OnFormingResult(ipacket& reply);
    void RaiseResult(MessageText text);
    // The guild model while it is open, else null.
    ClientGuildModel* GetOpenGuildModel() const;

    ClientGameSession* m_session;
    ClientGuildModel* m_guildModel = nullptr;
    ClientGuildListModel* m_guildList = nullptr;
};

} // namespace Corvanth
