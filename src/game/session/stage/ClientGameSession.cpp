/*
 * Runs the client's side of a connected game: it turns server packets into changes of the sprite
 * world, the own player, the party and the window models, and sends back positions, keep-alives
 * and cell changes. A packet is offered to the listening handlers first; what they leave is
 * copied, unscrambled if need be and dispatched by channel. OnUpdate drives the timed work, such
 * as fades, resends and trade ticks. Window models are made from a packet and handed out through
 * an event. Collected objects kept in members have to be reported in Trace.
 */
#include "ClientGameSession.h"

#include "GameViewHooks.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/stream/Stream.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/Path.h"
#include "game/model/creatures/Player.h"
#include "game/model/creatures/RelationTagSource.h"
#include "game/session/character/OwnCharacterState.h"
#include "game/session/maps/MapPatcher.h"
#include "game/session/commands/ChatLine.h"
#include "game/session/handlers/CreatureUpdateHandler.h"
#include "game/session/handlers/EquipmentUpdateHandler.h"
#include "game/session/handlers/GuildResultHandler.h"
#include "game/session/handlers/LegacyAppearance.h"
#include "game/session/handlers/MapObjectUpdateHandler.h"
#include "game/session/handlers/PlayerUpdateHandler.h"
#include "game/session/messages/MessageEventArgs.h"
#include "game/session/models/ClientChatNotificationModel.h"
#include "game/session/models/ClientContainerModel.h"
#include "game/session/models/ClientItemListModel.h"
#include "game/session/models/ClientOnlinePlayerListModel.h"
#include "game/session/models/ClientItemMoveModel.h"
#include "game/session/models/ClientMailComposeModel.h"
#include "game/session/models/ClientMailInboxModel.h"
#include "game/session/models/ClientMarketModel.h"
#include "game/session/models/ClientNpcDialogueModel.h"
#include "game/session/models/ClientNpcShopModel.h"
#include "game/session/models/ClientTradeModel.h"
#include "game/session/party/PartyModel.h"
#include "game/session/requests/ReligionRequests.h"
#include "game/session/stage/CrashRecord.h"
#include "game/session/world/FarSpriteFilter.h"
#include "game/session/world/SessionSprites.h"
#include "game/session/world/SpriteBudget.h"
#include "net/bridge/ChatBridge.h"
#include "net/stages/NetService.h"
#include "net/wire/GameChannels.h"
#include "net/wire/NetTimer.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"
#include "world/map/Map.h"
#include "world/particles/LegacyParticleSystem.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/FreeStandingEffect.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/Projectile.h"
#include "world/sprites/SpellEventArgs.h"
#include "world/sprites/SpriteFilter.h"
#include "world/sprites/SpriteListing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace Corvanth
{
namespace
{

constexpr std::uint8_t kChatChannel = kChannelChatLine;
constexpr std::uint8_t kPositionChannel = kChannelPositionReport;
constexpr std::uint8_t kKeepAliveChannel = kChannelKeepAlive;
constexpr std::uint8_t kRunOnChannel = kChannelRunOn;
constexpr std::uint8_t kRunOffChannel = kChannelRunOff;
constexpr std::uint8_t kFeatureChannel = kChannelFeatureRequest;
constexpr std::uint8_t kSafeChannel = kChannelSafeRequest;
// First byte of a speech text that shows the fixed bubble "*fizzle*" in place of any words.
constexpr std::uint8_t kFizzle = 0xF5;
// First byte of a player's speech that appears in the bubble but is not forwarded to the chat
// bridge.
constexpr std::uint8_t kBubbleOnly = 0xF6;

// The channels whose payload arrives scrambled.
constexpr bool IsScrambled(std::uint8_t channel)
{
    // These are the scrambled channels that have a case in Dispatch. Others, such as the scrambled
    // equipment channel, have none and are missing here on purpose of that pairing: a new case for
    // a scrambled channel needs its entry here too, or its method would read scrambled bytes.
    switch (channel)
    {
    case kChannelVitalsScrambled:
    case kChannelMapChangeScrambled:
    case kChannelNpcDialogueScrambled:
    case kChannelNpcShopScrambled:
    case kChannelServerMessageScrambled:
    case kChannelCellChangeConfirmedScrambled:
    case kChannelProjectilesScrambled:
    case kChannelCreatureEffectScrambled:
    case kChannelSectorNameScrambled:
    case kChannelCreatureSpeechScrambled:
        return true;
    default:
        return false;
    }
}

// Every channel the server sends in the game. Those without a case in the switch are taken by
// the packet handlers or belong to parts of the session that are not built yet; they are dropped
// without the line of an unknown channel.
constexpr std::uint8_t kKnownChannels[] = {
    kChannelTextLine,
    kChannelPlayerLeft,
    kChannelOnlinePlayers,
    kChannelVitals,
    kChannelCreatureRecords,
    kChannelCreatureDeath,
    kChannelLight,
    kChannelRemoveObject,
    kChannelPlayerDeath,
    kChannelStats,
    kChannelSpellList,
    kChannelProjectiles,
    kChannelCellEffects,
    kChannelSkillList,
    kChannelPlayerSpeech,
    kChannelMapChange,
    kChannelCreatureAttacks,
    kChannelCreatureSpeech,
    kChannelSkill,
    kChannelExperience,
    kChannelShake,
    kChannelParty,
    kChannelContainer,
    kChannelStatusMessage,
    kChannelPlayerAttacks,
    kChannelSpawnRecord,
    kChannelHouses,
    kChannelPartyAccepting,
    kChannelItemList,
    kChannelPositionEffect,
    kChannelWhoList,
    kChannelTrade,
    kChannelServerMessage,
    kChannelEmoteScrambled,
    kChannelGuildReply,
    kChannelEquipmentScrambled,
    kChannelVitalsScrambled,
    kChannelPlayerStatusScrambled,
    kChannelFullPlayerUpdateScrambled,
    kChannelMapChangeScrambled,
    kChannelNpcScriptLoadReply,
    kChannelCreatureAppearance,
    kChannelNpcDialogueScrambled,
    kChannelNpcShopScrambled,
    kChannelWeather,
    kChannelGmTag,
    kChannelServerMessageScrambled,
    kChannelCreatureRecordsScrambled,
    kChannelMusic,
    kChannelMapSector,
    kChannelNotice,
    kChannelNpcScriptSaveReply,
    kChannelCellChangeConfirmedScrambled,
    kChannelProjectilesScrambled,
    kChannelCreatureDeathScrambled,
    kChannelCreatureAttacksScrambled,
    kChannelGmUploadReply,
    kChannelFeatureReply,
    kChannelPlantsScrambled,
    kChannelRemovePlantsScrambled,
    kChannelPlayerLeftDeparted,
    kChannelClock,
    kChannelCreatureEffectScrambled,
    kChannelSound,
    kChannelObjects,
    kChannelObjectsDropped,
    kChannelObjectsSliding,
    kChannelInventory,
    kChannelLocationSignal,
    kChannelServerSignal,
    kChannelFirewalls,
    kChannelEndFirewalls,
    kChannelPlayerTakesDamage,
    kChannelCreatureTakesDamage,
    kChannelCreatureBattleCry,
    kChannelReligion,
    kChannelSway,
    kChannelDamageRange,
    kChannelCitizenTag,
    kChannelTargetPrompt,
    kChannelSectorNameScrambled,
    kChannelSafe,
    kChannelParticles,
    kChannelCreatureSpeechScrambled,
    kChannelCombatMessage,
};

bool IsKnownChannel(std::uint8_t channel)
{
    // Built once, on the first call, with one entry for each value a byte can have, so any channel
    // can be used as the index without a range check.
    static const std::array<bool, 256> known = []
    {
        std::array<bool, 256> table{};
        for (const std::uint8_t entry : kKnownChannels)
            table[entry] = true;
        return table;
    }();
    return known[channel];
}

// A free-standing effect at the tile, bound to the manager, started the given seconds ago.
void StartEffectAt(SessionSprites& sprites, SpriteLocation* space, const TilePosition& tile,
                   std::int32_t number, float startSeconds, float lifetime)
{
    FreeStandingEffect* effect = GC::New<FreeStandingEffect>();
    effect->Initialize(&sprites);
    effect->MoveTo(tile, space);
    effect->AddEffect(number);
    // Ageing the effect by the start time makes it appear already under way; an effect that starts
    // now skips the step.
    if (startSeconds > 0.0f)
        effect->Refresh(startSeconds);
    effect->SetLifetime(lifetime);
}

// Turns degrees into the radians that std::sin and std::cos expect: 90 becomes about 1.571.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

} // namespace

// Connects the session to its storage, hooks and sprite manager and then starts the packet
// handlers. Handlers are offered a packet in the order in which they started listening, so moving
// one of the StartListening calls changes who sees a packet first. A missing storage, hooks
// object, sprite manager or player template ends the construction with an exception.
ClientGameSession::ClientGameSession(NetService* service, ConnectionStage* previous,
                                     const GameSessionResources& resources)
    : GameSession(service, previous), m_hooks(resources.hooks), m_storage(resources.storage),
      m_itemRecords(resources.storage)
{
    if (m_storage == nullptr)
        ThrowNullPointerException("storage");
    if (m_hooks == nullptr)
        ThrowNullPointerException("hooks");
    // The base class only knows a general sprite manager. A manager that is not a SessionSprites
    // gives null here and is refused like a missing one.
    m_sprites = dynamic_cast<SessionSprites*>(GetSpriteManager());
    if (m_sprites == nullptr)
        ThrowNullPointerException("spriteManager");
    m_sprites->SetObjectStorage(m_storage);
    m_sprites->SetArtArchiveManager(resources.artArchives);
    m_sprites->SetSession(this);
    SetWorld(m_sprites);
    // Item sprites enter the manager's observable list when they are bound, and the session
    // makes them from the first equipment or inventory packet on.
    m_sprites->SetObservableList(GC::New<ObservableList>(m_sprites));
    // The first handler offered each packet.
    m_patcher = GC::New<MapPatcher>(this);
    m_patcher->StartListening();
    m_guildResults = GC::New<GuildResultHandler>(this);
    m_guildResults->StartListening();
    if (Model::RelationTagSource* source = m_hooks->CreateRelationTagSource())
        Model::RelationTagSource::Install(m_sprites, source);

    m_chatNotifications = GC::New<ClientChatNotificationModel>(GetService()->GetClient());
    // The notification model is made before this request goes out, because OnFeatureReply passes a
    // mask from the server straight on to it.
    opacket maskRequest(kFeatureChannel);
    maskRequest.WriteByte(68);
    Send(maskRequest);

    m_party = GC::New<PartyModel>(this);
    m_ownState = std::make_unique<OwnCharacterState>(*m_storage);

    m_playerTemplateParent = m_storage->Get(resources.playerTemplatePath);
    if (m_playerTemplateParent == nullptr)
        ThrowNullPointerException("playerTemplate");
    // The inventory size of 5 by 8 is written to this new object and not to the template that the
    // path names, which other users of the storage may read.
    m_playerTemplate = m_storage->CreateObject(m_playerTemplateParent);
    m_playerTemplate->SetInteger("Inventory Width", 5);
    m_playerTemplate->SetInteger("Inventory Height", 8);

    // After the map patcher and the guild results, in this order.
    GC::New<EquipmentUpdateHandler>(this)->StartListening();
    GC::New<CreatureUpdateHandler>(this)->StartListening();
    GC::New<MapObjectUpdateHandler>(this)->StartListening();
    GC::New<PlayerUpdateHandler>(this)->StartListening();
}

// Defaulted here, where OwnCharacterState is a complete type, as the unique_ptr member needs for
// its deletion.
ClientGameSession::~ClientGameSession() = default;

bool ClientGameSession::IsMapPatchPending() const
{
    return m_patcher->IsBusy();
}

// Milliseconds of the service's network timer. The times stored in this class come from here, so
// they can be subtracted from one another; a time from another clock must not be mixed in.
std::int64_t ClientGameSession::Now() const
{
    return GetService()->GetTimer().GetNow();
}

// The own player is the first controlled sprite that is a Model::Player, or null as long as there
// is none. It creates nothing, so queries and checks use it, while GetPlayer is for code that
// cannot go on without a player.
Model::Player* ClientGameSession::FindPlayer() const
{
    for (Sprite* sprite : m_sprites->GetControlledSprites())
        if (auto* player = dynamic_cast<Model::Player*>(sprite))
            return player;
    return nullptr;
}

// Returns the own player and makes it on first need, since a packet about it may come before any
// map change. The new player is marked invisible and is not placed here; OnMapChange puts it on a
// map.
Model::Player* ClientGameSession::GetPlayer()
{
    if (Model::Player* player = FindPlayer())
        return player;
    Model::Player* player = Model::Player::CreatePlayer(m_playerTemplate);
    player->SelectedActionRequested().Subscribe<&ClientGameSession::OnSelectedActionRequested>(this);
    player->SpellCastRequested().Subscribe<&ClientGameSession::OnSpellCastRequested>(this);
    player->Moved().Subscribe<&ClientGameSession::OnPlayerMoved>(this);
    // A property change raised by the set-up below sends nothing: OnPlayerPropertyChanged looks
    // for the controlled player, and this one joins the controlled sprites only afterwards.
    player->PropertyChanged().Subscribe<&ClientGameSession::OnPlayerPropertyChanged>(this);
    player->Initialize(m_sprites);
    player->GetStorageObject()->SetBoolean("Humanoid", true);
    player->GetStorageObject()->SetBoolean("Invisible", true);
    player->UpdateArt();
    m_player = player;
    m_sprites->AddControlledSprite(player);
    // The game view's player controller chooses among the creatures of this list.
    m_sprites->GetObservableList()->AddSprite(player);
    return player;
}

// False when there is no own player, when it stands in no space or when its space has no map id.
// The argument is not to be relied on after false, which is why SendPositionReport sets it back to
// -1.
bool ClientGameSession::GetCurrentMap(std::int32_t& map) const
{
    Model::Player* player = FindPlayer();
    SpriteLocation* space = player != nullptr ? player->GetSpace() : nullptr;
    return space != nullptr && space->GetTileMapId(map);
}

void ClientGameSession::ReportFirstContact()
{
    // Both OnUpdate and HandlePacket call this, and whichever comes first on a running session
    // does the work. The second test keeps later calls from restarting the timers.
    if (!IsRunning() || HasSucceededOnce())
        return;
    // The keep-alive waits its interval; the first position report goes at once.
    m_keepAliveTime = Now();
    m_positionReported = false;
    Succeed(0);
}

// One frame of the session. A pending disconnect and the first contact are dealt with even when
// the session is not ready; the rest waits for readiness. The frame step is stored before the
// other work because sprites and PickAmbientSound measure time by it.
void ClientGameSession::OnUpdate()
{
    RaisePendingDisconnect();
    ReportFirstContact();
    if (!IsReady())
        return;
    const std::int64_t now = Now();
    // Seconds since the last ready frame: 1,050 after 1,000 gives 0.05. A negative stored time
    // means there was no earlier frame, and the step is 0 instead of a huge jump.
    const float step = m_lastUpdateTime < 0 ? 0.0f : static_cast<float>(now - m_lastUpdateTime) / 1000.0f;
    m_lastUpdateTime = now;
    m_sprites->SetFrameStep(step);

    m_swayCountdown = std::max(0.0f, m_swayCountdown - step);
    m_shakeCountdown = std::max(0.0f, m_shakeCountdown - step);
    // Game time runs on between two clock packets but halts at the last minute of the day; the
    // change of date is left to the next OnClock.
    m_timeOfDay = std::min(kLastMinuteOfDay, m_timeOfDay + step * kMinutesPerSecond);
    // A negative target means that no light level has arrived yet. Otherwise the brightness moves
    // by 0.1 a second and stops exactly at the target: from 1.0 to 0.8 takes about two seconds.
    if (m_brightnessTarget >= 0.0f)
    {
        const float change = step * 0.1f;
        if (m_brightness < m_brightnessTarget)
            m_brightness = std::min(m_brightnessTarget, m_brightness + change);
        else
            m_brightness = std::max(m_brightnessTarget, m_brightness - change);
    }
    // SendPositionReport renews the time itself, so a report caused by a move also puts off the
    // next periodic one.
    if (!m_positionReported || now - m_positionReportTime >= kPositionReportMilliseconds)
        SendPositionReport();
    if (now - m_keepAliveTime >= kKeepAliveMilliseconds)
    {
        m_keepAliveTime = now;
        opacket keepAlive(kKeepAliveChannel);
        keepAlive.WriteByte('.');
        Send(keepAlive);
    }
    // A prompt tied to a map ends as soon as the player is on another map or on none. A map of -1
    // marks a prompt that is not tied to any, and it stays.
    if (m_prompt.active && m_prompt.map != -1)
    {
        std::int32_t map = -1;
        if (!GetCurrentMap(map) || map != m_prompt.map)
            m_prompt.active = false;
    }
    ResendCellChanges();
    // OnTrade sets the same time when a packet brings new trade state, so a tick comes only after
    // a full interval without one.
    if (m_trade != nullptr && now - m_tradeTickTime >= kTradeTickMilliseconds)
    {
        m_tradeTickTime = now;
        m_trade->Refresh();
    }
    GameSession::OnUpdate();
    // Passed on in every ready frame that has a controller, with an empty text when no prompt is
    // active; that is how a prompt ended above vanishes from the view.
    if (m_hooks->HasController())
        m_hooks->SetPromptText(m_prompt.active ? m_prompt.text : std::u16string());
}

// Tells the server where the own player stands and then removes the sprites that the far filter
// picks out around it. The timer, each move of the player and a map change lead here. It uses
// GetPlayer, so the first report creates the player if no packet has done so before.
void ClientGameSession::SendPositionReport()
{
    Model::Player* player = GetPlayer();
    std::int32_t map = -1;
    if (!GetCurrentMap(map))
        map = -1;
    const TilePosition& tile = player->GetCurrentTile();
    // The map goes only into the crash record, as -1 when the player is on none; the packet itself
    // carries direction, layer and tile but no map.
    CrashRecord::RecordPosition(map, tile.x, tile.y, tile.z);
    opacket report(kPositionChannel);
    // The layer fills the low three bits and the direction lies above them: direction 2 on layer 5
    // gives 2 * 8 + 5 = 21. A layer above 7 would run into the direction.
    report.WriteByte(static_cast<std::uint8_t>(player->GetFacingDirection() * 8 + tile.z));
    report.WriteShortForm(static_cast<std::uint16_t>(tile.x), PacketForm::Compact);
    report.WriteShortForm(static_cast<std::uint16_t>(tile.y), PacketForm::Compact);
    Send(report);
    m_positionReportTime = Now();
    m_positionReported = true;
    m_sprites->RemoveWhere(FarSpriteFilter(player));
}

void ClientGameSession::HandlePacket(NetworkPacketEventArgs& args)
{
    ReportFirstContact();
    // Handlers get the packet as it was received, still scrambled where its channel is. One that
    // takes it keeps it from Dispatch.
    if (OfferPacket(args))
        return;
    const ipacket& received = *args.GetPacket();
    // Each consumer reads its own copy from the first unread byte; only the used bytes move.
    ipacket packet;
    packet.Load(received.GetRemaining(), received.GetRemaining(), received.GetReadPointer());
    packet.SetChannel(received.GetChannel());
    // Only the copy is unscrambled. The received packet stays as it came, so a map change that is
    // deferred can be copied and unscrambled afresh when it is handled again.
    if (IsScrambled(packet.GetChannel()))
        packet.Unscramble();
    Dispatch(packet, args);
}

// Sends an unscrambled packet to the method for its channel. The plain and the scrambled channel
// of a pair can share a case, since HandlePacket has already made them alike. The own character's
// channels go through GetPlayer, so the first of them creates the player if need be. The event
// arguments are needed only by a map change, which may defer its packet.
void ClientGameSession::Dispatch(ipacket& packet, NetworkPacketEventArgs& args)
{
    switch (packet.GetChannel())
    {
    case kChannelTextLine:
        OnTextLine(packet);
        break;
    case kChannelLight:
        OnLight(packet);
        break;
    case kChannelPlayerSpeech:
        OnPlayerSpeech(packet);
        break;
    case kChannelCreatureSpeech:
    case kChannelCreatureSpeechScrambled:
        OnCreatureSpeech(packet);
        break;
    case kChannelShake:
        OnShake(packet);
        break;
    case kChannelStatusMessage:
        RaiseMessage(ServerMessages::ReadStatusMessage(packet, *this));
        break;
    case kChannelSpawnRecord:
        OnSpawnRecord(packet);
        break;
    case kChannelServerMessage:
    case kChannelServerMessageScrambled:
        RaiseMessage(ServerMessages::ReadServerMessage(packet, *this));
        break;
    case kChannelWeather:
        OnWeather(packet);
        break;
    case kChannelGmTag:
        OnGameMasterTag(packet);
        break;
    case kChannelMusic:
        OnMusic(packet);
        break;
    case kChannelNotice:
        OnNotice(packet);
        break;
    case kChannelFeatureReply:
        OnFeatureReply(packet);
        break;
    case kChannelClock:
        OnClock(packet);
        break;
    case kChannelLocationSignal:
        OnLocationSignal(packet);
        break;
    case kChannelServerSignal:
    {
        EventArgs args;
        RaiseConversationClosed(args);
        // Showing no one in the speaker's place removes the creature that was made for the
        // dialogue window.
        ShowDisplayCreature(m_speaker, nullptr);
        break;
    }
    case kChannelSway:
        OnSway(packet);
        break;
    case kChannelCitizenTag:
        AddTag("Citizen");
        break;
    case kChannelCombatMessage:
        RaiseMessage(ServerMessages::ReadCombatMessage(packet));
        break;
    case kChannelOnlinePlayers:
        OnOnlinePlayers(packet);
        break;
    case kChannelMapChange:
    case kChannelMapChangeScrambled:
        OnMapChange(packet, args);
        break;
    case kChannelCellChangeConfirmedScrambled:
        OnCellChangeConfirmed(packet);
        break;
    case kChannelProjectiles:
    case kChannelProjectilesScrambled:
        OnProjectiles(packet);
        break;
    case kChannelCellEffects:
        OnCellEffects(packet);
        break;
    case kChannelPositionEffect:
        OnPositionEffect(packet);
        break;
    case kChannelCreatureEffectScrambled:
        OnCreatureEffect(packet);
        break;
    case kChannelParticles:
        OnParticles(packet);
        break;
    case kChannelSound:
        OnSound(packet);
        break;
    case kChannelVitals:
    case kChannelVitalsScrambled:
        m_ownState->OnVitals(*GetPlayer(), packet);
        break;
    case kChannelStats:
        m_ownState->OnStats(*GetPlayer(), packet);
        break;
    case kChannelSpellList:
        m_ownState->OnSpellList(*GetPlayer(), packet);
        break;
    case kChannelSkillList:
        m_ownState->OnSkillList(*GetPlayer(), packet);
        break;
    case kChannelSkill:
        m_ownState->OnSkill(*GetPlayer(), packet);
        break;
    case kChannelExperience:
        m_ownState->OnExperience(*GetPlayer(), packet);
        break;
    case kChannelHouses:
        m_ownState->OnHouses(*GetPlayer(), packet);
        break;
    case kChannelReligion:
        m_ownState->OnReligion(*GetPlayer(), packet);
        break;
    case kChannelDamageRange:
        m_ownState->OnDamageRange(*GetPlayer(), packet);
        break;
    case kChannelSectorNameScrambled:
        m_ownState->OnSectorName(*GetPlayer(), packet);
        break;
    case kChannelSafe:
        m_ownState->OnSafe(*GetPlayer(), packet);
        break;
    case kChannelParty:
        OnParty(packet);
        break;
    case kChannelPartyAccepting:
        OnPartyAccepting(packet);
        break;
    case kChannelTargetPrompt:
        OnTargetPrompt(packet);
        break;
    case kChannelTrade:
        OnTrade(packet);
        break;
    case kChannelContainer:
        OnContainer(packet);
        break;
    case kChannelWhoList:
        OnWhoList(packet);
        break;
    case kChannelItemList:
        OnItemList(packet);
        break;
    case kChannelNpcDialogueScrambled:
        OnDialogue(packet);
        break;
    case kChannelNpcShopScrambled:
        OnShop(packet);
        break;
    default:
        if (!IsKnownChannel(packet.GetChannel()))
            std::fprintf(stderr, "Unrecognized packet: channel %d, length %u.\n", packet.GetChannel(),
                         packet.GetLength());
        break;
    }
}

// Returns the space of a map and loads the map on first use. When the file is missing or cannot be
// read the result is null and nothing is registered, so a later call tries again and prints the
// line again.
GridSpace* ClientGameSession::LoadMap(std::int32_t map)
{
    if (auto* space = dynamic_cast<GridSpace*>(m_sprites->FindSpaceById(map)))
        return space;
    const std::string path = "Maps/nm" + std::to_string(map) + ".map";
    // A map builds its 512 x 512 cells (about 20 MB) before it reads the file: a map the data
    // lacks, which any creature record may name, fails before that.
    bool found = true;
    // The file is opened only to learn whether it exists, and the result is not used. A missing
    // file is the one error caught here; other exceptions pass on to the caller.
    try
    {
        GetService()->GetFileSystem()->Open(path, FileAccess::Read);
    }
    catch (const FileNotFoundException&)
    {
        found = false;
    }
    Map* tileMap = found ? GC::New<Map>(m_storage) : nullptr;
    if (tileMap == nullptr || !tileMap->Load(MakeRef<Path>(GetService()->GetFileSystem(), path)))
    {
        std::fprintf(stderr, "game session: map %d cannot be loaded from %s.\n", map, path.c_str());
        return nullptr;
    }
    // Set before the door event is subscribed, because OnDoorStateMissing reads the id from the
    // map to address its request.
    tileMap->SetId(map);
    // Door states are asked for as the view draws the doors and the route search passes them.
    tileMap->DoorStateMissing.Subscribe<&ClientGameSession::OnDoorStateMissing>(this);
    auto* space = GC::New<GridSpace>(tileMap);
    space->Initialize(m_sprites);
    m_sprites->RegisterMap(space);
    return space;
}

// Moves the own player to a tile of the given map. The change can be put off while the view's
// controller is busy, and then the whole packet is deferred and read again later. A map that
// cannot be loaded leaves the player where it was.
void ClientGameSession::OnMapChange(ipacket& packet, NetworkPacketEventArgs& args)
{
    const std::int32_t map = packet.ReadShort();
    const std::int32_t x = packet.ReadShort();
    const std::int32_t y = packet.ReadShort();
    const std::int32_t layer = packet.ReadByte();
    // The last byte is optional. Without it, or with its bit 0 clear, the change may wait for the
    // controller; with bit 0 set it is applied at once and the controller is not told when it is
    // done.
    const bool mayWait = !packet.HasMore() || (packet.ReadByte() & 1) == 0;
    if (mayWait && m_hooks->HasController() && m_hooks->IsControllerBusy())
    {
        // A controller that stays busy must not hold back every later packet: after 5 s the
        // change is applied anyway.
        const std::int64_t now = Now();
        // Only the first deferral sets the start; later attempts are measured against it. It goes
        // back to -1 once the change is applied, so the next change gets a full wait of its own.
        if (m_mapChangeDeferredSince < 0)
            m_mapChangeDeferredSince = now;
        if (now - m_mapChangeDeferredSince < kMapChangeDeferralMilliseconds)
        {
            args.Defer();
            return;
        }
    }
    m_mapChangeDeferredSince = -1;
    GridSpace* space = LoadMap(map);
    if (space != nullptr)
    {
        Model::Player* player = GetPlayer();
        // Placed first, so that the report below carries the new tile and the two sprite filters
        // run with the player already on its new map.
        player->PlaceAt(space, {x, y, layer});
        SendPositionReport();
        m_sprites->RemoveWhere(SpaceIdFilter(map));
        GC::RequestPause(false);
    }
    // Told even when the map could not be loaded, so the controller learns in either case that the
    // change is over.
    if (mayWait && m_hooks->HasController())
        m_hooks->OnMapChangeDone();
}

void ClientGameSession::SendCellChange(const CellChange& change)
{
    opacket request(kChannelCellChange);
    request.WriteByte(change.map);
    request.WriteShort(static_cast<std::uint16_t>(change.x));
    request.WriteShort(static_cast<std::uint16_t>(change.y));
    request.WriteByte(change.layer);
    Send(request);
}

void ClientGameSession::OnDoorStateMissing(CellTileMap* sender, TilePositionEventArgs& args)
{
    const TilePosition& cell = args.GetPosition();
    CellChange change;
    change.x = cell.x;
    change.y = cell.y;
    // A layer outside 0 to 255 is cut to a byte here, but the range check below returns before
    // such a change is used.
    change.layer = static_cast<std::uint8_t>(cell.z);
    const std::int32_t map = sender->GetId();
    // Channel 59 carries map and layer in a byte each: other cells are only filled in here.
    if (map < 0 || map > 255 || cell.z < 0 || cell.z > 255)
    {
        FillInDoorState(sender, cell);
        return;
    }
    change.map = static_cast<std::uint8_t>(map);
    RequestCellChange(change);
}

// Gives a door its first state and leaves an existing one alone, so filling in again does not shut
// a door that the server has opened.
void ClientGameSession::FillInDoorState(CellTileMap* tileMap, const TilePosition& cell)
{
    // A closed door until the server tells otherwise (channel 91).
    if (tileMap->GetDoorStates().count(cell) == 0)
        tileMap->SetDoorState(cell, {0.0f, DoorMode::Closing});
}

// Looks the map up without loading it. A change for a map that is not registered, or whose tile
// map keeps no cells, has no effect.
void ClientGameSession::ApplyCellChange(const CellChange& change)
{
    auto* space = dynamic_cast<SpriteSpace*>(m_sprites->FindSpaceById(change.map));
    if (auto* tileMap = space != nullptr ? dynamic_cast<CellTileMap*>(space->GetTileMap()) : nullptr)
        FillInDoorState(tileMap, {change.x, change.y, change.layer});
}

// Asks the server about a cell near the player. True means that it has been asked, now or earlier;
// false means that the cell is out of reach and was only filled in locally. The pending list holds
// one entry for a cell, and a confirmed entry stays in it, which stops further requests until
// ResendCellChanges drops it.
bool ClientGameSession::RequestCellChange(const CellChange& change)
{
    std::int32_t map = -1;
    const Model::Player* player = FindPlayer();
    // Stays null without a player, without a current map or when the change concerns another map;
    // all three count as out of reach.
    const TilePosition* tile =
        player != nullptr && GetCurrentMap(map) && map == change.map ? &player->GetCurrentTile() : nullptr;
    const std::int32_t dx = tile != nullptr ? change.x - tile->x : 0;
    const std::int32_t dy = tile != nullptr ? change.y - tile->y : 0;
    // The reach is uneven, 17 tiles towards lower and 42 towards higher coordinates: with the
    // player at x 100, cells from 83 to 142 are asked about. ResendCellChanges uses the same
    // limits, and the two must stay equal, or a change could be sent and forgotten in turn.
    if (tile == nullptr || dx < -17 || dx > 42 || dy < -17 || dy > 42)
    {
        ApplyCellChange(change);
        return false;
    }
    const std::int64_t now = Now();
    auto pending = std::find_if(m_cellChanges.begin(), m_cellChanges.end(),
                                [&](const CellChange& other)
                                {
                                    return other.x == change.x && other.y == change.y &&
                                           other.layer == change.layer && other.map == change.map;
                                });
    // Already confirmed, or sent too recently to be repeated: the request counts as made and no
    // packet goes out.
    if (pending != m_cellChanges.end() &&
        (pending->confirmed || now - pending->sentAt < kCellChangeResendMilliseconds))
        return true;
    SendCellChange(change);
    // The door gets its provisional state right after the request is sent, so the map has
    // something to draw and to search by while the answer is on its way.
    ApplyCellChange(change);
    CellChange sent = change;
    sent.sentAt = now;
    sent.confirmed = false;
    if (pending != m_cellChanges.end())
        *pending = sent;
    else
        m_cellChanges.push_back(sent);
    return true;
}

void ClientGameSession::ResendCellChanges()
{
    if (m_cellChanges.empty())
        return;
    // The same rule as RequestCellChange for every pending change, in one pass: a change the
    // player is far from (or off its map) is forgotten, an unconfirmed one is sent again every
    // 5 s.
    std::int32_t map = -1;
    const Model::Player* player = FindPlayer();
    if (player == nullptr || !GetCurrentMap(map))
    {
        // Without a player on a map no distance can be measured, so all pending changes are given
        // up; a door that is met again can be requested anew.
        m_cellChanges.clear();
        return;
    }
    const TilePosition& tile = player->GetCurrentTile();
    const std::int64_t now = Now();
    std::erase_if(m_cellChanges,
                  [&](CellChange& change)
                  {
                      const std::int32_t dx = change.x - tile.x;
                      const std::int32_t dy = change.y - tile.y;
                      // Confirmed entries are dropped here as well. Once the player has gone out
                      // of reach and come back, a request for the same cell is therefore sent
                      // again.
                      if (change.map != map || dx < -17 || dx > 42 || dy < -17 || dy > 42)
                          return true;
                      if (!change.confirmed && now - change.sentAt >= kCellChangeResendMilliseconds)
                      {
                          SendCellChange(change);
                          change.sentAt = now;
                      }
                      return false;
                  });
}

void ClientGameSession::OnCellChangeConfirmed(ipacket& packet)
{
    // The confirmation has its own field order: map, layer, y, x, where the request in
    // SendCellChange has map, x, y, layer.
    const std::uint8_t map = packet.ReadByte();
    const std::uint8_t layer = packet.ReadByte();
    const std::int32_t y = packet.ReadShort();
    const std::int32_t x = packet.ReadShort();
    const bool immediate = packet.ReadByte() != 0;
    const bool opening = packet.ReadByte() != 0;
    // Loads the map if it is not there yet, so a confirmation may concern a map on which the
    // player does not stand.
    GridSpace* space = LoadMap(map);
    if (space == nullptr)
        return;
    auto* tileMap = dynamic_cast<CellTileMap*>(space->GetTileMap());
    if (tileMap == nullptr)
        return;
    const TileRectangle bounds = tileMap->GetBounds();
    // Left and top belong to the map, right and bottom do not: with bounds from 0 to 512 a cell at
    // 511 passes and one at 512 is dropped.
    if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom)
    {
        std::fprintf(stderr, "game session: cell (%d, %d) lies outside map %d; dropped.\n", x, y, map);
        return;
    }
    // Filled in first: a door the client never asked about is not asked about now.
    FillInDoorState(tileMap, {x, y, layer});
    tileMap->ChangeDoorState({x, y, layer}, opening ? DoorMode::Opening : DoorMode::Closing, immediate);
    // Marking the entry stops the resending. A confirmation that nobody asked for finds no entry,
    // yet it has changed the door above.
    for (CellChange& change : m_cellChanges)
        if (change.x == x && change.y == y && change.layer == layer && change.map == map)
            change.confirmed = true;
}

