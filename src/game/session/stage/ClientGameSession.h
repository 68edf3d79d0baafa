#pragma once
// The game session of the client: the last stage of the login chain while a character is in the
// game. It keeps the own player and the state of the world that no sprite holds (online table,
// light, weather, clock, music, target prompt), dispatches every packet of the game connection
// by channel after the packet handlers declined it, turns server messages into language keys,
// and sends the in-game commands and chat. Collectable; main thread only.

#include "game/session/items/ItemRecordReader.h"
#include "game/session/messages/ServerMessages.h"
#include "net/session/GameSession.h"
#include "world/messages/MessageSink.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Corvanth
{

class ArtArchiveManager;
class CellTileMap;
class ClientChatNotificationModel;
class ClientContainerModel;
class ClientMailComposeModel;
class ClientMailInboxModel;
class ClientTradeModel;
class GuildResultHandler;
class Creature;
class GridSpace;
class SpriteSpace;
class TilePositionEventArgs;
struct TilePosition;
class OwnCharacterState;
class PartyModel;
class GameViewHooks;
class MapPatcher;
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
class ItemData;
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

class ClientGameSession : public GameSession, private ServerMessageSink, private MessageSink
{
public:
    static constexpr std::int64_t kPositionReportMilliseconds = 5000;
    static constexpr std::int64_t kKeepAliveMilliseconds = 20000;
    static constexpr std::int64_t kTradeTickMilliseconds = 1000;
    static constexpr std::int64_t kMapChangeDeferralMilliseconds = 5000;
    static constexpr std::int64_t kCellChangeResendMilliseconds = 5000;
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

    // The space of the map, loaded from "Maps/nm{Map}.map" the first time; null (with one line
    // on standard error) when the file cannot be loaded.
    GridSpace* LoadMap(std::int32_t map);

    // A cell change the player caused: sent on channel 59 while the player is near it and
    // again every 5 s until the server confirms it (channel 91); true while it is kept.
    struct CellChange
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint8_t layer = 0;
        std::uint8_t map = 0;
        std::int64_t sentAt = 0;
        bool confirmed = false;
    };
    bool RequestCellChange(const CellChange& change);
    const std::vector<CellChange>& GetPendingCellChanges() const { return m_cellChanges; }

    // Pending skill uses, told by the next status line that says how a use went.
    void AddPendingSkillUse(SkillUseListener* listener);
    void RemovePendingSkillUse(SkillUseListener* listener);
    const std::set<SkillUseListener*>& GetPendingSkillUses() const { return m_pendingSkillUses; }

    // The online-player table (channel 4).
    void SetOnlinePlayer(std::uint8_t id, std::u16string name);
    std::u16string GetOnlinePlayerName(std::uint8_t id) const;
    // The first id in id order whose name equals the trimmed name, A-Z compared without case;
    // -1 when none.
    std::int32_t FindPlayerId(std::u16string_view name) const;
    PartyModel* GetParty() const { return m_party; }
    // The current trade; null before the first channel-57 packet and after a closed one.
    ClientTradeModel* GetTrade() const { return m_trade; }
    GuildResultHandler* GetGuildResults() const { return m_guildResults; }
    // The current container (channel 38); null before the first one.
    ClientContainerModel* GetContainer() const { return m_container; }
    // The current letter list (channel 100, sub-code 1); null before the first one.
    ClientMailInboxModel* GetMailInbox() const { return m_mailInbox; }

    // The item of the record at the packet's read position, through the session's item-name
    // cache; null for no item.
    Model::ItemData* ReadItemRecord(ipacket& packet) { return m_itemRecords.ReadItemRecord(packet); }

    // The target prompt of channel 183, which the game view's targeting reads and clears.
    struct TargetPrompt
    {
        bool active = false;
        std::uint16_t actionCode = 0;
        bool allowsPlayers = false;
        bool allowsMonsters = false;
        bool allowsObjects = false;
        bool locationOnly = false;
        // -1: valid on any map.
        std::int32_t map = -1;
        std::u16string text;
    };
    // True and the text while a prompt is active.
    bool GetTargetPrompt(std::u16string& text) const;
    const TargetPrompt& GetPrompt() const { return m_prompt; }
    void ClearTargetPrompt() { m_prompt.active = false; }

    // State read by the windows and the game view.
    std::uint16_t GetChatNotificationMask() const;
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
    bool IsMapPatchPending() const override;
    PostOfficeModel* OpenPostOffice() override;
    void GetOnlinePlayers(std::vector<OnlinePlayer>& players) const override;
    bool IsPlayer(GCObject* object) const override;
    ChatNotificationModel* GetChatNotifications() override;
    // A new item move model over the sprite manager and the network client.
    GCObject* CreateEquipmentModel() override;
    GCObject* CreateGmOperations() override;
    // A new ReligionRequests over the network client and this session.
    GCObject* CreateReligionRequests() override;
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
    ~ClientGameSession() override;

    std::int32_t GetSpriteId(GCObject* object) const override;
    GCObject* GetOwnCharacter() const override;
    bool IsCurrentMap(std::int32_t map) const override;
    MarketQuery* CreateMarketQuery(std::string_view category) override;

    // The per-frame update of the stage.
    void OnUpdate() override;

private:
    std::int64_t Now() const;
    void ReportFirstContact();
    void Dispatch(ipacket& packet, NetworkPacketEventArgs& args);
    void OnMapChange(ipacket& packet, NetworkPacketEventArgs& args);
    void OnCellChangeConfirmed(ipacket& packet);
    void OnProjectiles(ipacket& packet);
    void OnCellEffects(ipacket& packet);
    void OnPositionEffect(ipacket& packet);
    void OnCreatureEffect(ipacket& packet);
    void OnParticles(ipacket& packet);
    void OnSound(ipacket& packet);
    // The own player's space when it has a tile map, else null.
    SpriteSpace* GetPlayerSpace() const;
    void ResendCellChanges();
    void SendCellChange(const CellChange& change);
    // A door state the tile map lacks is a cell change to request.
    void OnDoorStateMissing(CellTileMap* sender, TilePositionEventArgs& args);
    // The change applied to its map's tile map at once: the door is closed until the server
    // says otherwise; a known state is kept.
    void ApplyCellChange(const CellChange& change);
    static void FillInDoorState(CellTileMap* tileMap, const TilePosition& cell);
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
    void OnOnlinePlayers(ipacket& packet);
    void OnParty(ipacket& packet);
    void OnPartyAccepting(ipacket& packet);
    void OnTargetPrompt(ipacket& packet);
    void OnTrade(ipacket& packet);
    void OnContainer(ipacket& packet);
    void OnWhoList(ipacket& packet);
    void OnItemList(ipacket& packet);
    void OnShop(ipacket& packet);
    void OnDialogue(ipacket& packet);
    // Takes the shown display creature out of the manager when another replaces it.
    void ShowDisplayCreature(Model::Creature*& shown, Model::Creature* next);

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

    // MessageSink: the trade's status texts go to the player's status line.
    bool Receive(GameMessageArgs& args) override;

    SessionSprites* m_sprites = nullptr;
    GameViewHooks* m_hooks = nullptr;
    ObjectStorage* m_storage = nullptr;
    StorageObject* m_playerTemplateParent = nullptr;
    StorageObject* m_playerTemplate = nullptr;
    Model::Player* m_player = nullptr;

    std::map<std::uint8_t, std::u16string> m_onlinePlayers;
    std::set<SkillUseListener*> m_pendingSkillUses;
    ClientChatNotificationModel* m_chatNotifications = nullptr;
    ClientTradeModel* m_trade = nullptr;
    // Whether the current trade was handed to the windows (its first state record).
    bool m_tradeAnnounced = false;
    GuildResultHandler* m_guildResults = nullptr;
    ClientContainerModel* m_container = nullptr;
    // The display creatures of the open shop and conversation page.
    Model::Creature* m_merchant = nullptr;
    Model::Creature* m_speaker = nullptr;
    ClientMailInboxModel* m_mailInbox = nullptr;
    ClientMailComposeModel* m_postOffice = nullptr;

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

    MapPatcher* m_patcher = nullptr;
    PartyModel* m_party = nullptr;
    std::unique_ptr<OwnCharacterState> m_ownState;
    TargetPrompt m_prompt;

    std::int64_t m_keepAliveTime = 0;
    std::int64_t m_positionReportTime = 0;
    // The network clock starts at 0, so a time of 0 cannot mean "never reported".
    bool m_positionReported = false;
    std::int64_t m_tradeTickTime = 0;
    std::int64_t m_lastUpdateTime = -1;
    // When the map change at the front of the queue was first deferred; -1 when none is.
    std::int64_t m_mapChangeDeferredSince = -1;
    std::vector<CellChange> m_cellChanges;
    ItemRecordReader m_itemRecords;
};

} // namespace Corvanth
