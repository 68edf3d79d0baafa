/*
 * Carries the player's commands to the game server, hands incoming packets to handlers and drives
 * the weather of the first game view. A command checks its arguments, fills an opacket for one
 * channel byte by byte and passes it to Send, so the order of the writes is the wire format.
 * Incoming packets pass through OnPacketReceived to HandlePacket, and OfferPacket lets subscribers
 * take one first. Each update raises a held-back disconnect, then runs four weather steps that
 * share one random generator, so the order of draws shapes the result. The disconnect watch starts
 * with the first success and ends when the stage fails or is lost.
 */
#include "GameSession.h"

#include "GmUpload.h"
#include "NpcScriptLoader.h"
#include "NpcScriptUpload.h"
#include "PacketHandler.h"
#include "SessionSpriteManager.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/vfs/VirtualFileSystem.h"
#include "net/models/MarketQuery.h"
#include "net/stages/NetService.h"
#include "net/stages/ServerConnectStage.h"
#include "net/wire/GameChannels.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace Corvanth
{
namespace
{

constexpr std::uint64_t kRandMultiplier = 0x5DEECE66DULL;
constexpr std::uint64_t kRandIncrement = 0xB;
constexpr std::uint64_t kRandMask = (1ULL << 48) - 1;
// The first byte written on this channel selects the command: the methods below write 74, 80, 76,
// 70 or 69.
constexpr std::uint8_t kCommandChannel = kChannelCommand;
constexpr std::uint8_t kTradeChannel = kChannelUseSkill;
constexpr std::uint8_t kSpawnChannel = kChannelSpawnSave;
constexpr std::uint8_t kOwnEquipmentChannel = kChannelOwnEquipmentRequest;
constexpr std::uint32_t kSpawnNameWidth = 16;

} // namespace

// Refusing null here, at the raising side, lets event handlers use GetModel without a check of
// their own.
ModelEventArgs::ModelEventArgs(GCObject* model) : m_model(model)
{
    if (model == nullptr)
        ThrowNullPointerException("model");
}

MinimapPingEventArgs::MinimapPingEventArgs(GCObject* space, std::int32_t x, std::int32_t y,
                                           std::int32_t level, bool show)
    : m_space(space), m_x(x), m_y(y), m_level(level), m_show(show)
{
    if (space == nullptr)
        ThrowNullPointerException("space");
}

void Rand48::Seed(std::uint32_t seed)
{
    // The seed fills the upper 32 bits of the 48-bit state above a fixed low word, so seed 1 gives
    // 0x1330E.
    m_state = (static_cast<std::uint64_t>(seed) << 16) | 0x330E;
}

std::uint32_t Rand48::Next()
{
    // The product may overflow 64 bits, which is harmless: unsigned arithmetic wraps and the mask
    // keeps only the low 48 bits, which are still exact.
    m_state = (kRandMultiplier * m_state + kRandIncrement) & kRandMask;
    // Dropping the low 17 of 48 bits leaves the upper 31, the better mixed ones in a generator of
    // this kind.
    return static_cast<std::uint32_t>(m_state >> 17);
}

std::int32_t Rand48::UniformInt(std::int32_t low, std::int32_t high)
{
    // A single value takes no draw, as in Boost's uniform integer distribution.
    if (low >= high)
        return low;
    // Widened to 64 bits before the subtraction, since high - low can overflow 32 bits. Both ends
    // count: -25 to 25 gives 51 values.
    const std::uint64_t count = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1;
    // The 2^31 outputs are cut into count equal buckets. The range may hold at most 2^31 values,
    // so that a bucket is at least 1 wide.
    const std::uint64_t bucket = (1ULL << 31) / count;
    std::uint64_t x;
    // Outputs in the remainder beyond the last full bucket are drawn again, or they would favour
    // some values. For 13 to 15 a bucket is 715827882 wide, so outputs 2147483646 and 2147483647
    // divide to 3 and are rejected. One call can therefore take more than one draw.
    do
        x = Next() / bucket;
    while (x > count - 1);
    return static_cast<std::int32_t>(low + static_cast<std::int64_t>(x));
}

// Only the sprite manager exists after construction. The world stays null until SetWorld, and
// until then weather and effects do nothing.
GameSession::GameSession(NetService* service, ConnectionStage* previous) : ConnectionStage(service, previous)
{
    CreateSpriteManager();
}

void GameSession::CreateSpriteManager()
{
    NetService* service = GetService();
    SessionSpriteManager* manager = service->NewSpriteManager();
    if (manager == nullptr)
        ThrowNullPointerException("spriteManager");
    m_spriteManager = manager;
    manager->SetNetworkClient(service->GetClient());
    manager->SetApplicationObjects(service->GetApplicationObject(1), service->GetApplicationObject(2));
    manager->SetSharedResource(service->GetFileSystem());
}

void GameSession::RequireClient() const
{
    if (GetService()->GetClient() == nullptr)
        ThrowNullPointerException("client");
}

// Handlers mark the request rather than return a value, so the answer is read only after the event
// has run through its subscribers.
bool GameSession::OfferPacket(NetworkPacketEventArgs& args)
{
    RequestPacketEventArgs request(args);
    RaiseRequestPacket(request);
    return request.IsHandled();
}

NpcScriptLoaderQuery* GameSession::RequestNpcScript(std::u16string_view name)
{
    return GC::New<NpcScriptLoader>(this, name);
}

NpcScriptUploadQuery* GameSession::NewNpcScriptUpload()
{
    return GC::New<NpcScriptUpload>(this);
}

GmUploadQuery* GameSession::StartGmUpload(std::uint8_t kind, std::uint16_t id,
                                          std::span<const std::uint8_t> bytes)
{
    GmUpload* upload = GC::New<GmUpload>(this);
    upload->Start(kind, id, bytes);
    return upload;
}

bool GameSession::SendNamedPlayerCommand(GCObject* object, std::u16string_view name)
{
    if (!IsPlayer(object))
        return false;
    // Only the typed name is trimmed; names from the table are compared as they stand, apart from
    // ASCII case.
    const std::u16string wanted = ToLowerAscii(Trim(name));
    std::vector<OnlinePlayer> players;
    GetOnlinePlayers(players);
    for (const OnlinePlayer& player : players)
    {
        if (ToLowerAscii(player.name) != wanted)
            continue;
        // The first match ends the search, so at most one packet goes out even if the table holds
        // a name twice. The id is cut to its low byte.
        opacket packet(kCommandChannel);
        packet.WriteByte(74);
        packet.WriteByte(static_cast<std::uint8_t>(player.id));
        Send(packet);
        return true;
    }
    return false;
}

bool GameSession::ArePlayers(GCObject* first, GCObject* second) const
{
    return first != second && IsPlayer(first) && IsPlayer(second);
}

void GameSession::RequestTrade(GCObject* player)
{
    if (player == nullptr)
        ThrowNullPointerException("player");
    opacket packet(kTradeChannel);
    packet.WriteByte(43);
    packet.WriteByte(251);
    // Only the low byte travels: sprite id 0x1234 is sent as 0x34.
    packet.WriteByte(static_cast<std::uint8_t>(GetSpriteId(player) & 0xFF));
    Send(packet);
}

MarketQuery* GameSession::RequestMarket(std::string_view category)
{
    // An unknown name is refused here, before the implementation builds and sends anything.
    MarketQuery::GetCategoryCode(category);
    return CreateMarketQuery(category);
}

// Writes the spawn record in fixed order: map, a short, a byte, seven shorts, the name and two
// closing bytes. Values with a clamp are pulled to the nearest limit, while the plain byte casts
// keep only the low 8 bits.
void GameSession::SendSpawn(const SpawnInfo& spawn)
{
    const auto& values = spawn.values;
    if (!IsCurrentMap(values[0]))
        return;
    opacket packet(kSpawnChannel);
    packet.WriteByte(static_cast<std::uint8_t>(values[0]));
    packet.WriteShort(static_cast<std::uint16_t>(std::clamp(values[1], 0, 0xFFFF)));
    packet.WriteByte(static_cast<std::uint8_t>(values[2]));
    for (std::size_t i = 3; i < 10; ++i)
    {
        // The first of the seven is a byte in the record the server sends.
        const std::int32_t limit = i == 3 ? 255 : 0xFFFF;
        // All seven are written as shorts, the first included, so only its value is limited: 300
        // in values[3] goes out as the short 255.
        packet.WriteShort(static_cast<std::uint16_t>(std::clamp(values[i], 0, limit)));
    }
    // The name is cut to 16 characters and a shorter one is filled up with spaces, which keeps the
    // two bytes after it at a fixed place in the packet.
    packet.WriteString(ToLatin1(std::u16string_view(spawn.firstText).substr(0, kSpawnNameWidth)),
                       kSpawnNameWidth, ' ');
    packet.WriteByte(static_cast<std::uint8_t>(values[10]));
    packet.WriteByte(static_cast<std::uint8_t>(std::clamp(values[11], 0, 15)));
    Send(packet);
}

void GameSession::SendChannel71ForOwnPlayer(GCObject* object)
{
    // The null test is needed beside the comparison: GetOwnCharacter is null until the character
    // is known, and a null object would then count as a match.
    if (object == nullptr || object != GetOwnCharacter())
        return;
    opacket packet(kOwnEquipmentChannel);
    packet.WriteByte(0);
    Send(packet);
}

bool GameSession::SendPositionCommand(std::int32_t x, std::int32_t y, std::int32_t z)
{
    // Checked before anything is built, so the narrowing casts below cannot change a coordinate.
    if (x < 0 || x > 32767 || y < 0 || y > 32767 || z < 0 || z > 255)
        return false;
    opacket packet(kCommandChannel);
    packet.WriteByte(80);
    packet.WriteShort(static_cast<std::uint16_t>(x));
    packet.WriteShort(static_cast<std::uint16_t>(y));
    packet.WriteByte(static_cast<std::uint8_t>(z));
    Send(packet);
    return true;
}

bool GameSession::SendChannel21Code76()
{
    opacket packet(kCommandChannel);
    packet.WriteByte(76);
    Send(packet);
    return true;
}

bool GameSession::SendChannel21Toggle(bool on)
{
    opacket packet(kCommandChannel);
    packet.WriteByte(on ? 70 : 69);
    Send(packet);
    return true;
}

void GameSession::SendSpawnSearch(std::uint8_t kind, std::uint16_t value)
{
    opacket packet(kChannelSpawnRequest);
    packet.WriteByte(kind);
    packet.WriteShort(value);
    Send(packet);
}

void GameSession::RequestGuildList()
{
    opacket packet(kChannelGuildRequest);
    packet.WriteByte(0);
    Send(packet);
}

void GameSession::OpenMailbox()
{
    opacket packet(kChannelFeatureRequest);
    packet.WriteByte(0);
    Send(packet);
}

void GameSession::RequestWhoList()
{
    // Goes out as a chat command through the implementation's SendChat instead of a packet built
    // here.
    SendChat(u"who");
}

void GameSession::RaiseStat(std::string_view stat)
{
    // The position in this table is the wire code: Strength is sent as 65, Agility as 67 and
    // Stamina as 70. Reordering the names would raise the wrong stat. The match is exact,
    // including case.
    static constexpr std::string_view kStats[] = {"Strength",     "Defense", "Agility",
                                                  "Intelligence", "Magic",   "Stamina"};
    for (std::uint8_t i = 0; i < 6; ++i)
    {
        if (stat == kStats[i])
        {
            opacket packet(kChannelRaiseStat);
            packet.WriteByte(65);
            packet.WriteByte(static_cast<std::uint8_t>(65 + i));
            Send(packet);
            return;
        }
    }
    throw std::invalid_argument("stat: Unrecognized stat.");
}

// Scales one 31-bit output by 1/2^31, so an output of 1073741824 gives 0.5. It draws from the same
// m_random as UniformInt, so adding or removing a draw shifts all later ones.
float GameSession::NextRandom()
{
    return static_cast<float>(m_random.Next() * (1.0 / 2147483648.0));
}

void GameSession::SpawnEffectAt(WorldSpace& space, std::int32_t x, std::int32_t y, std::int32_t kind,
                                float delay)
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    if (m_world == nullptr || !space.GetTileBounds(left, top, right, bottom))
        return;
    // The right and bottom bounds are exclusive: with left 0 and right 64, x may be 0 to 63. Cells
    // near a map edge are dropped silently, which the scattered lightning relies on.
    if (x < left || x >= right || y < top || y >= bottom)
        return;
    // The delay is negated to give a start in the past: kind 16 with a delay of 0.75 becomes
    // effect 30216 started at -0.75.
    m_world->SpawnFreeStandingEffect(space, 30200 + kind, -delay, x, y);
}

