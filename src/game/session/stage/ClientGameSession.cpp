#include "ClientGameSession.h"

#include "GameViewHooks.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Player.h"
#include "game/model/creatures/RelationTagSource.h"
#include "game/session/commands/ChatLine.h"
#include "game/session/messages/MessageEventArgs.h"
#include "game/session/stage/CrashRecord.h"
#include "game/session/world/FarSpriteFilter.h"
#include "game/session/world/SessionSprites.h"
#include "net/bridge/ChatBridge.h"
#include "net/stages/NetService.h"
#include "net/wire/NetTimer.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"
#include "world/sprites/SpellEventArgs.h"
#include "world/sprites/SpriteListing.h"

#include <algorithm>
#include <cstdio>

namespace Corvanth
{
namespace
{

constexpr std::uint8_t kChatChannel = 1;
constexpr std::uint8_t kPositionChannel = 4;
constexpr std::uint8_t kKeepAliveChannel = 22;
constexpr std::uint8_t kRunOnChannel = 30;
constexpr std::uint8_t kRunOffChannel = 31;
constexpr std::uint8_t kFeatureChannel = 100;
constexpr std::uint8_t kSafeChannel = 186;
constexpr std::uint8_t kFizzle = 0xF5;
constexpr std::uint8_t kBubbleOnly = 0xF6;

// The channels whose payload arrives scrambled.
constexpr bool IsScrambled(std::uint8_t channel)
{
    switch (channel)
    {
    case 72:
    case 75:
    case 78:
    case 79:
    case 83:
    case 91:
    case 93:
    case 137:
    case 184:
    case 199:
        return true;
    default:
        return false;
    }
}

} // namespace

ClientGameSession::ClientGameSession(NetService* service, ConnectionStage* previous,
                                     const GameSessionResources& resources)
    : GameSession(service, previous), m_hooks(resources.hooks), m_storage(resources.storage)
{
    if (m_storage == nullptr)
        ThrowNullPointerException("storage");
    if (m_hooks == nullptr)
        ThrowNullPointerException("hooks");
    m_sprites = dynamic_cast<SessionSprites*>(GetSpriteManager());
    if (m_sprites == nullptr)
        ThrowNullPointerException("spriteManager");
    m_sprites->SetObjectStorage(m_storage);
    m_sprites->SetArtArchiveManager(resources.artArchives);
    m_sprites->SetSession(this);
    SetWorld(m_sprites);
    if (Model::RelationTagSource* source = m_hooks->CreateRelationTagSource())
        Model::RelationTagSource::Install(m_sprites, source);

    opacket maskRequest(kFeatureChannel);
    maskRequest.WriteByte(68);
    Send(maskRequest);

    m_playerTemplateParent = m_storage->Get(resources.playerTemplatePath);
    if (m_playerTemplateParent == nullptr)
        ThrowNullPointerException("playerTemplate");
    m_playerTemplate = m_storage->CreateObject(m_playerTemplateParent);
    m_playerTemplate->SetInteger("Inventory Width", 5);
    m_playerTemplate->SetInteger("Inventory Height", 8);
}

std::int64_t ClientGameSession::Now() const
{
    return GetService()->GetTimer().GetNow();
}

Model::Player* ClientGameSession::FindPlayer() const
{
    for (Sprite* sprite : m_sprites->GetControlledSprites())
        if (auto* player = dynamic_cast<Model::Player*>(sprite))
            return player;
    return nullptr;
}

Model::Player* ClientGameSession::GetPlayer()
{
    if (Model::Player* player = FindPlayer())
        return player;
    Model::Player* player = Model::Player::CreatePlayer(m_playerTemplate);
    player->SelectedActionRequested().Subscribe<&ClientGameSession::OnSelectedActionRequested>(this);
    player->SpellCastRequested().Subscribe<&ClientGameSession::OnSpellCastRequested>(this);
    player->Moved().Subscribe<&ClientGameSession::OnPlayerMoved>(this);
    player->PropertyChanged().Subscribe<&ClientGameSession::OnPlayerPropertyChanged>(this);
    player->Initialize(m_sprites);
    player->GetStorageObject()->SetBoolean("Humanoid", true);
    player->GetStorageObject()->SetBoolean("Invisible", true);
    player->UpdateArt();
    m_player = player;
    m_sprites->AddControlledSprite(player);
    return player;
}

bool ClientGameSession::GetCurrentMap(std::int32_t& map) const
{
    Model::Player* player = FindPlayer();
    SpriteLocation* space = player != nullptr ? player->GetSpace() : nullptr;
    return space != nullptr && space->GetTileMapId(map);
}

void ClientGameSession::ReportFirstContact()
{
    if (!IsRunning() || HasSucceededOnce())
        return;
    // The keep-alive waits its interval; the first position report goes at once.
    m_keepAliveTime = Now();
    m_positionReported = false;
    Succeed(0);
}

void ClientGameSession::OnUpdate()
{
    RaisePendingDisconnect();
    ReportFirstContact();
    if (!IsReady())
        return;
    const std::int64_t now = Now();
    const float step = m_lastUpdateTime < 0 ? 0.0f : static_cast<float>(now - m_lastUpdateTime) / 1000.0f;
    m_lastUpdateTime = now;
    m_sprites->SetFrameStep(step);

    m_swayCountdown = std::max(0.0f, m_swayCountdown - step);
    m_shakeCountdown = std::max(0.0f, m_shakeCountdown - step);
    m_timeOfDay = std::min(kLastMinuteOfDay, m_timeOfDay + step * kMinutesPerSecond);
    if (m_brightnessTarget >= 0.0f)
    {
        const float change = step * 0.1f;
        if (m_brightness < m_brightnessTarget)
            m_brightness = std::min(m_brightnessTarget, m_brightness + change);
        else
            m_brightness = std::max(m_brightnessTarget, m_brightness - change);
    }
    if (!m_positionReported || now - m_positionReportTime >= kPositionReportMilliseconds)
        SendPositionReport();
    if (now - m_keepAliveTime >= kKeepAliveMilliseconds)
    {
        m_keepAliveTime = now;
        opacket keepAlive(kKeepAliveChannel);
        keepAlive.WriteByte('.');
        Send(keepAlive);
    }
    if (m_promptActive && m_promptMap != -1)
    {
        std::int32_t map = -1;
        if (!GetCurrentMap(map) || map != m_promptMap)
            m_promptActive = false;
    }
    GameSession::OnUpdate();
    if (m_hooks->HasController())
        m_hooks->SetPromptText(m_promptActive ? m_promptText : std::u16string());
}

void ClientGameSession::SendPositionReport()
{
    Model::Player* player = GetPlayer();
    std::int32_t map = -1;
    if (!GetCurrentMap(map))
        map = -1;
    const TilePosition& tile = player->GetCurrentTile();
    CrashRecord::RecordPosition(map, tile.x, tile.y, tile.z);
    opacket report(kPositionChannel);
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
    if (OfferPacket(args))
        return;
    const ipacket& received = *args.GetPacket();
    // Each consumer reads its own copy from the first unread byte; only the used bytes move.
    ipacket packet;
    packet.Load(received.GetRemaining(), received.GetRemaining(), received.GetReadPointer());
    packet.SetChannel(received.GetChannel());
    if (IsScrambled(packet.GetChannel()))
        packet.Unscramble();
    Dispatch(packet);
}

void ClientGameSession::Dispatch(ipacket& packet)
{
    switch (packet.GetChannel())
    {
    case 1:
        OnTextLine(packet);
        break;
    case 9:
        OnLight(packet);
        break;
    case 23:
        OnPlayerSpeech(packet);
        break;
    case 28:
    case 199:
        OnCreatureSpeech(packet);
        break;
    case 34:
        OnShake(packet);
        break;
    case 42:
        RaiseMessage(ServerMessages::ReadStatusMessage(packet, *this));
        break;
    case 45:
        OnSpawnRecord(packet);
        break;
    case 65:
    case 83:
        RaiseMessage(ServerMessages::ReadServerMessage(packet, *this));
        break;
    case 80:
        OnWeather(packet);
        break;
    case 81:
        OnGameMasterTag(packet);
        break;
    case 85:
        OnMusic(packet);
        break;
    case 88:
        OnNotice(packet);
        break;
    case 100:
        OnFeatureReply(packet);
        break;
    case 111:
        OnClock(packet);
        break;
    case 151:
        OnLocationSignal(packet);
        break;
    case 155:
    {
        EventArgs args;
        RaiseConversationClosed(args);
        break;
    }
    case 171:
        OnSway(packet);
        break;
    case 182:
        AddTag("Citizen");
        break;
    case 247:
        RaiseMessage(ServerMessages::ReadCombatMessage(packet));
        break;
    // Channels whose handlers are not built yet are known, so they are dropped without a line.
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 10:
    case 12:
    case 13:
    case 17:
    case 18:
    case 21:
    case 22:
    case 24:
    case 27:
    case 29:
    case 33:
    case 37:
    case 38:
    case 44:
    case 47:
    case 48:
    case 49:
    case 55:
    case 56:
    case 57:
    case 68:
    case 69:
    case 71:
    case 72:
    case 73:
    case 74:
    case 75:
    case 76:
    case 77:
    case 78:
    case 79:
    case 84:
    case 86:
    case 89:
    case 91:
    case 93:
    case 94:
    case 95:
    case 97:
    case 104:
    case 105:
    case 108:
    case 137:
    case 140:
    case 141:
    case 142:
    case 143:
    case 150:
    case 156:
    case 157:
    case 160:
    case 161:
    case 162:
    case 166:
    case 181:
    case 183:
    case 184:
    case 186:
    case 194:
        break;
    default:
        std::fprintf(stderr, "Unrecognized packet: channel %d, length %u.\n", packet.GetChannel(),
                     packet.GetLength());
        break;
    }
}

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
        packet.ReadByte();
        forward = false;
    }
    const std::u16string text = FromLatin1(packet.ReadRestAsString());
    player->ShowSpeech(text, forward ? 1 : 0);
    if (!forward)
        return;
    std::u16string name = player->GetDisplayName();
    std::u16string_view line = text;
    if (!name.empty() && line.starts_with(name) && line.substr(name.size()).starts_with(u": "))
        line.remove_prefix(name.size() + 2);
    const std::uint16_t flags = ServerMessages::StripNameTags(name, GetOwnPlayerName());
    ForwardChat('S', line, name, flags);
}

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
    if (m_sprites->GetControlledSprites().empty() || !m_hooks->HasController())
        return;
    m_hooks->SetNoticeText(FromLatin1(packet.ReadRestAsString()));
}

