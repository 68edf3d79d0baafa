/*
 * Holds the guilds of a list reply and sends the requests a player can make from that list. The
 * constructor reads number, name and flag records into a map; the index-based methods turn a
 * position in ascending guild number back into the number that the server expects. Replies to
 * these requests are not handled here.
 */
#include "ClientGuildListModel.h"

#include "GuildRequests.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"

#include <iterator>

namespace Corvanth
{
namespace
{

constexpr std::uint8_t kInformation = 1;
constexpr std::uint8_t kApply = 2;
constexpr std::uint8_t kForm = 8;

} // namespace

ClientGuildListModel::ClientGuildListModel(NetworkClient* client, ipacket& reply) : m_client(client)
{
    if (client == nullptr)
        ThrowNullPointerException("client");
    while (reply.HasMore())
    {
        const std::uint16_t number = reply.ReadShort();
        Entry entry;
        entry.name = GuildRequests::ReadName(reply);
        entry.flag = reply.ReadByte();
        m_guilds[number] = std::move(entry);
    }
}

std::map<std::uint16_t, ClientGuildListModel::Entry>::const_iterator ClientGuildListModel::At(int index) const
{
    return OrderedEntryAt(m_guilds, index);
}

std::u16string ClientGuildListModel::GetName(int index) const
{
    return At(index)->second.name;
}

bool ClientGuildListModel::GetGuildFlag(int index) const
{
    // Bit 0 alone decides: a flag byte of 3 gives true and 2 gives false.
    return (At(index)->second.flag & 1) != 0;
}

void ClientGuildListModel::Apply(int index)
{
    GuildRequests::SendForGuild(m_client, kApply, At(index)->first, {});
}

void ClientGuildListModel::FormGuild(const std::u16string& name)
{
    opacket packet(GuildRequests::kChannel);
    packet.WriteByte(kForm);
    const std::string latin1 = ToLatin1(name);
    // The name is written as bare Latin-1 bytes after the sub-code, with no length in front. No
    // guild number is sent, since the guild does not exist yet.
    packet.WriteBytes(latin1.data(), static_cast<std::uint32_t>(latin1.size()));
    NetworkClient::Send(m_client, packet);
}

void ClientGuildListModel::ViewGuild(int index)
{
    // Looked up first, so an index out of range throws before the viewed guild changes or a
    // request is sent.
    const std::uint16_t number = At(index)->first;
    m_viewedGuild = number;
    GuildRequests::SendForGuild(m_client, kInformation, number, {});
}

void ClientGuildListModel::Close()
{
    // Set ahead of the event so that subscribers find the list already closed.
    m_closed = true;
    EventArgs args;
    RaiseClosed(args);
}

void ClientGuildListModel::Trace()
{
    GuildListModel::Trace();
    GC::AddRoot(m_client);
}

} // namespace Corvanth
