#pragma once
// The game session of the client: the last stage of the login chain while a character is in the
// game. It keeps the own player and the state of the world that no sprite holds (online table,
// light, weather, clock, music, target prompt), dispatches every packet of the game connection
// by channel after the packet handlers declined it, turns server messages into language keys,
// and sends the in-game commands and chat. Collectable; main thread only.

#include "game/session/messages/ServerMessages.h"
#include "net/session/GameSession.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Corvanth
{

class ArtArchiveManager;
class Creature;
class GameViewHooks;
class ObjectStorage;
class PropertyChangedEventArgs;
class SessionSprites;
class SpellEventArgs;
class Sprite;
class StorageObject;
struct ServerMessage;

namespace Model
{
class Creature;
class Player;
class SelectedActionEventArgs;
} // namespace Model

// What the session is built over besides the net service; the hooks outlive the session.
struct GameSessionResources
{
    static constexpr const char* kDefaultPlayerTemplate = "Data/Creatures/Templates/Creature.xml";

    ObjectStorage* storage = nullptr;
    ArtArchiveManager* artArchives = nullptr;
    GameViewHooks* hooks = nullptr;
    std::string playerTemplatePath = kDefaultPlayerTemplate;
};

// Told once whether the spell or skill use it stands for succeeded (the status line "You
// successfully ..." or "You fail to ...").
class SkillUseListener : public virtual GCObject
{
public:
    virtual void OnSkillUseResult(bool succeeded) = 0;

protected:
    ~SkillUseListener() override = default;
};

class ClientGameSession : public GameSession, private ServerMessageSink
{
public:
    static constexpr std::int64_t kPositionReportMilliseconds = 5000;
    static constexpr std::int64_t kKeepAliveMilliseconds = 20000;
    static constexpr std::int64_t kTradeTickMilliseconds = 1000;
    static constexpr float kLastMinuteOfDay = 1439.9f;
    static constexpr float kMinutesPerSecond = 0.4940711f;

    // A null service throws the argument-null error; so do missing storage or hooks, and a
    // sprite manager that is not a SessionSprites.
    ClientGameSession(NetService* service, ConnectionStage* previous, const GameSessionResources& resources);

    void HandlePacket(NetworkPacketEventArgs& args) override;
    void SendChat(const std::u16string& line) override;
    // Raises PacketReceived and tells whether a handler consumed the packet.
    bool RaisePacketReceived(NetworkPacketEventArgs& args) { return OfferPacket(args); }

    // The own player, created on the first call; never null while the session exists.
    Model::Player* GetPlayer();
    // Null before GetPlayer made one.
    Model::Player* FindPlayer() const;
    // The map id of the own player's space; false when the player lies in no space.
    bool GetCurrentMap(std::int32_t& map) const;
    SessionSprites* GetSprites() const { return m_sprites; }
    StorageObject* GetPlayerTemplate() const { return m_playerTemplate; }
    StorageObject* GetPlayerTemplateParent() const { return m_playerTemplateParent; }
    GameViewHooks& GetHooks() const { return *m_hooks; }

    // The position report of channel 4, then the removal of far sprites.
    void SendPositionReport();

    // Pending skill uses, told by the next status line that says how a use went.
    void AddPendingSkillUse(SkillUseListener* listener);
    void RemovePendingSkillUse(SkillUseListener* listener);

    // The online-player table (channel 4).
    void SetOnlinePlayer(std::uint8_t id, std::u16string name);
    std::u16string GetOnlinePlayerName(std::uint8_t id) const;

    // State read by the windows and the game view.
    std::uint16_t GetChatNotificationMask() const { return m_chatMask; }
    float GetBrightness() const { return m_brightness; }
    float GetBrightnessTarget() const { return m_brightnessTarget; }
    float GetTimeOfDayMinutes() const { return m_timeOfDay; }
    std::int32_t GetYear() const { return m_year; }
    void SetYear(std::int32_t year) { m_year = year; }
    void GetCountdowns(float& sway, float& shake) const;
    void GetWeather(std::uint8_t& kind, float& intensity) const;
    const std::string& GetMusicPath() const { return m_musicPath; }
    bool PickAmbientSound(std::string& path);

    // GameSession's questions.
    bool IsMapPatchPending() const override { return false; }
    PostOfficeModel* OpenPostOffice() override { return nullptr; }
    void GetOnlinePlayers(std::vector<OnlinePlayer>& players) const override;
    bool IsPlayer(GCObject* object) const override;
    ChatNotificationModel* GetChatNotifications() override { return nullptr; }
    GCObject* CreateEquipmentModel() override { return nullptr; }
    GCObject* CreateGmOperations() override;
    std::int32_t GetCalendarDay() const override { return m_date; }
    std::int32_t GetTimeOfDay() const override { return static_cast<std::int32_t>(m_timeOfDay); }
    void SetCalendarDay(std::int32_t day) override { m_date = day; }
    void SetWeatherCode(std::uint16_t code) override;
    void GetScreenEffectTimes(float& shakeSeconds, float& swaySeconds) const override;
    void GetStorm(std::uint8_t& flags, float& rate) const override;
    float GetSkyLevel() const override { return m_brightness; }
    std::uint16_t GetWeatherCode() const override { return m_weatherKind; }
    std::string GetAmbientSoundName() const override { return m_musicPath; }
    bool PickAmbientEffectSound(std::string& sound) override { return PickAmbientSound(sound); }
    bool GetCaption(std::u16string& caption) const override;

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientGameSession); }