void ClientGameSession::OnLocationSignal(ipacket& packet)
{
    const std::uint8_t value = packet.ReadByte();
    const std::int32_t x = packet.ReadShort(PacketForm::Compact);
    const std::int32_t y = packet.ReadShort(PacketForm::Compact);
    const bool show = !packet.HasMore() || (packet.ReadByte() & 1) == 0;
    Model::Player* player = FindPlayer();
    SpriteLocation* space = player != nullptr ? player->GetSpace() : nullptr;
    if (space == nullptr)
        return;
    MinimapPingEventArgs args(space, x, y, value, show);
    RaiseMinimapPing(args);
}

void ClientGameSession::OnFeatureReply(ipacket& packet)
{
    if (packet.ReadByte() != 65)
        return;
    m_chatMask = packet.ReadShort();
}

void ClientGameSession::OnLight(ipacket& packet)
{
    const std::uint8_t byte = packet.ReadByte();
    const int level = byte <= 128 ? 1 : byte <= 134 ? byte - 128 : 6;
    const float target = std::max(0.024f, 1.0f - static_cast<float>(level - 1) / 5.0f);
    if (m_brightnessTarget < 0.0f)
        m_brightness = target;
    m_brightnessTarget = target;
}

void ClientGameSession::OnWeather(ipacket& packet)
{
    m_weatherKind = packet.ReadByte();
    m_weatherIntensity = static_cast<float>(packet.ReadShort()) / 32767.0f;
    CrashRecord::RecordWeather(m_weatherKind);
}

