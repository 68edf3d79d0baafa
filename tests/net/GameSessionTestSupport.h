#pragma once
// A game session for tests: records the chat lines it is asked to send and the channels its
// own dispatch saw, after the packet handlers declined them.

#include "net/GameSession.h"
#include "net/NetworkClient.h"
#include "net/ipacket.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

class FakeGameSession : public GameSession
{
public:
    using GameSession::Execute;
    using GameSession::GameSession;
    using GameSession::OnFailed;
    using GameSession::OnPacketReceived;
    using GameSession::OnSucceeded;

    void HandlePacket(NetworkPacketEventArgs& args) override
    {
        if (OfferPacket(args))
            return;
        ipacket& packet = *args.GetPacket();
        if (packet.GetChannel() == kFailingChannel)
            throw std::runtime_error("broken reply");
        dispatched.push_back({packet.GetChannel(), packet.HasMore() ? packet.ReadByte() : -1});
    }
    void SendChat(const std::u16string& line) override { chatLines.push_back(line); }

    void GetScreenEffectTimes(float& shake, float& sway) const override
    {
        shake = shakeSeconds;
        sway = swaySeconds;
    }
    void GetStorm(std::uint8_t& flags, float& rate) const override
    {
        flags = stormFlags;
        rate = stormRate;
    }
    float GetSkyLevel() const override { return skyLevel; }
    std::uint16_t GetWeatherCode() const override { return weatherCode; }
    std::string GetAmbientSoundName() const override { return ambientSound; }
    bool PickAmbientEffectSound(std::string&) override { return false; }
    bool GetCaption(std::u16string& text) const override
    {
        text = caption;
        return !caption.empty();
    }

    float shakeSeconds = 0.0f;
    float swaySeconds = 0.0f;
    std::uint8_t stormFlags = 0;
    float stormRate = 0.0f;
    float skyLevel = 1.0f;
    std::uint16_t weatherCode = 0;
    std::string ambientSound = "wind";
    std::u16string caption;

    static constexpr int kFailingChannel = 66;
    struct Dispatched
    {
        int channel;
        int firstByte;
        bool operator==(const Dispatched&) const = default;
    };
    std::vector<Dispatched> dispatched;
    std::vector<std::u16string> chatLines;
};

// Hands one packet to the session as the network client does.
inline void Deliver(GameSession& session, std::uint8_t channel, std::vector<std::uint8_t> payload)
{
    payload.reserve(1); // a payload pointer even for an empty packet
    ipacket packet(channel, payload.data(), static_cast<std::uint32_t>(payload.size()));
    NetworkPacketEventArgs args(&packet);
    session.HandlePacket(args);
}

} // namespace Corvanth::Testing