void GameSession::OnUpdate()
{
    // Comes before the ready test, so a held-back loss is reported even when the stage is not
    // ready.
    RaisePendingDisconnect();
    if (IsReady() && m_world != nullptr)
        RunWeather(m_world->GetFrameStep());
}

void GameSession::RunWeather(float frameStep)
{
    // Each step takes the first view afresh, as a step may change the view list.
    for (int step = 0; step < 4; ++step)
    {
        WeatherView* view = m_world != nullptr ? m_world->GetFirstGameView() : nullptr;
        if (view == nullptr)
            return;
        switch (step)
        {
        case 0:
            RunAmbientSounds(*view, frameStep);
            break;
        case 1:
            RunSway(*view, frameStep);
            break;
        case 2:
            RunLightning(*view, frameStep);
            break;
        default:
            RunCaption(*view);
            break;
        }
    }
}

void GameSession::RunAmbientSounds(WeatherView& view, float frameStep)
{
    (void)frameStep;
    WorldSpace* space = view.GetSpace();
    if (space == nullptr)
        return;
    space->PlayNamedSoundAt(GetAmbientSoundName());
    std::string sound;
    // The two random draws below are taken only when an effect sound was picked, so a quiet frame
    // leaves the generator untouched.
    if (!PickAmbientEffectSound(sound))
        return;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    view.GetCentre(x, y, z);
    // Scatters the sound up to 50 units either side of the view centre on both axes: a draw of
    // 0.75 shifts it by 25. The height stays that of the centre.
    x += 100.0f * NextRandom() - 50.0f;
    y += 100.0f * NextRandom() - 50.0f;
    space->PlaySoundAt(x, y, z, 0.0f, sound);
}

