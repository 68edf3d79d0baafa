/*
 * Logs one character in and ends on the server's one-character code. Execute checks encryption,
 * subscribes and then sends name, scrambled password and parental-control settings; the matching
 * replies reach OnReply, and OnStopped ends the subscription once the stage finishes either way.
 */
#include "CharacterLoginStage.h"

#include "core/Text.h"
#include "ClientNetService.h"
#include "net/session/NetNeighbours.h"
#include "net/wire/GameChannels.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/opacket.h"

namespace Corvanth
{

CharacterLoginStage::CharacterLoginStage(NetService* service, ConnectionStage* previous, std::u16string name,
                                         std::u16string password)
    : ConnectionStage(service, previous), m_name(std::move(name)), m_password(std::move(password))
{
}

void CharacterLoginStage::Execute()
{
    if (!RequireEncryptedConnection())
        return;
    StartListening();
    Send();
}

void CharacterLoginStage::Send()
{
    int playMode = 0;
    std::u16string friendsList;
    // A service of another type has no parental controls to ask; the request then goes out with
    // play mode 0 and an empty friends list.
    if (auto* client = dynamic_cast<ClientNetService*>(GetService()))
    {
        playMode = client->GetParentalControls().GetPlayMode();
        friendsList = client->GetParentalControls().GetFriendsList();
    }
    // The scrambling changes its argument, so a copy keeps m_password fit for a repeated Send.
    std::u16string password = m_password;
    ScrambleCharacterPassword(password);
    opacket request(kChannelCharacterLogin);
    request.WriteString(ToLatin1(m_name), 12, ' ');
    request.WriteString(ToLatin1(password), 12, ' ');
    request.WriteByte(0);
    // The wire value differs from the setting: mode 1 is sent as 1, mode 2 as 3, and anything else
    // as 0.
    request.WriteByte(playMode == 1 ? 1 : playMode == 2 ? 3 : 0);
    request.WriteText(ToLatin1(friendsList));
    SendPacket(request);
}

void CharacterLoginStage::OnStopped()
{
    StopListening();
}

void CharacterLoginStage::OnPacketReceived(NetworkPacketEventArgs& args)
{
    if (args.GetPacket()->GetChannel() == kChannelCharacterLoginReply)
        OnReply(*args.GetPacket());
}

void CharacterLoginStage::OnReply(ipacket& packet)
{
    switch (packet.ReadByte())
    {
    case '!':
        FinishWithError("@lang:CharacterLogin.IncorrectPassword");
        break;
    case '?':
        FinishWithError("@lang:CharacterLogin.CharacterNotFound");
        break;
    case '[':
        FinishWithError("@lang:AccountLogin.IPBanned");
        break;
    // The server's own text is read and dropped; the user gets the fixed message instead.
    case 'j':
        packet.ReadRestAsString();
        FinishWithError("@lang:AccountLogin.AccountInUse");
        break;
    // The only code that makes the stage ready. The fields after it are read past and not kept.
    case '^':
        packet.ReadShort();
        packet.ReadShort();
        packet.ReadByte();
        packet.ReadMedium();
        FinishDefault(true);
        break;
    // Codes not listed, such as the 8 and 9 that character creation gets on this channel, leave
    // the stage running.
    default:
        break;
    }
}

} // namespace Corvanth