protected:
    ~ClientGameSession() override = default;

    std::int32_t GetSpriteId(GCObject* object) const override;
    GCObject* GetOwnCharacter() const override;
    bool IsCurrentMap(std::int32_t map) const override;
    MarketQuery* CreateMarketQuery(std::string_view category) override;

    // The per-frame update of the stage.
    void OnUpdate() override;

private:
    std::int64_t Now() const;
    void ReportFirstContact();
    void Dispatch(ipacket& packet);
    void RaiseMessage(ServerMessage message);

    // Channels.
    void OnTextLine(ipacket& packet);
    void OnPlayerSpeech(ipacket& packet);
    void OnCreatureSpeech(ipacket& packet);
    void OnSpawnRecord(ipacket& packet);
    void OnGameMasterTag(ipacket& packet);
    void OnNotice(ipacket& packet);
    void OnLocationSignal(ipacket& packet);
    void OnFeatureReply(ipacket& packet);
    void OnLight(ipacket& packet);
    void OnWeather(ipacket& packet);
    void OnClock(ipacket& packet);
    void OnShake(ipacket& packet);
    void OnSway(ipacket& packet);
    void OnMusic(ipacket& packet);

    // The own player's events.
    void OnPlayerMoved();
    void OnPlayerPropertyChanged(PropertyChangedEventArgs& args);
    void OnSelectedActionRequested(Model::Creature* sender, Model::SelectedActionEventArgs& args);
    void OnSpellCastRequested(::Corvanth::Creature* sender, SpellEventArgs& args);

    // ServerMessageSink.
    std::u16string GetOwnPlayerName() const override;
    void ForwardChat(std::uint8_t kind, std::u16string_view text, std::u16string_view sender,
                     std::uint16_t flags) override;
    void ForwardPresence(std::uint8_t kind, std::u16string_view name, std::uint16_t flags) override;
    void TellPendingSkillUses(bool succeeded) override;

    SessionSprites* m_sprites = nullptr;
    GameViewHooks* m_hooks = nullptr;
    ObjectStorage* m_storage = nullptr;
    StorageObject* m_playerTemplateParent = nullptr;
    StorageObject* m_playerTemplate = nullptr;
    Model::Player* m_player = nullptr;

    std::map<std::uint8_t, std::u16string> m_onlinePlayers;
    std::set<SkillUseListener*> m_pendingSkillUses;
    std::uint16_t m_chatMask = 0;

    std::string m_musicPath;
    std::uint16_t m_ambientSounds[2] = {};
    float m_brightnessTarget = -1.0f;
    float m_brightness = 1.0f;
    std::uint8_t m_weatherKind = 0;
    float m_weatherIntensity = 0.0f;
    float m_swayCountdown = 0.0f;
    float m_shakeCountdown = 0.0f;
    std::int32_t m_date = 0;
    std::int32_t m_year = 0;
    float m_timeOfDay = 0.0f;

    bool m_promptActive = false;
    std::int32_t m_promptMap = -1;
    std::u16string m_promptText;

    std::int64_t m_keepAliveTime = 0;
    std::int64_t m_positionReportTime = 0;
    // The network clock starts at 0, so a time of 0 cannot mean "never reported".
    bool m_positionReported = false;
    std::int64_t m_tradeTickTime = 0;
    std::int64_t m_lastUpdateTime = -1;
};

} // namespace Corvanth