void ClientGameSession::OnClock(ipacket& packet)
{
    std::uint8_t bytes[7];
    for (std::uint8_t& byte : bytes)
        byte = packet.ReadByte();
    m_year = bytes[0] + 256 * bytes[1];
    m_date = bytes[2] + 256 * bytes[3] + 65536 * bytes[4];
    m_timeOfDay = static_cast<float>(bytes[5] + 256 * bytes[6]);
}

void ClientGameSession::OnShake(ipacket& packet)
{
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
    if (m_sprites->GetFrameStep() * 0.8f < NextRandom())
        return false;
    const std::uint16_t number = NextRandom() < 0.5f ? m_ambientSounds[0] : m_ambientSounds[1];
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
    m_hooks->PerformAction(dynamic_cast<Model::Creature*>(sender), args);
}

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
    if (bridge.IsOpen())
        bridge.SendChatEvent(kind, text, sender, flags);
}

void ClientGameSession::ForwardPresence(std::uint8_t kind, std::u16string_view name, std::uint16_t flags)
{
    ChatBridge& bridge = GetService()->GetChatBridge();
    if (bridge.IsOpen())
        bridge.SendPlayerEvent(kind, name, flags);
}

void ClientGameSession::SetOnlinePlayer(std::uint8_t id, std::u16string name)
{
    m_onlinePlayers[id] = std::move(name);
}

