/*
 * Sends one request with the account name in Latin-1 and turns the result code in the reply into
 * the outcome of the stage.
 */
#include "LostPasswordStage.h"

#include "core/Text.h"
#include "net/wire/GameChannels.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"

namespace Corvanth
{

LostPasswordStage::LostPasswordStage(NetService* service, ConnectionStage* previous, std::u16string account)
    : RequestStage(service, previous), m_account(std::move(account))
{
}

void LostPasswordStage::Execute()
{
    RequestStage::Execute();
    opacket request(kChannelFeatureRequest);
    request.WriteByte('H');
    request.WriteText(ToLatin1(m_account));
    SendPacket(request);
}

void LostPasswordStage::OnPacket(ipacket& packet)
{
    // The second byte is read only on the reply channel. Result 0 succeeds, 1 and 2 fail with
    // their own texts, and another value leaves the stage waiting.
    if (packet.GetChannel() != kChannelFeatureReply || packet.ReadByte() != 'H')
        return;
    switch (packet.ReadByte())
    {
    case 0:
        FinishDefault(true);
        break;
    case 1:
        FinishWithError("@lang:Velmor.AccountPassword.UnableToSend");
        break;
    case 2:
        FinishWithError("@lang:Velmor.AccountPassword.AlreadySent");
        break;
    default:
        break;
    }
}

} // namespace Corvanth