// Works out the screen offset from two effects. Sway is a horizontal sine that fades in and out;
// shake is a random jump each frame and replaces the sway offset while it lasts.
void GameSession::RunSway(WeatherView& view, float frameStep)
{
    constexpr float kTwoPi = 6.283185307179586f;
    float shake = 0.0f;
    float sway = 0.0f;
    GetScreenEffectTimes(shake, sway);
    // The level climbs or falls by frameStep and stays within 0 to 1, so the swing fades out after
    // the sway time has ended instead of stopping dead.
    if (sway > 0.0f)
        m_swayLevel = std::min(m_swayLevel + frameStep, 1.0f);
    else
        m_swayLevel = std::max(m_swayLevel - frameStep, 0.0f);
    float x = 0.0f;
    float y = 0.0f;
    if (m_swayLevel > 0.0f)
    {
        m_swayPhase += frameStep;
        // The phase counts whole swings from 0 to 1. One subtraction is enough as long as a frame
        // step does not exceed 1.
        if (m_swayPhase >= 1.0f)
            m_swayPhase -= 1.0f;
        // At most 20 units to either side: phase 0.25 at level 0.5 gives 10.
        x = std::sin(kTwoPi * m_swayPhase) * m_swayLevel * 20.0f;
    }
    else
        m_swayPhase = 0.0f;
    if (shake > 0.0f)
    {
        // One angle feeds both axes, so the jumps lie on an ellipse 24 wide and 12 high from its
        // centre. The swing phase above still advances during a shake.
        const float angle = kTwoPi * NextRandom();
        x = std::sin(angle) * 24.0f;
        y = std::cos(angle) * 12.0f;
    }
    // Set on every frame, also with 0, 0, which brings the picture back to rest once both effects
    // are over.
    view.SetScreenOffset(x, y);
}

