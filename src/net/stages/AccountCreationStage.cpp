/*
 * Sends one account-creation request and lets the server's code end the stage. Execute checks
 * encryption, runs the base and sends; OnPacket later picks the answer off the account reply
 * channel.
 */
#include "AccountCreationStage.h"

#include "core/Text.h"
#include "net/wire/GameChannels.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"

namespace Corvanth
{

AccountCreationStage::AccountCreationStage(NetService* service, ConnectionStage* previous,
                                           std::u16string account, std::u16string password,
                                           std::u16string email)
    : RequestStage(service, previous), m_account(std::move(account)), m_password(std::move(password)),
      m_email(std::move(email))
{
}

void AccountCreationStage::Execute()
{
    // A failed check has already finished the stage with an error, so nothing may follow it.
    if (!RequireEncryptedConnection())
        return;
    RequestStage::Execute();
    opacket request(kChannelAccountRequest);
    // The leading byte tells the requests on this channel apart: 0 here, 1 for the login, 4 for
    // the character list.
    request.WriteByte(0);
    request.WriteString(ToLatin1(m_account), 15);
    request.WriteString(ToLatin1(m_password), 15);
    request.WriteString(ToLatin1(m_email), 30);
    SendPacket(request);
}

void AccountCreationStage::OnPacket(ipacket& packet)
{
    if (packet.GetChannel() != kChannelAccountReply)
        return;
    switch (packet.ReadByte())
    {
    case 0:
        FinishWithError("@lang:AccountCreation.AccountAlreadyExists");
        break;
    case 2:
        FinishDefault(true);
        break;
    case 10:
        FinishWithServerText(packet.ReadRestAsString());
        break;
    // An unknown code leaves the stage running, so a later reply can still end it.
    default:
        break;
    }
}

} // namespace Corvanth