// The space in which effects are placed. A space without a tile map counts as none, so callers
// that get a result can use its tile map directly.
SpriteSpace* ClientGameSession::GetPlayerSpace() const
{
    Model::Player* player = FindPlayer();
    auto* space = player != nullptr ? dynamic_cast<SpriteSpace*>(player->GetSpace()) : nullptr;
    return space != nullptr && space->GetTileMap() != nullptr ? space : nullptr;
}

// Starts the projectiles of one packet in the player's space. The values are declared outside the
// loop because a short record reuses those of the record before it. Reading stops at the end of
// the packet or when the sprite budget allows no more.
void ClientGameSession::OnProjectiles(ipacket& packet)
{
    SpriteSpace* space = GetPlayerSpace();
    if (space == nullptr)
        return;
    const float length = static_cast<float>(packet.GetLength());
    std::int32_t speed = 0, x = 0, y = 0, layer = 0, direction = 0, art = 0, rise = 0;
    SpriteBudget budget(packet, SpriteBudget::kEffects);
    for (std::int32_t index = 0; packet.HasMore() && budget.Take(); ++index)
    {
        const std::uint8_t first = packet.ReadByte();
        // A one-byte record repeats the previous one (zeros before the first).
        if ((first & 0x80) == 0)
        {
            speed = first & 0x7F;
            x = packet.ReadShort(PacketForm::Compact);
            y = packet.ReadShort(PacketForm::Compact);
            layer = packet.ReadByte();
            direction = packet.ReadByte();
            art = packet.ReadByte();
            rise = packet.ReadByte();
        }
        // A direction step is two degrees, less a turn of 45: direction 45 gives 45 degrees, and
        // the velocity below becomes about (0.707, -0.707) times the speed.
        const float angle = static_cast<float>(2 * direction - 45) * kDegrees;
        const auto fullSpeed = static_cast<float>(speed);
        Projectile* projectile = GC::New<Projectile>();
        projectile->Initialize(m_sprites);
        if (index > 0)
            projectile->SetFlags(1);
        // In the third component a rise of 127 is level flight, 0 gives minus the full speed and
        // 254 plus the full speed.
        projectile->SetVelocity({std::sin(angle) * fullSpeed, -std::cos(angle) * fullSpeed,
                                 (static_cast<float>(rise) / 127.0f - 1.0f) * fullSpeed});
        projectile->PlayCreateAnimation(20000 + art);
        projectile->MoveTo({x, y, layer}, space);
        // Later projectiles start further along their way, spread over less than half a second: in
        // a packet of length 20, index 4 is moved on by 4 / 20 * 0.5 = 0.1 s. A record takes at
        // least one byte, so the index stays below the length.
        const float advance = static_cast<float>(index) / length * 0.5f;
        if (advance > 0.0f)
            projectile->Refresh(advance);
    }
}

