#pragma once
// The abstract in-game session: the last stage of the login chain, through which the windows
// and tools talk to the game; it offers every packet to the registered packet handlers before
// its own channel dispatch and tells the windows about opened models through its events. Main
// thread only.

#include "SessionWorld.h"
#include "SpawnInfo.h"
#include "core/Event.h"
#include "core/TagSet.h"
#include "net/bridge/ChatBridge.h"
#include "net/stages/ConnectionStage.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class ChatNotificationModel;
class GmUploadQuery;
class MarketQuery;
class NpcScriptLoaderQuery;
class NpcScriptUploadQuery;
class PostOfficeModel;
class RequestPacketEventArgs;
class SessionSpriteManager;
class opacket;

// The argument of the events that hand a new model or request to the windows; never null.
class ModelEventArgs : public EventArgs
{
public:
    explicit ModelEventArgs(GCObject* model);
    GCObject* GetModel() const { return m_model; }

private:
    GCObject* m_model;
};

// A place marked on the minimap: the space of the own character (never null), the cell and
// level, and whether the minimap window should show itself.
class MinimapPingEventArgs : public EventArgs
{
public:
    MinimapPingEventArgs(GCObject* space, std::int32_t x, std::int32_t y, std::int32_t level, bool show);
    GCObject* GetSpace() const { return m_space; }
    std::int32_t GetX() const { return m_x; }
    std::int32_t GetY() const { return m_y; }
    std::int32_t GetLevel() const { return m_level; }
    bool GetShow() const { return m_show; }

private:
    GCObject* m_space;
    std::int32_t m_x;
    std::int32_t m_y;
    std::int32_t m_level;
    bool m_show;
};

// One entry of the online-player table.
struct OnlinePlayer
{
    std::u16string name;
    std::int32_t id = 0;
};

// The 48-bit linear congruential generator of drand48 (31-bit output) with the uniform integer
// rule of the weather: the same seed gives the same weather on every run.
class Rand48
{
public:
    explicit Rand48(std::uint32_t seed = 1) { Seed(seed); }
    void Seed(std::uint32_t seed);
    // The next 31-bit output.
    std::uint32_t Next();
    // Uniform over [low, high] by rejection.
    std::int32_t UniformInt(std::int32_t low, std::int32_t high);

private:
    std::uint64_t m_state = 0;
};

class GameSession : public ConnectionStage, public TagSet, public ChatLineSender
{
public:
    static constexpr int kNpcNameLimit = 16;

    // Builds the session's sprite manager from the service (argument-null error when the
    // service makes none).
    GameSession(NetService* service, ConnectionStage* previous);

    // Offers the packet to the subscribed packet handlers, oldest first; true when one took it.
    bool OfferPacket(NetworkPacketEventArgs& args);
    // The session's dispatch of one packet of the game connection; an implementation calls
    // OfferPacket first and skips its own channel switch when that returns true.
    virtual void HandlePacket(NetworkPacketEventArgs& args) = 0;
    // One chat line to the game server, the first word being the chat command.
    void SendChat(const std::u16string& line) override = 0;

    // Sends on the service's current network client (argument-null error without one).
    int Send(const opacket& packet) const { return SendPacket(packet); }
    // The argument-null error when the service has no network client. Requests check it before
    // they subscribe, so that a refused request leaves no handler on the session.
    void RequireClient() const;

    // A load of the named script, already sent.
    NpcScriptLoaderQuery* RequestNpcScript(std::u16string_view name);
    // An idle save; the editor subscribes, then calls Send.
    NpcScriptUploadQuery* NewNpcScriptUpload();
    int GetNpcNameLimit() const { return kNpcNameLimit; }
    // A GM file upload, already sent; its reply on channel 97 finishes it.
    GmUploadQuery* StartGmUpload(std::uint8_t kind, std::uint16_t id, std::span<const std::uint8_t> bytes);

    // What the implementation answers from its map patcher, its tables and the game model.
    // True while the map patcher still has sectors queued or in transfer.
    virtual bool IsMapPatchPending() const = 0;
    // A new post-office model for writing mail, kept as the current one.
    virtual PostOfficeModel* OpenPostOffice() = 0;
    // The online players except the own character, sorted.
    virtual void GetOnlinePlayers(std::vector<OnlinePlayer>& players) const = 0;
    // The object is a live object of type "Player".
    virtual bool IsPlayer(GCObject* object) const = 0;
    // The chat-notification settings (categories with on/off bits).
    virtual ChatNotificationModel* GetChatNotifications() = 0;
    // A new equipment-slot model bound to the sprite manager and the network client.
    virtual GCObject* CreateEquipmentModel() = 0;
    // A new object with the GM commands of the in-game tools, bound to the network client and
    // the session.
    virtual GCObject* CreateGmOperations() = 0;
    // A new object with the religion requests (channel 170), bound to the network client and the
    // session; the argument-null error without a network client.
    virtual GCObject* CreateReligionRequests() = 0;
    // The day of the game calendar.
    virtual std::int32_t GetCalendarDay() const = 0;
    // Minutes since midnight of the game clock, truncated.
    virtual std::int32_t GetTimeOfDay() const = 0;
    virtual void SetCalendarDay(std::int32_t day) = 0;
    virtual void SetWeatherCode(std::uint16_t code) = 0;
    // The season override of the local "~season" command: a position in the year of 65536 steps.
    void SetSeason(std::uint16_t season) { m_season = season; }
    std::uint16_t GetSeason() const { return m_season; }