// Rolls for lightning, fades the flash, runs the thunder countdown and then sets the brightness.
// Without a space it returns early and leaves the view's brightness and weather code as they were.
void GameSession::RunLightning(WeatherView& view, float frameStep)
{
    std::uint8_t flags = 0;
    float rate = 0.0f;
    GetStorm(flags, rate);
    WorldSpace* space = view.GetSpace();
    if (space == nullptr)
        return;
    float cx = 0.0f;
    float cy = 0.0f;
    float cz = 0.0f;
    view.GetCentre(cx, cy, cz);
    const auto centreX = static_cast<std::int32_t>(std::round(cx));
    const auto centreY = static_cast<std::int32_t>(std::round(cy));
    const float sky = GetSkyLevel();

    // One draw serves both the lightning test here and the thunder test further down. It is taken
    // even when no storm flag is set.
    const float r = NextRandom();
    // The chance grows with the frame length: rate 0.02 and a step of 0.05 give 0.1, a strike in
    // about one frame out of ten.
    if (rate * 100.0f * frameStep >= r)
    {
        if (flags & 1)
        {
            // Gives a delay from 0.1875 to 0.75. The order of these four draws, with dy before dx,
            // is part of the repeatable sequence for a seed.
            const float delay = static_cast<float>(m_random.UniformInt(100, 400)) * 0.001875f;
            const std::int32_t kind = m_random.UniformInt(13, 15);
            const std::int32_t dy = m_random.UniformInt(-25, 25);
            const std::int32_t dx = m_random.UniformInt(-25, 25);
            SpawnEffectAt(*space, centreX + dx, centreY + dy, kind, delay);
        }
        if (flags & 2)
        {
            // The burst uses the fixed kind 16 and draws a new delay and cell for each of its six
            // effects. With flags 1 and 2 both set, it comes on top of the single strike.
            for (int i = 0; i < 6; ++i)
            {
                const float delay = static_cast<float>(m_random.UniformInt(100, 400)) * 0.001875f;
                const std::int32_t dy = m_random.UniformInt(-25, 25);
                const std::int32_t dx = m_random.UniformInt(-25, 25);
                SpawnEffectAt(*space, centreX + dx, centreY + dy, 16, delay);
            }
        }
    }
    // Fades the flash towards 0 by dividing it by 1 + frameStep: 0.5 with a step of 0.25 becomes
    // 0.4. It runs before the thunder below, so a new flash is shown at full strength in its first
    // frame.
    m_flash = m_flash + (0.0f - m_flash) * frameStep / (frameStep + 1.0f);
    if (flags & 4)
    {
        // A running countdown is tested before the sky level, so thunder already on its way still
        // sounds if the sky brightens meanwhile. Without flag 4 the countdown stands still.
        if (m_thunderCountdown > 0.0f)
        {
            m_thunderCountdown -= frameStep;
            if (m_thunderCountdown <= 0.0f)
            {
                m_flash = 0.5f;
                m_thunderCountdown = 0.0f;
                const std::int32_t dy = m_random.UniformInt(-25, 25);
                const std::int32_t dx = m_random.UniformInt(-25, 25);
                space->PlaySoundAt(static_cast<float>(centreX + dx), static_cast<float>(centreY + dy), 0.0f,
                                   0.0f, "SfxDir/snd29.wav");
            }
        }
        else if (sky < 0.5f)
        {
            // Reuses r: at a rate of 0.002 or more, a draw low enough to start the countdown also
            // passed the lightning test, so thunder follows a strike. The sound and flash come
            // once 0.25 has run down.
            if (frameStep * 0.2f >= r)
                m_thunderCountdown = 0.25f;
        }
        else
            m_thunderCountdown = 0.0f;
    }
    // Capped at full brightness: a flash of 0.5 on a sky of 0.8 gives 1.
    view.SetSkyBrightness(std::min(m_flash + sky, 1.0f));
    view.SetWeatherCode(GetWeatherCode());
}

