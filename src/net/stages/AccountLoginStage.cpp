/*
 * Logs in to an account and ends on the server's code. Execute checks encryption, subscribes and
 * only then sends; OnPacketReceived passes account replies to OnReply, and finishing leads back
 * through OnStopped to the unsubscribe.
 */
#include "AccountLoginStage.h"

#include "core/Text.h"
#include "net/wire/GameChannels.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/opacket.h"

namespace Corvanth
{

AccountLoginStage::AccountLoginStage(NetService* service, ConnectionStage* previous, std::u16string account,
                                     std::u16string password)
    : ConnectionStage(service, previous), m_account(std::move(account)), m_password(std::move(password))
{
}

void AccountLoginStage::Execute()
{
    if (!RequireEncryptedConnection())
        return;
    StartListening();
    Send();
}

// Works from the stored texts, so it can be called again without restarting the stage; it throws
// when the service has no client.
void AccountLoginStage::Send()
{
    opacket request(kChannelAccountRequest);
    request.WriteByte(1);
    request.WriteString(ToLatin1(m_account), 15);
    request.WriteString(ToLatin1(m_password), 15);
    SendPacket(request);
}

// Finish calls this on success as well as on failure, so a logged-in stage no longer sees the
// replies that later requests draw on the same channel.
void AccountLoginStage::OnStopped()
{
    StopListening();
}

void AccountLoginStage::OnPacketReceived(NetworkPacketEventArgs& args)
{
    if (args.GetPacket()->GetChannel() == kChannelAccountReply)
        OnReply(*args.GetPacket());
}

void AccountLoginStage::OnReply(ipacket& packet)
{
    switch (packet.ReadByte())
    {
    case 5:
        FinishDefault(true);
        break;
    case 3:
    case 4:
        FinishWithError("@lang:AccountLogin.AccountDoesntExistOrIncorrectPassword");
        break;
    case 9:
        FinishWithError("Unknown failure reason.");
        break;
    case 10:
        FinishWithServerText(packet.ReadRestAsString());
        break;
    default:
        break;
    }
}

} // namespace Corvanth