void ClientGameSession::OnCellEffects(ipacket& packet)
{
    SpriteSpace* space = GetPlayerSpace();
    SpriteBudget budget(packet, SpriteBudget::kEffects);
    while (packet.HasMore() && budget.Take())
    {
        packet.ReadByte();
        packet.ReadByte();
        const std::int32_t x = packet.ReadShort();
        const std::int32_t y = packet.ReadShort();
        const std::int32_t duration = packet.ReadShort();
        packet.ReadByte();
        const std::int32_t kind = packet.ReadByte();
        // Tested after the whole record has been read, so skipping one leaves the reader at the
        // start of the next.
        if (space == nullptr)
            continue;
        const TileRectangle bounds = space->GetTileMap()->GetBounds();
        if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom)
            continue;
        // Placed on layer 0. One unit of duration is 1.875 ms, so 1,600 lasts 3 s.
        StartEffectAt(*m_sprites, space, {x, y, 0}, 30200 + kind, 0.0f,
                      static_cast<float>(duration) * 0.001875f);
    }
}

void ClientGameSession::OnPositionEffect(ipacket& packet)
{
    const auto number = static_cast<std::int32_t>(packet.ReadMedium(PacketForm::Compact));
    // The start is in milliseconds, while the lifetime below counts in steps of 10 ms.
    const float start = static_cast<float>(packet.ReadShort(PacketForm::Compact)) * 0.001f;
    const std::int32_t x = packet.ReadShort();
    const std::int32_t y = packet.ReadShort();
    const std::int32_t layer = packet.ReadByte();
    // An older effect packet shape without this field is read as 1000, which is 10 s.
    const std::int32_t lifetime = packet.HasMore() ? packet.ReadShort(PacketForm::Compact) : 1000;
    if (SpriteSpace* space = GetPlayerSpace())
        StartEffectAt(*m_sprites, space, {x, y, layer}, number, start,
                      static_cast<float>(lifetime) * 10.0f * 0.001f);
}