    // The party invitation (channel 21: 74, the player's id), sent only when the object is a
    // player and the trimmed name is in the online table (A-Z compared without case); true
    // when sent.
    virtual bool SendNamedPlayerCommand(GCObject* object, std::u16string_view name);
    // The two objects are different and both live players.
    virtual bool ArePlayers(GCObject* first, GCObject* second) const;
    // The trade request: channel 16: 43, 251, the low byte of the player's sprite id.
    virtual void RequestTrade(GCObject* player);
    // The listings of "Weapons", "Armor", "Spells" or "Other", already requested; any other
    // name raises RuntimeException "Unknown market requested." before anything is made.
    virtual MarketQuery* RequestMarket(std::string_view category);
    // The spawn editor's save on channel 29, sent only for a spawn of the current map.
    virtual void SendSpawn(const SpawnInfo& spawn);
    // Channel 71: 0, sent only for the own character.
    virtual void SendChannel71ForOwnPlayer(GCObject* object);
    SessionSpriteManager* GetSpriteManager() const { return m_spriteManager; }

    // The minimap click: false, and nothing sent, for x or y outside 0..32767 or z outside 0..255.
    virtual bool SendPositionCommand(std::int32_t x, std::int32_t y, std::int32_t z);
    virtual bool SendChannel21Code76();
    virtual bool SendChannel21Toggle(bool on);
    virtual void SendSpawnSearch(std::uint8_t kind, std::uint16_t value);
    virtual void RequestGuildList();
    virtual void OpenMailbox();
    virtual void RequestWhoList();
    // "Strength", "Defense", "Agility", "Intelligence", "Magic" or "Stamina".
    virtual void RaiseStat(std::string_view stat);

    // The weather's random draws: the generator's output as a float in [0, 1).
    float NextRandom();
    Rand48& GetRandom() { return m_random; }

    // The world of the session's sprite manager; set by the implementation once it made one.
    void SetWorld(SessionWorld* world) { m_world = world; }
    SessionWorld* GetWorld() const { return m_world; }
    // An effect of the weather or the server at a cell of the space, when the cell lies inside
    // the space's tile map: effect number 30200 + kind, started the delay in the past.
    void SpawnEffectAt(WorldSpace& space, std::int32_t x, std::int32_t y, std::int32_t kind, float delay);
    // The four weather steps of one frame on the first game view: ambient sounds, sway,
    // lightning, caption. Nothing happens (and nothing is drawn) without a view.
    void RunWeather(float frameStep);

    // What the weather reads of the implementation.
    virtual void GetScreenEffectTimes(float& shakeSeconds, float& swaySeconds) const = 0;
    // Flags: 1 single lightning, 2 lightning burst, 4 thunder; rate per second.
    virtual void GetStorm(std::uint8_t& flags, float& rate) const = 0;
    virtual float GetSkyLevel() const = 0;
    virtual std::uint16_t GetWeatherCode() const = 0;
    virtual std::string GetAmbientSoundName() const = 0;
    virtual bool PickAmbientEffectSound(std::string& sound) = 0;
    virtual bool GetCaption(std::u16string& caption) const = 0;

    float GetFlash() const { return m_flash; }
    float GetThunderCountdown() const { return m_thunderCountdown; }
    float GetSwayLevel() const { return m_swayLevel; }
    float GetSwayPhase() const { return m_swayPhase; }

    // Lets go of the network client's packet and disconnect events, where registered.
    void Unsubscribe();
    // Raises Disconnected for a connection loss that came during a collection, once the
    // collection is over; called from every update.
    void RaisePendingDisconnect();

    Event<GameSession, ModelEventArgs>& BankOpened() { return m_bankOpened; }
    Event<GameSession, ModelEventArgs>& BuyMarketOpened() { return m_buyMarketOpened; }
    Event<GameSession, ModelEventArgs>& ConversationOpened() { return m_conversationOpened; }
    Event<GameSession, EventArgs>& ConversationClosed() { return m_conversationClosed; }
    Event<GameSession, EventArgs>& MessageReceived() { return m_messageReceived; }
    Event<GameSession, EventArgs>& NoticeReceived() { return m_noticeReceived; }
    Event<GameSession, SpawnEventArgs>& SpawnReceived() { return m_spawnReceived; }
    Event<GameSession, ModelEventArgs>& GuildListOpened() { return m_guildListOpened; }
    Event<GameSession, ModelEventArgs>& GuildOpened() { return m_guildOpened; }
    Event<GameSession, EventArgs>& Disconnected() { return m_disconnected; }
    Event<GameSession, ModelEventArgs>& MailboxOpened() { return m_mailboxOpened; }
    Event<GameSession, MinimapPingEventArgs>& MinimapPing() { return m_minimapPing; }
    Event<GameSession, ModelEventArgs>& WhoListReceived() { return m_whoListReceived; }
    Event<GameSession, ModelEventArgs>& SellMarketOpened() { return m_sellMarketOpened; }
    Event<GameSession, ModelEventArgs>& SkillCreationRequested() { return m_skillCreationRequested; }
    Event<GameSession, ModelEventArgs>& SnoopingOpened() { return m_snoopingOpened; }
    Event<GameSession, ModelEventArgs>& TradeOpened() { return m_tradeOpened; }
    Event<GameSession, RequestPacketEventArgs>& RequestPacket() { return m_requestPacket; }