void GameSession::RunCaption(WeatherView& view)
{
    std::u16string caption;
    // Cleared on failure, as the call may have written to the string. The empty caption is still
    // passed on, which removes the previous one from the view.
    if (!GetCaption(caption))
        caption.clear();
    view.SetCaption(caption);
}

void GameSession::OnCancel()
{
    throw NotSupportedException("Not supported.");
}

void GameSession::Execute()
{
    // Paired with the StopListening in Unsubscribe.
    StartListening();
}

void GameSession::OnSucceeded(SuccessEventArgs& args)
{
    // From the first success on the session reports the loss of the connection as its own
    // Disconnected event.
    if (NetworkClient* client = GetService()->GetClient(); client != nullptr && m_watchedClient != client)
    {
        // The connect stage gives up its own watch before the session subscribes, so that the two
        // do not both answer for the same loss.
        if (auto* connect = dynamic_cast<ServerConnectStage*>(GetService()->FindServerConnectStage()))
            connect->ReleaseLossWatch();
        client->Disconnected().Subscribe<&GameSession::OnClientDisconnected>(this);
        // Remembered so that further successes on the same client do not subscribe a second time,
        // which would raise Disconnected twice for one loss.
        m_watchedClient = client;
    }
    ConnectionStage::OnSucceeded(args);
}