void ClientGameSession::OnCreatureEffect(ipacket& packet)
{
    const std::uint8_t kind = packet.ReadByte();
    // Only kinds 0 and 1 are known; for others the remaining fields are not read.
    if (kind > 1)
        return;
    const auto number = static_cast<std::int32_t>(packet.ReadMedium(PacketForm::Compact));
    const std::int32_t id = packet.ReadShort(PacketForm::Compact);
    // Kind 0 looks the id up among the creatures and kind 1 among the players. A sprite that is
    // missing or cannot carry effects is passed over.
    if (auto* host = dynamic_cast<EffectHost*>(m_sprites->FindSprite(kind == 0 ? "Creature" : "Player", id)))
        host->AddEffect(number);
}

void ClientGameSession::OnParticles(ipacket& packet)
{
    std::int32_t current = -1;
    // The packet names its map first; particles for a map other than the player's are dropped
    // whole.
    if (!GetCurrentMap(current) || current != packet.ReadByte())
        return;
    SpriteSpace* space = GetPlayerSpace();
    SpriteBudget budget(packet, SpriteBudget::kEffects);
    while (space != nullptr && packet.HasMore() && budget.Take())
    {
        const std::uint32_t position = packet.ReadMedium();
        packet.ReadByte();
        const std::int32_t number = packet.ReadByte();
        // One unit is 50 ms: 40 gives a lifetime of 2 s.
        const float lifetime = static_cast<float>(packet.ReadShort()) * 0.05f;
        std::int32_t bursts = 0;
        // A number for which no system is made is skipped. Its record has been read in full by
        // now, so the next one is read from its start.
        EffectSprite* system = CreateLegacyParticleSystem(false, number, bursts);
        if (system == nullptr)
            continue;
        system->Initialize(m_sprites);
        // The position is packed with x in bits 0 to 8, y in bits 9 to 17 and the layer in bits 18
        // to 20. Tile (100, 200) on layer 1 is 100 + 200 * 512 + 262,144 = 364,644.
        system->MoveTo({static_cast<std::int32_t>(position & 0x1FF),
                        static_cast<std::int32_t>((position >> 9) & 0x1FF),
                        static_cast<std::int32_t>((position >> 18) & 7)},
                       space);
        system->SetLifetime(lifetime);
    }
}

