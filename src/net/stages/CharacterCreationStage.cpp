/*
 * Asks for a new character under the logged-in account. The request carries the name in a narrow
 * and a wide form and the password scrambled; the answer may come on either of two channels, and
 * only channel and code together give its meaning.
 */
#include "CharacterCreationStage.h"

#include "core/Text.h"
#include "NetService.h"
#include "net/wire/GameChannels.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"

namespace Corvanth
{

CharacterCreationStage::CharacterCreationStage(NetService* service, ConnectionStage* previous,
                                               std::u16string name, std::u16string password, bool female)
    : RequestStage(service, previous), m_name(std::move(name)), m_password(std::move(password)),
      m_female(female)
{
}

void CharacterCreationStage::Execute()
{
    if (!RequireEncryptedConnection())
        return;
    RequestStage::Execute();
    const std::string name = ToLatin1(m_name);
    // Scrambling works in place, so it gets a copy: m_password stays as given, and another Execute
    // does not scramble it twice.
    std::u16string password = m_password;
    ScrambleCharacterPassword(password);
    opacket request(kChannelCharacterCreation);
    request.WriteString(name, 12, ' ');
    request.WriteString(ToLatin1(password), 12, ' ');
    request.WriteByte(0);
    request.WriteFill(20, 6);
    request.WriteByte(0);
    request.WriteByte(m_female ? 1 : 0);
    // Widened back from the Latin-1 text, so that the wide name and the length byte below agree
    // with the narrow name even where the conversion changed characters.
    request.WriteFixedWideString(FromLatin1(name));
    request.WriteByte(static_cast<std::uint8_t>(name.size()));
    request.WriteShort(0);
    request.WriteByte(0);
    request.WriteByte(0);
    SendPacket(request);
}

void CharacterCreationStage::OnPacket(ipacket& packet)
{
    const std::uint8_t channel = packet.GetChannel();
    if (channel != kChannelCharacterLoginReply && channel != kChannelAccountReply)
        return;
    const std::uint8_t code = packet.ReadByte();
    // Code 8 has two meanings: name taken on the login reply channel, all slots filled on the
    // account one. Other pairs leave the stage running.
    if (channel == kChannelCharacterLoginReply && code == 8)
        FinishWithError("@lang:CharacterCreation.CharacterAlreadyExists");
    else if (channel == kChannelCharacterLoginReply && code == 9)
        FinishDefault(true);
    else if (channel == kChannelAccountReply && code == 8)
        FinishWithError("@lang:CharacterCreation.AllSlotsFilled");
}

} // namespace Corvanth