// Like the two methods below, lets go of the client before the base class handles the event, so
// the base handling runs with the session already detached from it.
void GameSession::OnFailed(TextEventArgs& args)
{
    Unsubscribe();
    ConnectionStage::OnFailed(args);
}

void GameSession::OnLost(TextEventArgs& args)
{
    Unsubscribe();
    ConnectionStage::OnLost(args);
}

void GameSession::OnRestoreFailed(TextEventArgs& args)
{
    Unsubscribe();
    ConnectionStage::OnRestoreFailed(args);
}

void GameSession::Unsubscribe()
{
    NetworkClient* client = GetService()->GetClient();
    if (client == nullptr)
        return;
    // The watched pointer may belong to a client that is gone, so it is only compared. If the
    // service has moved to another client, there is no handler to remove from that one.
    if (m_watchedClient == client)
        client->Disconnected().Unsubscribe<&GameSession::OnClientDisconnected>(this);
    m_watchedClient = nullptr;
    StopListening();
}

void GameSession::OnClientDisconnected()
{
    // The client may report the loss from its own destruction during a collection, when no
    // handler may run; the loss is then raised by the next update instead of being lost.
    if (GC::IsCollecting())
    {
        m_disconnectPending = true;
        return;
    }
    // A loss raised directly replaces one still waiting, so the next update does not report it
    // again.
    m_disconnectPending = false;
    EventArgs args;
    RaiseDisconnected(args);
}

void GameSession::RaisePendingDisconnect()
{
    if (!m_disconnectPending || GC::IsCollecting())
        return;
    // Cleared before raising, so a handler that causes another update does not raise the same loss
    // twice.
    m_disconnectPending = false;
    EventArgs args;
    RaiseDisconnected(args);
}

// The barrier between packet handling and the network code: anything derived from std::exception
// ends here, and later packets are still handled. The log line shows channel -1 when the arguments
// hold no packet.
void GameSession::OnPacketReceived(NetworkPacketEventArgs& args)
{
    try
    {
        HandlePacket(args);
    }
    catch (const std::exception& error)
    {
        const ipacket* packet = args.GetPacket();
        std::fprintf(stderr, "game session: packet of channel %d dropped: %s\n",
                     packet != nullptr ? static_cast<int>(packet->GetChannel()) : -1, error.what());
    }
}