void ClientGameSession::OnSound(ipacket& packet)
{
    const std::int32_t map = packet.ReadShort();
    const std::int32_t x = packet.ReadShort();
    const std::int32_t y = packet.ReadShort();
    const std::int32_t layer = packet.ReadShort();
    const std::int32_t delay = packet.ReadShort();
    // The name has no length of its own and takes the rest of the packet, so it has to be read
    // after all the numbers.
    const std::string_view name = packet.ReadStringView(packet.GetRemaining());
    std::int32_t current = -1;
    SpriteSpace* space = GetPlayerSpace();
    if (space == nullptr || !GetCurrentMap(current) || current != map)
        return;
    // The name stays inside the sound folder by the file system's own rule.
    if (!IsSafeRelativePath(std::string(name)))
    {
        std::fprintf(stderr, "game session: sound name refused.\n");
        return;
    }
    // The delay arrives in milliseconds and is passed on in seconds: 1,500 becomes 1.5.
    PositionedSoundEventArgs args(
        "Sounds/" + std::string(name), static_cast<float>(delay) / 1000.0f,
        Vector3f{static_cast<float>(x), static_cast<float>(y), static_cast<float>(layer)});
    space->OnSoundAt(args);
}

// Takes the message by value so that its text and colour can be moved into the event's arguments.
void ClientGameSession::RaiseMessage(ServerMessage message)
{
    MessageEventArgs args(std::move(message.text), std::move(message.colour), message.notice);
    RaiseMessageReceived(args);
}

