#include "NegotiationStage.h"

#include "net/wire/GameChannels.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ProtocolConstants.h"
#include "net/wire/opacket.h"

namespace Corvanth
{

namespace
{

constexpr std::uint8_t kCompleteChannel = kChannelNegotiationComplete;
constexpr std::uint8_t kChallengeChannel = kChannelNegotiationChallenge;
constexpr std::uint8_t kAnswerChannel = kChannelNegotiationAnswer;

} // namespace

NegotiationStage::NegotiationStage(NetService* service, ConnectionStage* previous)
    : ConnectionStage(service, previous)
{
}

void NegotiationStage::Execute()
{
    // The server opens the negotiation; the stage only listens.
    StartListening();
}

void NegotiationStage::OnStopped()
{
    StopListening();
}

void NegotiationStage::OnPacketReceived(NetworkPacketEventArgs& args)
{
    ipacket& packet = *args.GetPacket();
    if (packet.GetChannel() == kCompleteChannel)
    {
        FinishDefault(true);
        return;
    }
    if (packet.GetChannel() != kChallengeChannel)
        return;
    packet.Unscramble();
    const std::uint32_t code1 = packet.ReadMedium();
    const std::uint32_t code2 = packet.ReadMedium();
    opacket answer(kAnswerChannel);
    answer.WriteBytes("Wi", 2);
    // Sums above the medium limit are clamped by the encoder, as the server expects.
    answer.WriteMedium(code2 + kChallengeAddendB);
    answer.WriteMedium(code1 + kChallengeAddendA);
    SendPacket(answer);
}

} // namespace Corvanth
