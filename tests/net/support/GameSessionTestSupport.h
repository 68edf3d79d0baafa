/*
 * Deliver turns a channel number and raw bytes into a packet and passes it to the session's
 * HandlePacket. In FakeGameSession, OfferPacket gets the first chance at it, and only a declined
 * packet reaches the dispatch that logs or throws. The session's questions about the world are
 * answered from public fields, which a test fills before delivering and inspects afterwards. The
 * calendar day and weather setters write the same fields their getters read, so a change made by
 * the session shows up in both places.
 */
#pragma once
// A game session for tests: records the chat lines it is asked to send and the channels its
// own dispatch saw, after the packet handlers declined them; its game model is a set of test
// objects with sprite ids.

#include "core/GC.h"
#include "net/session/GameSession.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

// A world object of the test game model.
class FakeWorldObject : public virtual GCObject
{
public:
    FakeWorldObject(std::int32_t spriteId, bool player) : spriteId(spriteId), player(player) {}
    std::int32_t spriteId;
    bool player;
};

// The using declarations republish inherited members so tests can call them directly. The
// inherited constructors leave the fields below at their default initialisers.
class FakeGameSession : public GameSession
{
public:
    using GameSession::CreateMarketQuery;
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
        // Thrown before the push below, so a failing packet leaves no entry in dispatched.
        if (packet.GetChannel() == kFailingChannel)
            throw std::runtime_error("broken reply");
        // Reading consumes the byte. A declined packet on channel 12 with payload 7, 9 is logged
        // as {12, 7}, and an empty one as {12, -1}.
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
        // Assigned even when the result is false, so the caller's old text is cleared.
        text = caption;
        return !caption.empty();
    }

    bool IsMapPatchPending() const override { return false; }
    PostOfficeModel* OpenPostOffice() override { return nullptr; }
    void GetOnlinePlayers(std::vector<OnlinePlayer>& players) const override { players = onlinePlayers; }
    bool IsPlayer(GCObject* object) const override
    {
        // GCObject is a virtual base, so a static_cast down is not possible. Null and objects of
        // other types yield null and count as non-players.
        auto* worldObject = dynamic_cast<FakeWorldObject*>(object);
        return worldObject != nullptr && worldObject->player;
    }
    ChatNotificationModel* GetChatNotifications() override { return nullptr; }
    GCObject* CreateEquipmentModel() override { return nullptr; }
    GCObject* CreateGmOperations() override { return nullptr; }
    GCObject* CreateReligionRequests() override { return nullptr; }
    std::int32_t GetCalendarDay() const override { return calendarDay; }
    std::int32_t GetTimeOfDay() const override { return 0; }
    void SetCalendarDay(std::int32_t day) override { calendarDay = day; }
    void SetWeatherCode(std::uint16_t code) override { weatherCode = code; }
    std::int32_t GetSpriteId(GCObject* object) const override
    {
        auto* worldObject = dynamic_cast<FakeWorldObject*>(object);
        return worldObject != nullptr ? worldObject->spriteId : -1;
    }
    GCObject* GetOwnCharacter() const override { return ownCharacter; }
    bool IsCurrentMap(std::int32_t map) const override { return map == currentMap; }
    MarketQuery* CreateMarketQuery(std::string_view category) override
    {
        // Copies the category, since the view may not outlive the call; repeated requests stay as
        // separate entries in call order.
        marketsMade.emplace_back(category);
        return nullptr;
    }

    void Trace() override
    {
        GameSession::Trace();
        // The raw pointer alone keeps nothing alive, so it is reported on every trace.
        GC::AddRoot(ownCharacter);
    }

    std::vector<OnlinePlayer> onlinePlayers;
    std::int32_t calendarDay = 0;
    FakeWorldObject* ownCharacter = nullptr;
    std::int32_t currentMap = 0;
    std::vector<std::string> marketsMade;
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
        // Memberwise equality lets a test compare the whole log with an expected list.
        bool operator==(const Dispatched&) const = default;
    };
    std::vector<Dispatched> dispatched;
    std::vector<std::u16string> chatLines;
};

// Hands one packet to the session as the network client does.
inline void Deliver(GameSession& session, std::uint8_t channel, std::vector<std::uint8_t> payload)
{
    // Size stays 0; only the capacity grows, because data() on an empty vector may be null.
    payload.reserve(1); // a payload pointer even for an empty packet
    ipacket packet(channel, payload.data(), static_cast<std::uint32_t>(payload.size()));
    // The packet and its bytes are locals, valid only until HandlePacket returns.
    NetworkPacketEventArgs args(&packet);
    session.HandlePacket(args);
}

} // namespace Corvanth::Testing