void ClientGameSession::OnTextLine(ipacket& packet)
{
    const char* colour = ServerMessages::GetColourName(packet.ReadByte());
    RaiseMessage({MessageText::FromPlainText(FromLatin1(packet.ReadStringView(packet.GetRemaining()))),
                  colour, false});
}

// Shows a player's words in a bubble and forwards them to the chat bridge. The id comes first, and
// a player who has no sprite here is neither shown nor forwarded. One marker byte may follow the
// id and change what is done with the text.
void ClientGameSession::OnPlayerSpeech(ipacket& packet)
{
    auto* player = dynamic_cast<Model::Creature*>(m_sprites->FindSprite("Player", packet.ReadByte()));
    if (player == nullptr)
        return;
    if (packet.HasMore() && packet.PeekByte() == kFizzle)
    {
        player->ShowSpeech(u"*fizzle*", 0);
        return;
    }
    bool forward = true;
    if (packet.HasMore() && packet.PeekByte() == kBubbleOnly)
    {
        // The marker is taken off so that it does not show up as the first character of the text.
        packet.ReadByte();
        forward = false;
    }
    const std::u16string text = FromLatin1(packet.ReadRestAsString());
    player->ShowSpeech(text, forward ? 1 : 0);
    if (!forward)
        return;
    // Kept in a variable because the name below is a view of it, which has to stay valid until
    // ForwardChat returns. The spoken line is found with the full display name, before
    // StripNameTags shortens the view.
    const std::u16string displayName = player->GetDisplayName();
    const std::u16string_view line = ServerMessages::GetSpokenLine(text, displayName);
    std::u16string_view name = displayName;
    const std::uint16_t flags = ServerMessages::StripNameTags(name, GetOwnPlayerName());
    ForwardChat('S', line, name, flags);
}

// A creature's words are shown but not forwarded. The bubble-only marker has no meaning on this
// path: such a byte stays in the text.
void ClientGameSession::OnCreatureSpeech(ipacket& packet)
{
    auto* creature = dynamic_cast<Model::Creature*>(
        m_sprites->FindSprite("Creature", packet.ReadShort(PacketForm::Compact)));
    if (creature == nullptr)
        return;
    if (packet.HasMore() && packet.PeekByte() == kFizzle)
        creature->ShowSpeech(u"*fizzle*", 0);
    else
        creature->ShowSpeech(FromLatin1(packet.ReadRestAsString()), 0);
}

// Reads one spawn record and hands it to the listeners. The values are numbered in packet order:
// byte, short, two bytes, six shorts, then the 16-byte text, then two more bytes as values 10 and
// 11. The second text takes what is left, so nothing can be read after it.
void ClientGameSession::OnSpawnRecord(ipacket& packet)
{
    SpawnInfo spawn;
    spawn.values[0] = packet.ReadByte();
    spawn.values[1] = packet.ReadShort();
    spawn.values[2] = packet.ReadByte();
    spawn.values[3] = packet.ReadByte();
    for (std::size_t i = 4; i < 10; ++i)
        spawn.values[i] = packet.ReadShort();
    spawn.firstText = Trim(FromLatin1(packet.ReadString(16)));
    spawn.values[10] = packet.ReadByte();
    spawn.values[11] = packet.ReadByte();
    // An editor's text from the server: bad UTF-8 is replaced, never fatal.
    spawn.secondText = Trim(FromUtf8Lenient(packet.ReadRestAsString(), true));
    SpawnEventArgs args(spawn);
    RaiseSpawnReceived(args);
}

void ClientGameSession::OnGameMasterTag(ipacket& packet)
{
    if (packet.ReadByte() != 0)
        AddTag("GM");
    else
        RemoveTag("GM");
}

void ClientGameSession::OnNotice(ipacket& packet)
{
    // Without a controlled sprite or a controller the notice is dropped and not kept for later.
    if (m_sprites->GetControlledSprites().empty() || !m_hooks->HasController())
        return;
    m_hooks->SetNoticeText(FromLatin1(packet.ReadRestAsString()));
}

void ClientGameSession::OnLocationSignal(ipacket& packet)
{
    const std::uint8_t value = packet.ReadByte();
    const std::int32_t x = packet.ReadShort(PacketForm::Compact);
    const std::int32_t y = packet.ReadShort(PacketForm::Compact);
    // The last byte is optional: the ping is shown without it or with its bit 0 clear, and hidden
    // when the bit is set.
    const bool show = !packet.HasMore() || (packet.ReadByte() & 1) == 0;
    Model::Player* player = FindPlayer();
    SpriteLocation* space = player != nullptr ? player->GetSpace() : nullptr;
    if (space == nullptr)
        return;
    MinimapPingEventArgs args(space, x, y, value, show);
    RaiseMinimapPing(args);
}

// Handles the two replies that belong to the session itself, the notification mask (65) and the
// mailbox (1). Replies to a FeatureRequest are taken by that request while it listens, before the
// packet comes here; other sub-codes are ignored.
void ClientGameSession::OnFeatureReply(ipacket& packet)
{
    const std::uint8_t subCode = packet.ReadByte();
    if (subCode == 65)
    {
        m_chatNotifications->Confirm(packet.ReadShort());
        return;
    }
    if (subCode != 1)
        return;
    // The open mailbox is closed before its successor is made, so its window does not go on with a
    // model the session has let go.
    if (m_mailInbox != nullptr && !m_mailInbox->IsClosed())
        m_mailInbox->Close();
    m_mailInbox = GC::New<ClientMailInboxModel>(this, packet);
    ModelEventArgs args(m_mailInbox);
    RaiseMailboxOpened(args);
}

// Makes a fresh letter model on each call; the session then holds on to the newest one only.
PostOfficeModel* ClientGameSession::OpenPostOffice()
{
    m_postOffice = GC::New<ClientMailComposeModel>(this);
    return m_postOffice;
}

std::uint16_t ClientGameSession::GetChatNotificationMask() const
{
    return m_chatNotifications->GetConfirmedMask();
}

ChatNotificationModel* ClientGameSession::GetChatNotifications()
{
    return m_chatNotifications;
}

GCObject* ClientGameSession::CreateEquipmentModel()
{
    return GC::New<ClientItemMoveModel>(m_sprites, GetService()->GetClient());
}

// Feeds trade packets to one model at a time, made by the first packet. ReadPacket answers true
// when the packet brought trade state, and the first such packet announces the model. When it
// answers false and the model is closed, the session lets go of it: the ticks in OnUpdate stop and
// the next packet begins a new trade.
void ClientGameSession::OnTrade(ipacket& packet)
{
    if (m_trade == nullptr)
    {
        m_trade = GC::New<ClientTradeModel>(GetService()->GetClient(), this, static_cast<MessageSink*>(this));
        m_tradeAnnounced = false;
    }
    ClientTradeModel* trade = m_trade;
    if (trade->ReadPacket(packet))
    {
        m_tradeTickTime = Now();
        // A trade whose first packet was a text or an end is announced by its first state.
        if (!m_tradeAnnounced)
        {
            m_tradeAnnounced = true;
            ModelEventArgs args(trade);
            RaiseTradeOpened(args);
        }
    }
    else if (trade->IsClosed())
        m_trade = nullptr;
}

// A packet with the number of the open container refreshes that model, and its window stays.
// Another number closes the open one first and announces a new model.
void ClientGameSession::OnContainer(ipacket& packet)
{
    const std::uint8_t number = packet.ReadByte();
    if (m_container != nullptr && !m_container->IsClosed() && m_container->GetNumber() == number)
    {
        m_container->Refresh(packet);
        return;
    }
    if (m_container != nullptr && !m_container->IsClosed())
        m_container->Close();
    m_container = GC::New<ClientContainerModel>(this, GetService()->GetClient(), number, packet);
    ModelEventArgs args(m_container);
    RaiseBankOpened(args);
}

void ClientGameSession::OnWhoList(ipacket& packet)
{
    // The session keeps no pointer to this model, so a receiver that needs it after the event has
    // to hold it itself. The same goes for the item list below.
    ModelEventArgs args(GC::New<ClientOnlinePlayerListModel>(packet));
    RaiseWhoListReceived(args);
}

void ClientGameSession::OnItemList(ipacket& packet)
{
    ModelEventArgs args(GC::New<ClientItemListModel>(*this, packet));
    RaiseSnoopingOpened(args);
}

void ClientGameSession::OnShop(ipacket& packet)
{
    auto* shop = GC::New<ClientNpcShopModel>(*this, GetService()->GetClient(), packet);
    ModelEventArgs args(shop);
    if (shop->GetFlag())
        RaiseBuyMarketOpened(args);
    else
        RaiseSellMarketOpened(args);
    // Done after the event, when the new window has taken over, because the old window may still
    // show the previous merchant until then.
    ShowDisplayCreature(m_merchant, shop->GetMerchant());
}