// This and the following Raise methods hand the event on with the session as sender. They are
// virtual, so an override can add work but must call the base version for subscribers to hear of
// the event.
void GameSession::RaiseBankOpened(ModelEventArgs& args)
{
    m_bankOpened.Raise(this, args);
}

void GameSession::RaiseBuyMarketOpened(ModelEventArgs& args)
{
    m_buyMarketOpened.Raise(this, args);
}

void GameSession::RaiseConversationOpened(ModelEventArgs& args)
{
    m_conversationOpened.Raise(this, args);
}

void GameSession::RaiseConversationClosed(EventArgs& args)
{
    m_conversationClosed.Raise(this, args);
}

void GameSession::RaiseMessageReceived(EventArgs& args)
{
    m_messageReceived.Raise(this, args);
}

void GameSession::RaiseNoticeReceived(EventArgs& args)
{
    m_noticeReceived.Raise(this, args);
}

void GameSession::RaiseSpawnReceived(SpawnEventArgs& args)
{
    m_spawnReceived.Raise(this, args);
}

void GameSession::RaiseGuildListOpened(ModelEventArgs& args)
{
    m_guildListOpened.Raise(this, args);
}

void GameSession::RaiseGuildOpened(ModelEventArgs& args)
{
    m_guildOpened.Raise(this, args);
}

void GameSession::RaiseDisconnected(EventArgs& args)
{
    m_disconnected.Raise(this, args);
}

void GameSession::RaiseMailboxOpened(ModelEventArgs& args)
{
    m_mailboxOpened.Raise(this, args);
}

void GameSession::RaiseMinimapPing(MinimapPingEventArgs& args)
{
    m_minimapPing.Raise(this, args);
}

void GameSession::RaiseWhoListReceived(ModelEventArgs& args)
{
    m_whoListReceived.Raise(this, args);
}

void GameSession::RaiseSellMarketOpened(ModelEventArgs& args)
{
    m_sellMarketOpened.Raise(this, args);
}

void GameSession::RaiseSkillCreationRequested(ModelEventArgs& args)
{
    m_skillCreationRequested.Raise(this, args);
}

void GameSession::RaiseSnoopingOpened(ModelEventArgs& args)
{
    m_snoopingOpened.Raise(this, args);
}

void GameSession::RaiseTradeOpened(ModelEventArgs& args)
{
    m_tradeOpened.Raise(this, args);
}

// Subscribers answer by changing args, which OfferPacket reads afterwards, so an override has to
// pass on the same object.
void GameSession::RaiseRequestPacket(RequestPacketEventArgs& args)
{
    m_requestPacket.Raise(this, args);
}

// Reports what the session keeps alive to the collector, base class first. A new event member must
// be added here, or the collector will not see the handlers it holds. m_watchedClient is left out
// on purpose, as it is never followed.
void GameSession::Trace()
{
    ConnectionStage::Trace();
    GC::AddRoot(m_spriteManager);
    GC::TraceMember(m_bankOpened);
    GC::TraceMember(m_buyMarketOpened);
    GC::TraceMember(m_conversationOpened);
    GC::TraceMember(m_conversationClosed);
    GC::TraceMember(m_messageReceived);
    GC::TraceMember(m_noticeReceived);
    GC::TraceMember(m_spawnReceived);
    GC::TraceMember(m_guildListOpened);
    GC::TraceMember(m_guildOpened);
    GC::TraceMember(m_disconnected);
    GC::TraceMember(m_mailboxOpened);
    GC::TraceMember(m_minimapPing);
    GC::TraceMember(m_whoListReceived);
    GC::TraceMember(m_sellMarketOpened);
    GC::TraceMember(m_skillCreationRequested);
    GC::TraceMember(m_snoopingOpened);
    GC::TraceMember(m_tradeOpened);
    GC::TraceMember(m_requestPacket);
}

} // namespace Corvanth
