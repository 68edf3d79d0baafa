/*
 * Requests the account's characters and unpacks the reply into one entry per character. OnPacket
 * filters the channel, OnReply builds the entries in reply order, and Complete hands them over as
 * the stage's result.
 */
#include "CharacterListStage.h"

#include "core/GC.h"
#include "core/Text.h"
#include "net/wire/GameChannels.h"
#include "net/wire/opacket.h"

namespace Corvanth
{

CharacterListEntry::CharacterListEntry(std::u16string name, bool flag, const ipacket& appearance)
    : m_name(std::move(name)), m_flag(flag), m_appearance(appearance)
{
}

CharacterListStage::CharacterListStage(NetService* service, ConnectionStage* previous)
    : RequestResultStage<CharacterListEventArgs>(service, previous)
{
}

// No encryption check here: the service links this stage behind the account login, which has made
// that check before it can be ready.
void CharacterListStage::Execute()
{
    RequestStage::Execute();
    Send();
}

void CharacterListStage::Send()
{
    opacket request(kChannelAccountRequest);
    request.WriteByte(4);
    SendPacket(request);
}

void CharacterListStage::OnPacket(ipacket& packet)
{
    if (packet.GetChannel() == kChannelAccountReply)
        OnReply(packet);
}

void CharacterListStage::OnReply(ipacket& packet)
{
    // Other codes on this shared channel answer other requests and must not end this one.
    if (packet.ReadByte() != 1)
        return;
    std::vector<CharacterListEntry*> entries;
    // A reply with nothing after the code still completes, with an empty list.
    while (packet.HasMore())
    {
        const std::uint8_t nameLength = packet.ReadByte();
        const std::string name = packet.ReadString(nameLength);
        ipacket record = packet.ReadSubpacket();
        const std::uint8_t bits = record.ReadByte();
        const ipacket appearance = record.ReadSubpacket();
        // The flag is the lowest bit inverted: bits 0 or 2 give true, 1 or 3 give false.
        entries.push_back(GC::New<CharacterListEntry>(FromLatin1(name), (bits & 1) == 0, appearance));
    }
    CharacterListEventArgs result(std::move(entries));
    Complete(result);
}

} // namespace Corvanth