void ClientGameSession::OnDialogue(ipacket& packet)
{
    auto* page = GC::New<ClientNpcDialogueModel>(*this, GetService()->GetClient(), packet);
    ModelEventArgs args(page);
    RaiseConversationOpened(args);
    ShowDisplayCreature(m_speaker, page->GetSpeaker());
}

// The reference is the slot to update, either the merchant's or the speaker's. Null as the next
// creature just empties the slot, and the same creature again is kept.
void ClientGameSession::ShowDisplayCreature(Model::Creature*& shown, Model::Creature* next)
{
    // The window of the next shop or page has replaced the one that showed the previous creature.
    if (shown != next)
        RemoveAppearanceCreature(m_sprites, shown);
    shown = next;
}

// Takes the lines of the trade model, to which the session gives itself as message sink, and puts
// them in the status text.
bool ClientGameSession::Receive(GameMessageArgs& args)
{
    m_hooks->ShowStatusText(args.GetText());
    return true;
}

void ClientGameSession::OnLight(ipacket& packet)
{
    const std::uint8_t byte = packet.ReadByte();
    // Bytes up to 128 are level 1, 129 to 134 are levels 1 to 6, and higher ones stay at 6. Byte
    // 131 is level 3 and gives 1 - 2 / 5 = 0.6; level 6 would give 0 and is raised to 0.024, so
    // the picture does not go fully black.
    const int level = byte <= 128 ? 1 : byte <= 134 ? byte - 128 : 6;
    const float target = std::max(0.024f, 1.0f - static_cast<float>(level - 1) / 5.0f);
    // The first light packet sets the brightness at once; later ones only move the target, and
    // OnUpdate fades towards it.
    if (m_brightnessTarget < 0.0f)
        m_brightness = target;
    m_brightnessTarget = target;
}

void ClientGameSession::OnWeather(ipacket& packet)
{
    m_weatherKind = packet.ReadByte();
    // Scaled so that 32,767 is an intensity of 1.0.
    m_weatherIntensity = static_cast<float>(packet.ReadShort()) / 32767.0f;
    CrashRecord::RecordWeather(m_weatherKind);
}

void ClientGameSession::OnClock(ipacket& packet)
{
    std::uint8_t bytes[7];
    for (std::uint8_t& byte : bytes)
        byte = packet.ReadByte();
    // The numbers arrive with the low byte first: 44 and 1 as the last two bytes are 44 + 256 =
    // 300, the minute of the day. This replaces the time that OnUpdate has been counting on by
    // itself.
    m_year = bytes[0] + 256 * bytes[1];
    m_date = bytes[2] + 256 * bytes[3] + 65536 * bytes[4];
    m_timeOfDay = static_cast<float>(bytes[5] + 256 * bytes[6]);
}

void ClientGameSession::OnShake(ipacket& packet)
{
    // The second byte is the strength, read only for kind 58, and becomes seconds: 100 shakes for
    // about 4.5 s. OnUpdate counts it down.
    if (packet.ReadByte() == 58)
        m_shakeCountdown = static_cast<float>(packet.ReadByte()) / 22.222f;
}

void ClientGameSession::OnSway(ipacket& packet)
{
    if (packet.ReadByte() == 1)
        m_swayCountdown = 0.9f;
}

void ClientGameSession::OnMusic(ipacket& packet)
{
    m_musicPath = "MusDir/m" + std::to_string(packet.ReadShort()) + ".mid";
    m_ambientSounds[0] = packet.ReadShort();
    m_ambientSounds[1] = packet.ReadShort();
}

bool ClientGameSession::PickAmbientSound(std::string& path)
{
    // The chance grows with the frame step, so the rate does not depend on the frame rate: asked
    // once a frame with evenly spread random numbers from 0 to 1, a step of 0.05 s gives 4
    // percent, or about 0.8 picks a second.
    if (m_sprites->GetFrameStep() * 0.8f < NextRandom())
        return false;
    const std::uint16_t number = NextRandom() < 0.5f ? m_ambientSounds[0] : m_ambientSounds[1];
    // A number of 0 is an empty slot. With only one slot filled, about half of the picks stay
    // silent.
    if (number == 0)
        return false;
    path = "SfxDir/snd" + std::to_string(number) + ".wav";
    return true;
}

void ClientGameSession::SendChat(const std::u16string& line)
{
    opacket packet(kChatChannel);
    ChatLine::Write(line, packet);
    Send(packet);
}

void ClientGameSession::OnPlayerMoved()
{
    SendPositionReport();
}

// Passes the own player's run and safe settings on to the server whenever they change. Changes of
// text properties are ignored, and so are changes made before the player is among the controlled
// sprites.
void ClientGameSession::OnPlayerPropertyChanged(PropertyChangedEventArgs& args)
{
    if (args.IsText())
        return;
    Model::Player* player = FindPlayer();
    if (player == nullptr)
        return;
    const std::string& name = args.GetName();
    if (name == "Run Mode" || name == "Run Desired")
    {
        // Both values are read whichever of them changed, and only their difference counts: mode 0
        // with desired 1 sends the run-on channel, while 1 with 1 or 0 with 0 sends run-off.
        const bool mode = player->GetIntProperty("Run Mode") != 0;
        const bool desired = player->GetIntProperty("Run Desired") != 0;
        opacket packet(mode == desired ? kRunOffChannel : kRunOnChannel);
        packet.WriteByte(81);
        Send(packet);
    }
    else if (name == "Safe")
    {
        opacket packet(kSafeChannel);
        packet.WriteByte(player->GetIntProperty("Safe") != 0 ? 1 : 0);
        Send(packet);
    }
}

void ClientGameSession::OnSelectedActionRequested(Model::Creature* sender,
                                                  Model::SelectedActionEventArgs& args)
{
    m_hooks->ResolveActionTarget(sender, args);
}

void ClientGameSession::OnSpellCastRequested(::Corvanth::Creature* sender, SpellEventArgs& args)
{
    // The event comes from the general creature class and the hook takes the model's class; a
    // sender of another kind arrives there as null.
    m_hooks->PerformAction(dynamic_cast<Model::Creature*>(sender), args);
}

// Listeners are kept in a set, so adding one twice has no further effect. Trace reports them,
// which keeps a waiting listener alive until it is removed.
void ClientGameSession::AddPendingSkillUse(SkillUseListener* listener)
{
    if (listener == nullptr)
        ThrowNullPointerException("listener");
    m_pendingSkillUses.insert(listener);
}

void ClientGameSession::RemovePendingSkillUse(SkillUseListener* listener)
{
    m_pendingSkillUses.erase(listener);
}

void ClientGameSession::TellPendingSkillUses(bool succeeded)
{
    // A listener may take itself out of the set when it is told.
    const std::vector<SkillUseListener*> listeners(m_pendingSkillUses.begin(), m_pendingSkillUses.end());
    // The copy is walked, so a listener that another one removes in the meantime is still told.
    for (SkillUseListener* listener : listeners)
        listener->OnSkillUseResult(succeeded);
}

std::u16string ClientGameSession::GetOwnPlayerName() const
{
    Model::Player* player = FindPlayer();
    return player != nullptr ? player->GetDisplayName() : std::u16string();
}

void ClientGameSession::ForwardChat(std::uint8_t kind, std::u16string_view text, std::u16string_view sender,
                                    std::uint16_t flags)
{
    ChatBridge& bridge = GetService()->GetChatBridge();
    // Without an open bridge the line is dropped and not queued.
    if (bridge.IsOpen())
        bridge.SendChatEvent(kind, text, sender, flags);
}

void ClientGameSession::ForwardPresence(std::uint8_t kind, std::u16string_view name, std::uint16_t flags)
{
    ChatBridge& bridge = GetService()->GetChatBridge();
    if (bridge.IsOpen())
        bridge.SendPlayerEvent(kind, name, flags);
}

// Replaces a name that is already stored, unlike the '+' record in OnOnlinePlayers, which keeps
// the first one.
void ClientGameSession::SetOnlinePlayer(std::uint8_t id, std::u16string name)
{
    m_onlinePlayers[id] = std::move(name);
}

std::u16string ClientGameSession::GetOnlinePlayerName(std::uint8_t id) const
{
    const auto found = m_onlinePlayers.find(id);
    return found != m_onlinePlayers.end() ? found->second : std::u16string();
}

// Walks the whole table and returns the first match, comparing both names with A-Z in lower case.
// Only the wanted name is trimmed here, since OnOnlinePlayers trims names before it stores them.
std::int32_t ClientGameSession::FindPlayerId(std::u16string_view name) const
{
    const std::u16string wanted = ToLowerAscii(Trim(name));
    for (const auto& [id, entry] : m_onlinePlayers)
        if (ToLowerAscii(entry) == wanted)
            return id;
    return -1;
}