    virtual void RaiseBankOpened(ModelEventArgs& args);
    virtual void RaiseBuyMarketOpened(ModelEventArgs& args);
    virtual void RaiseConversationOpened(ModelEventArgs& args);
    virtual void RaiseConversationClosed(EventArgs& args);
    virtual void RaiseMessageReceived(EventArgs& args);
    virtual void RaiseNoticeReceived(EventArgs& args);
    virtual void RaiseSpawnReceived(SpawnEventArgs& args);
    virtual void RaiseGuildListOpened(ModelEventArgs& args);
    virtual void RaiseGuildOpened(ModelEventArgs& args);
    virtual void RaiseDisconnected(EventArgs& args);
    virtual void RaiseMailboxOpened(ModelEventArgs& args);
    virtual void RaiseMinimapPing(MinimapPingEventArgs& args);
    virtual void RaiseWhoListReceived(ModelEventArgs& args);
    virtual void RaiseSellMarketOpened(ModelEventArgs& args);
    virtual void RaiseSkillCreationRequested(ModelEventArgs& args);
    virtual void RaiseSnoopingOpened(ModelEventArgs& args);
    virtual void RaiseTradeOpened(ModelEventArgs& args);
    virtual void RaiseRequestPacket(RequestPacketEventArgs& args);

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(GameSession); }

protected:
    ~GameSession() override = default;

    // What the commands need of the game model: the sprite id of a world object, the own
    // character (null before it is known), and whether a map is the player's current one.
    virtual std::int32_t GetSpriteId(GCObject* object) const = 0;
    virtual GCObject* GetOwnCharacter() const = 0;
    virtual bool IsCurrentMap(std::int32_t map) const = 0;
    // A new market query of a known category, listening, its request sent.
    virtual MarketQuery* CreateMarketQuery(std::string_view category) = 0;

    // The game session cannot be cancelled while it runs.
    void OnCancel() override;
    // Runs the weather while the stage is ready.
    void OnUpdate() override;
    void Execute() override;
    void OnSucceeded(SuccessEventArgs& args) override;
    void OnFailed(TextEventArgs& args) override;
    void OnLost(TextEventArgs& args) override;
    void OnRestoreFailed(TextEventArgs& args) override;
    // Exceptions never leave the packet path: a failing packet is logged in one line and dropped.
    void OnPacketReceived(NetworkPacketEventArgs& args) override;

private:
    // A new sprite manager of the world with the service's network client, file system and its
    // second and third application objects.
    void CreateSpriteManager();
    void OnClientDisconnected();
    void RunAmbientSounds(WeatherView& view, float frameStep);
    void RunSway(WeatherView& view, float frameStep);
    void RunLightning(WeatherView& view, float frameStep);
    void RunCaption(WeatherView& view);

    Event<GameSession, ModelEventArgs> m_bankOpened;
    Event<GameSession, ModelEventArgs> m_buyMarketOpened;
    Event<GameSession, ModelEventArgs> m_conversationOpened;
    Event<GameSession, EventArgs> m_conversationClosed;
    Event<GameSession, EventArgs> m_messageReceived;
    Event<GameSession, EventArgs> m_noticeReceived;
    Event<GameSession, SpawnEventArgs> m_spawnReceived;
    Event<GameSession, ModelEventArgs> m_guildListOpened;
    Event<GameSession, ModelEventArgs> m_guildOpened;
    Event<GameSession, EventArgs> m_disconnected;
    Event<GameSession, ModelEventArgs> m_mailboxOpened;
    Event<GameSession, MinimapPingEventArgs> m_minimapPing;
    Event<GameSession, ModelEventArgs> m_whoListReceived;
    Event<GameSession, ModelEventArgs> m_sellMarketOpened;
    Event<GameSession, ModelEventArgs> m_skillCreationRequested;
    Event<GameSession, ModelEventArgs> m_snoopingOpened;
    Event<GameSession, ModelEventArgs> m_tradeOpened;
    Event<GameSession, RequestPacketEventArgs> m_requestPacket;
    float m_thunderCountdown = 0.0f;
    float m_flash = 0.0f;
    Rand48 m_random;
    float m_swayLevel = 0.0f;
    float m_swayPhase = 0.0f;
    SessionSpriteManager* m_spriteManager = nullptr;
    SessionWorld* m_world = nullptr;
    // The client the disconnect watch was given to; compared, never followed.
    const NetworkClient* m_watchedClient = nullptr;
    bool m_disconnectPending = false;
    std::uint16_t m_season = 0;
};

} // namespace Corvanth