std::u16string ClientGameSession::GetOnlinePlayerName(std::uint8_t id) const
{
    const auto found = m_onlinePlayers.find(id);
    return found != m_onlinePlayers.end() ? found->second : std::u16string();
}

void ClientGameSession::GetOnlinePlayers(std::vector<OnlinePlayer>& players) const
{
    players.clear();
    const std::u16string own = GetOwnPlayerName();
    for (const auto& [id, name] : m_onlinePlayers)
        if (name != own)
            players.push_back({name, id});
    std::sort(players.begin(), players.end(),
              [](const OnlinePlayer& a, const OnlinePlayer& b) { return a.name < b.name; });
}

bool ClientGameSession::IsPlayer(GCObject* object) const
{
    auto* sprite = dynamic_cast<Sprite*>(object);
    return sprite != nullptr && sprite->GetTypeName() == "Player";
}

GCObject* ClientGameSession::CreateGmOperations()
{
    return m_hooks->CreateGmPermissionOperation(GetService()->GetClient(), this);
}

void ClientGameSession::SetWeatherCode(std::uint16_t code)
{
    m_weatherKind = static_cast<std::uint8_t>(code);
}

void ClientGameSession::GetScreenEffectTimes(float& shakeSeconds, float& swaySeconds) const
{
    shakeSeconds = m_shakeCountdown;
    swaySeconds = m_swayCountdown;
}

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

MarketQuery* ClientGameSession::CreateMarketQuery(std::string_view)
{
    return nullptr;
}

void ClientGameSession::Trace()
{
    GameSession::Trace();
    GC::AddRoot(m_sprites);
    GC::AddRoot(m_storage);
    GC::AddRoot(m_playerTemplateParent);
    GC::AddRoot(m_playerTemplate);
    GC::AddRoot(m_player);
    for (SkillUseListener* listener : m_pendingSkillUses)
        GC::AddRoot(listener);
}

} // namespace Corvanth