void ClientGameSession::GetOnlinePlayers(std::vector<OnlinePlayer>& players) const
{
    players.clear();
    Model::Player* player = FindPlayer();
    const std::int32_t ownId = player != nullptr ? player->GetId() : -1;
    const std::u16string ownName = GetOwnPlayerName();
    // The own entry is left out when either its id or its name matches, because the player may not
    // have been given its id yet. An own id of -1 matches no entry.
    for (const auto& [id, name] : m_onlinePlayers)
        if (id != ownId && name != ownName)
            players.push_back({name, id});
    // Sorted by character code and not by language, so "Zed" comes before "adam".
    std::sort(players.begin(), players.end(),
              [](const OnlinePlayer& a, const OnlinePlayer& b) { return a.name < b.name; });
}

// Answers for any player's sprite and not just the own one. It goes by the sprite's type name;
// null or an object that is no sprite gives false.
bool ClientGameSession::IsPlayer(GCObject* object) const
{
    auto* sprite = dynamic_cast<Sprite*>(object);
    return sprite != nullptr && sprite->GetTypeName() == "Player";
}

GCObject* ClientGameSession::CreateGmOperations()
{
    return m_hooks->CreateGmPermissionOperation(GetService()->GetClient(), this);
}

GCObject* ClientGameSession::CreateReligionRequests()
{
    return GC::New<ReligionRequests>(GetService()->GetClient(), this);
}

// Keeps the table of online names by id. '+' and 'M' add a name, '-' takes it out together with
// the player's sprite, and 'L' carries the own player's id. Other commands change nothing.
void ClientGameSession::OnOnlinePlayers(ipacket& packet)
{
    const std::uint8_t command = packet.ReadByte();
    const std::uint8_t id = packet.ReadByte();
    switch (command)
    {
    case '+':
    case 'M':
        // A known id keeps its first name.
        m_onlinePlayers.emplace(id, Trim(FromLatin1(packet.ReadStringView(packet.GetRemaining()))));
        break;
    case '-':
    {
        m_onlinePlayers.erase(id);
        Sprite* sprite = m_sprites->FindSprite("Player", id);
        // The own player stays whatever the table says: the session always has one.
        if (sprite != nullptr && sprite != FindPlayer())
            m_sprites->Remove(sprite);
        break;
    }
    case 'L':
        // Makes the own player if there is none yet. OnParty and PartyModel recognise the own
        // player by looking up this id, so it has to arrive before their records can match.
        GetPlayer()->SetId(id);
        break;
    default:
        break;
    }
}

// Applies one party record. '+' and '-' both empty the list and have no id read after them; '!'
// adds the player whose id follows and '@' removes it. Any other command is ignored.
void ClientGameSession::OnParty(ipacket& packet)
{
    const std::uint8_t command = packet.ReadByte();
    if (command == '+' || command == '-')
    {
        m_party->Clear();
        return;
    }
    if (command != '!' && command != '@')
        return;
    const std::uint8_t id = packet.ReadByte();
    Model::Player* own = FindPlayer();
    // The same test that PartyModel makes before it lets the own player join or leave, so the
    // checks below foresee what AddMember and RemoveMember would do.
    const bool isOwn = own != nullptr && m_sprites->FindSprite("Player", id) == own;
    // Records that contradict what the client knows are dropped instead of failing half-way.
    if (command == '!' && isOwn && own->IsInParty())
    {
        std::fprintf(stderr, "party: the own player joins a party while in one; ignored.\n");
        return;
    }
    // RemoveMember throws for an id that is not listed, so membership is checked first.
    if (command == '@' && (!m_party->HasMember(id) || (isOwn && !own->IsInParty())))
    {
        std::fprintf(stderr, "party: player %d leaves a party it is not in; ignored.\n", id);
        return;
    }
    if (command == '!')
        m_party->AddMember(id);
    else
        m_party->RemoveMember(id);
}

void ClientGameSession::OnPartyAccepting(ipacket& packet)
{
    const std::string_view text = packet.ReadStringView(packet.GetRemaining());
    // Only these two exact words count; any other text leaves the setting as it is.
    if (text == "Accept")
        m_party->SetAccepting(true);
    else if (text == "Deny")
        m_party->SetAccepting(false);
}

void ClientGameSession::OnTargetPrompt(ipacket& packet)
{
    // Only a first byte of 0 opens a prompt; otherwise the current one stays as it is.
    if (packet.ReadByte() != 0)
        return;
    TargetPrompt prompt;
    prompt.active = true;
    prompt.actionCode = packet.ReadShort();
    const std::uint8_t flags = packet.ReadByte();
    // The map byte is in the packet only when bit 0 is set, so it must be read just then. -1 keeps
    // OnUpdate from ending the prompt when the player changes maps.
    prompt.map = (flags & 1) != 0 ? packet.ReadByte() : -1;
    prompt.allowsPlayers = (flags & 2) != 0;
    prompt.allowsMonsters = (flags & 4) != 0;
    prompt.allowsObjects = (flags & 8) != 0;
    // 14 covers bits 1 to 3, the three kinds of target. With none of them set only a place can be
    // chosen.
    prompt.locationOnly = (flags & 14) == 0;
    static constexpr const char16_t* kTexts[] = {u"Please right click a location.",
                                                 u"Please right click a player.",
                                                 u"Please right click a monster.",
                                                 u"Please right click a player or a monster.",
                                                 u"Please right click an object.",
                                                 u"Please right click a player, a monster, or an object.",
                                                 u"Please right click a player, a monster, or an object.",
                                                 u"Please right click a player, a monster, or an object."};
    // The same three bits, shifted down, pick the text: flags 7 gives index 3, a player or a
    // monster. The mask keeps the index within the eight entries.
    prompt.text = kTexts[(flags >> 1) & 7];
    // The new prompt replaces the old one as a whole, so no flag of an earlier prompt is left
    // over.
    m_prompt = std::move(prompt);
}

bool ClientGameSession::GetTargetPrompt(std::u16string& text) const
{
    if (!m_prompt.active)
        return false;
    text = m_prompt.text;
    return true;
}

void ClientGameSession::SetWeatherCode(std::uint16_t code)
{
    // Only the low byte is kept, so 0x0102 sets kind 2; the intensity stays as the last weather
    // packet set it.
    m_weatherKind = static_cast<std::uint8_t>(code);
}

void ClientGameSession::GetScreenEffectTimes(float& shakeSeconds, float& swaySeconds) const
{
    shakeSeconds = m_shakeCountdown;
    swaySeconds = m_swayCountdown;
}

// Gives the same two values as GetScreenEffectTimes but in the opposite order, sway first. Both
// are floats, so the compiler does not notice swapped arguments.
void ClientGameSession::GetCountdowns(float& sway, float& shake) const
{
    sway = m_swayCountdown;
    shake = m_shakeCountdown;
}

void ClientGameSession::GetWeather(std::uint8_t& kind, float& intensity) const
{
    kind = m_weatherKind;
    intensity = m_weatherIntensity;
}

void ClientGameSession::GetStorm(std::uint8_t& flags, float& rate) const
{
    // No server message starts a storm: lightning and thunder stay off.
    flags = 0;
    rate = 0.0f;
}

bool ClientGameSession::GetCaption(std::u16string& caption) const
{
    caption.clear();
    return false;
}

std::int32_t ClientGameSession::GetSpriteId(GCObject* object) const
{
    auto* sprite = dynamic_cast<Sprite*>(object);
    // Null and objects that are not sprites give -1.
    return sprite != nullptr ? sprite->GetId() : -1;
}

GCObject* ClientGameSession::GetOwnCharacter() const
{
    return FindPlayer();
}

bool ClientGameSession::IsCurrentMap(std::int32_t map) const
{
    std::int32_t current = -1;
    return GetCurrentMap(current) && current == map;
}

MarketQuery* ClientGameSession::CreateMarketQuery(std::string_view category)
{
    return ClientMarketModel::Start(this, category);
}

// Reports the collected objects that the session points to. A new member of that kind has to be
// added here, or the collector may free the object while the session still uses it.
void ClientGameSession::Trace()
{
    GameSession::Trace();
    GC::AddRoot(m_sprites);
    GC::AddRoot(m_storage);
    GC::AddRoot(m_playerTemplateParent);
    GC::AddRoot(m_playerTemplate);
    GC::AddRoot(m_player);
    GC::AddRoot(m_party);
    GC::AddRoot(m_patcher);
    GC::AddRoot(m_guildResults);
    GC::AddRoot(m_chatNotifications);
    GC::AddRoot(m_trade);
    GC::AddRoot(m_container);
    GC::AddRoot(m_merchant);
    GC::AddRoot(m_speaker);
    GC::AddRoot(m_mailInbox);
    GC::AddRoot(m_postOffice);
    for (SkillUseListener* listener : m_pendingSkillUses)
        GC::AddRoot(listener);
}

} // namespace Corvanth
