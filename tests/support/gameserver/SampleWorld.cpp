/*
 * Plays a small fixed game world for the clients of the test server. Enter only records the
 * visitor, the first packet passed to Receive makes SendWorld send the whole starting state, and
 * later packets are answered by channel. Tick drives what happens without a request: two walkers
 * circling their squares, the NPC's repeated record, greetings, notices and the weather cycle.
 * Replies go to one slot, while events that others would see go through SendToAll to the visitors
 * already in game. The sword, the walkers, the finished uploads and the weather stage are shared
 * by all visitors, whereas greetings, notices and a running upload are kept per visitor.
 */
#include "gameserver/SampleWorld.h"

#include "core/system/MonotonicClock.h"
#include "gameserver/CharacterSheet.h"
#include "gameserver/GameScript.h"
#include "gameserver/SampleCharacterSheet.h"
#include "net/wire/GameChannels.h"
#include "world/map/MapFile.h"
#include "world/map/MapSector.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace Corvanth::Testing
{
namespace
{

constexpr int kTextChannel = kChannelChatLine;
constexpr int kOnlineChannel = kChannelOnlinePlayers;
constexpr int kVitalsChannel = kChannelVitals;
constexpr int kCreatureChannel = kChannelCreatureRecords;
constexpr int kObjectRemovalChannel = kChannelRemoveObject;
constexpr int kPickUpChannel = kChannelItemCommand;
constexpr int kSpellListChannel = kChannelSpellList;
constexpr int kSkillListChannel = kChannelSkillList;
constexpr int kPlayerSpeechChannel = kChannelPlayerSpeech;
constexpr int kMapChangeChannel = kChannelMapChange;
constexpr int kCreatureSpeechChannel = kChannelCreatureSpeech;
constexpr int kExperienceChannel = kChannelExperience;
constexpr int kConverseChannel = kChannelConverse;
constexpr int kFullUpdateRequestChannel = kChannelFullPlayerUpdateRequest;
constexpr int kServerMessageChannel = kChannelServerMessage;
constexpr int kEquipmentChannel = kChannelOwnEquipmentRequest;
constexpr int kPlayerStatusChannel = kChannelPlayerStatusScrambled;
constexpr int kFullPlayerChannel = kChannelFullPlayerUpdateScrambled;
constexpr int kSectorChannel = kChannelMapSector;
constexpr int kSectorRequestChannel = kChannelMapSectorRequest;
constexpr int kUploadDataChannel = kChannelGmUploadData;
constexpr int kUploadEndChannel = kChannelGmUploadEnd;
constexpr int kUploadStartChannel = kChannelGmUploadStart;
constexpr int kUploadReplyChannel = kChannelGmUploadReply;
constexpr int kLightChannel = kChannelLight;
constexpr int kClockChannel = kChannelClock;
constexpr int kObjectsChannel = kChannelObjects;
constexpr int kInventoryChannel = kChannelInventory;

constexpr std::uint8_t kMonsterClass = 1;
constexpr std::uint8_t kNpcClass = 2;
constexpr std::uint8_t kHostile = 2;
constexpr std::uint8_t kFriendly = 1;
// Both the spawn status and the full player record carry this code, so the two must change
// together.
constexpr std::uint16_t kUpdateCode = 1;
// Direction codes of a step east, south, west and north.
constexpr std::uint8_t kSideDirections[4] = {1, 3, 0, 2};
constexpr std::uint8_t kPickUpCode = 122;

// Reads a little-endian short of 15 bits: the top bit of the second byte is masked off, so 0x34
// 0x92 gives 0x1234. A payload that ends too early gives 0 instead of a read past its end, which
// lets callers use it before they check the size.
std::uint16_t ShortAt(const std::vector<std::uint8_t>& payload, std::size_t at)
{
    if (at + 2 > payload.size())
        return 0;
    return static_cast<std::uint16_t>(payload[at] | (payload[at + 1] & 0x7F) << 8);
}

const ItemFields kSword{.objectNumber = SampleWorld::kSwordObject};

// Body 0, nothing in the weapon slot, the breastplate in the armour slot.
ScriptBytes WornEquipment()
{
    return EquipmentBytes(0, {ItemFields{}, ItemFields{.objectNumber = SampleWorld::kArmorObject}});
}

// A step record (kind 2) of channel 6: tile and direction packed into a short and a byte.
ScriptBytes StepRecord(std::uint16_t id, std::uint8_t relation, int x, int y, std::uint8_t direction)
{
    // The kind takes bits 0-1, the id bits 2-13 and the relation bits 14-15. Id 5 with relation 2
    // gives 2 + 20 + 32768 = 32790, so the header needs all 16 bits of a plain short.
    const auto header = static_cast<std::uint16_t>(2 | (id & 0xFFF) << 2 | (relation & 3) << 14);
    // The direction takes bits 0-2, x bits 3-11 and the low three bits of y bits 12-14, so the
    // value stays within 15 bits; the other six bits of y follow in the byte. For x 100, y 50 and
    // direction 3 this is 3 + 800 + 8192 = 8995, then the byte 6. Coordinates above 511 would lose
    // their high bits.
    const auto packed = static_cast<std::uint16_t>((direction & 7) | (x & 511) << 3 | (y & 7) << 12);
    return Short(header) + CompactShort(packed) + Byte(static_cast<std::uint8_t>((y >> 3) & 63));
}

// The status record of channel 73 of a player standing at the spawn; the update code differs
// from the client's first, so that it asks for the full record.
ScriptBytes SpawnStatus(std::uint8_t id)
{
    constexpr std::uint8_t kFacingSouth = 3;
    constexpr std::uint8_t kMovementCode = 4;
    constexpr std::uint8_t kAttackDivisor = 10;
    return PlayerStatusBytes({.id = id,
                              .x = SampleWorld::kSpawnX,
                              .y = SampleWorld::kSpawnY,
                              .health = 100,
                              .mana = 50,
                              .updateCode = kUpdateCode,
                              .direction = kFacingSouth,
                              .movementCode = kMovementCode,
                              .attackDivisor = kAttackDivisor});
}

// The chat line's message as text: Latin-1, or the wide form (byte 1, short 0, UTF-16 units).
std::u16string MessageText(const std::vector<std::uint8_t>& line, std::size_t from)
{
    std::u16string text;
    // The size test comes first so that the three marker bytes can be read. A shorter message, or
    // one that doesn't start with 1, 0, 0, is taken as Latin-1.
    if (from + 3 <= line.size() && line[from] == 1 && line[from + 1] == 0 && line[from + 2] == 0)
    {
        // Each unit is low byte first, so 0x41 0x00 becomes "A". An odd byte left at the end is
        // dropped, since a unit needs both.
        for (std::size_t at = from + 3; at + 1 < line.size(); at += 2)
            text.push_back(static_cast<char16_t>(line[at] | line[at + 1] << 8));
        return text;
    }
    for (std::size_t at = from; at < line.size(); ++at)
        text.push_back(line[at]);
    return text;
}

// Units above 255 have no Latin-1 byte and become a question mark; a character written as a
// surrogate pair becomes two of them.
ScriptBytes Latin1Of(const std::u16string& text)
{
    ScriptBytes bytes;
    for (const char16_t unit : text)
        bytes.push_back(unit < 256 ? static_cast<std::uint8_t>(unit) : '?');
    return bytes;
}

std::u16string Widened(const std::string& text)
{
    std::u16string wide;
    // The cast to unsigned char matters where char is signed: without it the byte 0xE9 would widen
    // to 0xFFE9 instead of 0x00E9.
    for (const char c : text)
        wide.push_back(static_cast<unsigned char>(c));
    return wide;
}

} // namespace

// Loads the map once and prepares a patch for each sector, so that sector requests are answered
// from memory. The constructor throws when the map can't be read, so a constructed world has its
// map data.
SampleWorld::SampleWorld(TestGameServer& server, const std::string& dataFolder) : m_server(server)
{
    const std::string path = dataFolder + "/Maps/nm1.map";
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes;
    if (file.is_open())
        bytes.assign(std::istreambuf_iterator<char>(file), {});
    // A file that can't be opened and one that is empty both end here, because the bytes stay
    // empty in either case.
    if (bytes.empty())
        throw std::runtime_error("cannot read " + path);
    m_map.Reset(0, 0, MapFile::kMapSize, MapFile::kMapSize);
    MapFile::DecodeCells(m_map, 0, bytes.data(), bytes.size(), MapFile::kMapSize, MapFile::kMapSize, 0, 0);
    // The signpost must be put into the map before the patches are encoded below; set later, it
    // would be missing from the sector that GetSectorVersion announces as changed.
    MapCellLevel signpost = m_map.CopyLevel(kSignpostX, kSignpostY, 0);
    signpost.wall[0] = kSignpostTile;
    m_map.SetLevel(signpost, kSignpostX, kSignpostY, 0);
    m_patches.reserve(MapSector::kCount);
    for (std::int32_t sector = 0; sector < MapSector::kCount; ++sector)
    {
        const MapFileImage patch =
            MapFile::EncodeSector(m_map, MapSector::GetLeft(sector), MapSector::GetTop(sector));
        // The bytes are copied in sector order, so the index into m_patches is the sector number
        // that AnswerSector looks up.
        m_patches.emplace_back(patch.bytes->GetData(), patch.bytes->GetData() + patch.bytes->GetLength());
    }
    // The second starts on the far side of its square.
    m_walkers[0] = {kMonsterSquares[0], 0};
    // Two sides along the path is the corner diagonally opposite the start: WalkerRecord turns
    // this step into side 2 with 0 along it, which is left + kSquareSide, top + kSquareSide.
    m_walkers[1] = {kMonsterSquares[1], 2 * kSquareSide};
}

std::int32_t SampleWorld::GetChangedSector()
{
    return MapSector::FromCell(kSignpostX, kSignpostY);
}

// SendWorld's version list and AnswerSector's reply both take the version from here, so a sector
// is always delivered with the version that was announced for it.
std::uint16_t SampleWorld::GetSectorVersion(std::int32_t sector) const
{
    return sector == GetChangedSector() ? 2 : 1;
}

// Nothing is sent yet. The record is reset first, so a slot used again starts without the flags,
// times or half-finished upload of the visitor before. Player ids start at 1: slot 0 gets id 1. A
// slot outside the range makes at() throw.
void SampleWorld::Enter(int slot, const std::string& character)
{
    Visitor& visitor = m_visitors.at(static_cast<std::size_t>(slot));
    visitor = Visitor{};
    visitor.playerId = static_cast<std::uint8_t>(slot + 1);
    visitor.name = character;
}

void SampleWorld::Leave(int slot)
{
    m_visitors.at(static_cast<std::size_t>(slot)) = Visitor{};
}

// Called by Receive while the visitor isn't in game yet. Setting inGame before the first send
// keeps it to one run per visit and lets SendToAll reach this slot from now on.
void SampleWorld::SendWorld(int slot)
{
    Visitor& visitor = m_visitors[static_cast<std::size_t>(slot)];
    visitor.inGame = true;
    // SendDueNotices measures its delay from this time, while GreetNewcomers counts from the first
    // tick that finds the visitor in game.
    visitor.enteredAt = m_server.NowMilliseconds();
    const std::uint8_t id = visitor.playerId;
    m_server.SendTo(slot, kOnlineChannel, Byte('L') + Byte(id));
    m_server.SendTo(slot, kOnlineChannel, Byte('+') + Byte(id) + Latin1(visitor.name));
    m_server.SendTo(slot, kMapChangeChannel, Short(kMap) + Short(kSpawnX) + Short(kSpawnY) + Byte(0) + Byte(1));
    m_server.SendTo(slot, kPlayerStatusChannel, Scrambled(SpawnStatus(id)));
    // The 100 and 50 repeat the health and mana in SpawnStatus and the maximums in the full player
    // record, so a change to one belongs in all three.
    m_server.SendTo(slot, kVitalsChannel,
                    CompactShort(100) + CompactShort(100) + CompactShort(50) + CompactShort(50) + CompactShort(80) +
                        CompactShort(80));
    m_server.SendTo(slot, kExperienceChannel, Short(1) + Long(0));
    m_server.SendTo(slot, kSpellListChannel, SampleSpellList());
    m_server.SendTo(slot, kSkillListChannel, SampleSkillList());
    CharacterSheet::Send(m_server, slot);
    m_server.SendTo(slot, kChannelEquipmentScrambled, Scrambled(WornEquipment()));
    // This is the daylight a visitor gets by default; SendEnvironment may replace it at the end.
    // In the clock packet that follows, the last two bytes are the minutes of the day, low byte
    // first: 28 + 2 * 256 = 540, which is nine hours.
    m_server.SendTo(slot, kLightChannel, {128});
    // Calendar 0, day 40 of the year, 9 in the morning.
    m_server.SendTo(slot, kClockChannel, {0, 0, 40, 0, 0, 28, 2});
    // The lead byte is 0 for this list and 7 for the patches that AnswerSector sends on the same
    // channel. The versions carry no sector numbers, so their order is what ties them to the
    // sectors.
    ScriptBytes versions = Byte(0) + Byte(kMap);
    for (std::int32_t sector = 0; sector < MapSector::kCount; ++sector)
        versions = versions + Short(GetSectorVersion(sector));
    m_server.SendTo(slot, kSectorChannel, Scrambled(versions));

    // A newcomer gets the walkers as full records, at the step they have reached by now. The step
    // records sent by Tick have no class code, so they can't introduce a creature.
    ScriptBytes creatures = Byte(kMap);
    for (const Walker& walker : m_walkers)
        creatures = creatures + WalkerRecord(walker, true);
    m_server.SendTo(slot, kCreatureChannel, creatures + NpcRecord());
    // The sword lies there only until someone picks it up; a visitor who enters after that isn't
    // told of it.
    if (m_swordOnGround)
        m_server.SendTo(slot, kObjectsChannel,
                        MapObjectRecord({.id = kSwordId, .item = kSword, .x = kSwordX, .y = kSwordY}));
    // This has to follow the light packet above, since during a running weather cycle it sends the
    // light of the current stage, which must be the last one to arrive.
    SendEnvironment(slot);
}

// Visitors who have entered but not yet sent a packet are skipped; they get the current state from
// SendWorld instead.
void SampleWorld::SendToAll(int channel, const std::vector<std::uint8_t>& payload)
{
    for (std::size_t slot = 0; slot < m_visitors.size(); ++slot)
        if (m_visitors[slot].inGame)
            m_server.SendTo(static_cast<int>(slot), channel, payload);
}

void SampleWorld::Receive(int slot, int channel, const std::vector<std::uint8_t>& payload)
{
    // The handlers called below index m_visitors without a check and rely on at() having tested
    // the slot here. The packet that starts the world isn't used up by that: it goes on to the
    // handling below.
    Visitor& visitor = m_visitors.at(static_cast<std::size_t>(slot));
    // The world starts with the first packet of the client's game session (its chat-notification
    // request): what is sent before the session exists would reach only the login stages.
    if (!visitor.inGame)
        SendWorld(slot);
    if (ReceiveNoticesAndOutcomes(slot, channel, payload))
        return;
    switch (channel)
    {
    case kTextChannel:
        AnswerChat(slot, payload);
        break;
    case kPickUpChannel:
        AnswerPickUp(slot, payload);
        break;
    case kConverseChannel:
        // Each request is answered, whether or not GreetNewcomers has already sent its one
        // greeting.
        if (ShortAt(payload, 0) == kNpcId)
            SendGreeting(slot);
        break;
    case kFullUpdateRequestChannel:
        // Only a request for the visitor's own id is answered; an empty one or one for another
        // player gets no reply.
        if (!payload.empty() && payload[0] == visitor.playerId)
            m_server.SendTo(slot, kFullPlayerChannel,
                            Scrambled(PlayerLooksBytes({.updateCode = kUpdateCode,
                                                        .id = visitor.playerId,
                                                        .maxHealth = 100,
                                                        .maxMana = 50})));
        break;
    case kEquipmentChannel:
        if (payload == std::vector<std::uint8_t>{0})
            m_server.SendTo(slot, kChannelEquipmentScrambled, Scrambled(WornEquipment()));
        break;
    case kSectorRequestChannel:
        AnswerSector(slot, payload);
        break;
    case kUploadStartChannel:
    case kUploadDataChannel:
    case kUploadEndChannel:
        ReceiveUpload(slot, channel, payload);
        break;
    default:
        // Position reports, keep-alives and the rest are only recorded (by the server).
        break;
    }
}

// The line is split at its first space: "say hello" gives the command "say" and the message
// "hello". Without a space the whole line is the command and the message is empty. "say" and
// "yell" reach everyone in game, the speaker too, while any other line goes back to its sender
// alone, command included.
void SampleWorld::AnswerChat(int slot, const std::vector<std::uint8_t>& payload)
{
    const Visitor& visitor = m_visitors[static_cast<std::size_t>(slot)];
    std::size_t space = 0;
    while (space < payload.size() && payload[space] != ' ')
        ++space;
    const std::string command(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(space));
    const std::u16string message = space < payload.size() ? MessageText(payload, space + 1) : std::u16string();
    // Speech is sent as Latin-1, so a wide message loses the characters outside it; "yell" passes
    // on the UTF-16 text unchanged.
    if (command == "say")
        SendToAll(kPlayerSpeechChannel,
                  Byte(visitor.playerId) + Latin1(visitor.name) + Latin1(": ") + Latin1Of(message));
    else if (command == "yell")
        SendToAll(kServerMessageChannel, Byte(0) + Short(0) + ChatValue(Widened(visitor.name)) + ChatValue(message));
    else
        m_server.SendTo(slot, kChannelTextLine, Byte(3) + payload);
}

void SampleWorld::AnswerSector(int slot, const std::vector<std::uint8_t>& payload)
{
    // ShortAt gives 0 for a payload that is too short, so reading before the size test does no
    // harm. Its result is never negative, so only the upper bound is tested.
    const std::int32_t sector = ShortAt(payload, 1);
    if (payload.size() < 3 || payload[0] != kMap || sector >= MapSector::kCount)
        return;
    ++m_sectorsServed;
    // The map and the two sector bytes go back just as the client sent them, between the version
    // and the patch.
    const std::uint8_t key[] = {kMap, payload[1], payload[2]};
    ScriptBytes reply = Byte(7) + Short(GetSectorVersion(sector)) + ScriptBytes(std::begin(key), std::end(key));
    const std::vector<std::uint8_t>& patch = m_patches[static_cast<std::size_t>(sector)];
    reply.insert(reply.end(), patch.begin(), patch.end());
    m_server.SendTo(slot, kSectorChannel, Scrambled(std::move(reply)));
}

// An upload is a start packet, any number of data packets and an end packet. Data or an end
// without a start is ignored, and a new start throws away what the slot had collected so far.
void SampleWorld::ReceiveUpload(int slot, int channel, const std::vector<std::uint8_t>& payload)
{
    Visitor& visitor = m_visitors[static_cast<std::size_t>(slot)];
    if (channel == kUploadStartChannel)
    {
        if (payload.size() < 3)
            return;
        visitor.uploading = true;
        visitor.upload = GmUpload{};
        visitor.upload.map = payload[0];
        // All 16 bits of the sector are kept here, unlike in ShortAt, which drops the top one.
        visitor.upload.sector = static_cast<std::uint16_t>(payload[1] | payload[2] << 8);
        return;
    }
    if (!visitor.uploading)
        return;
    if (channel == kUploadDataChannel)
    {
        visitor.upload.bytes.insert(visitor.upload.bytes.end(), payload.begin(), payload.end());
        return;
    }
    visitor.uploading = false;
    // Answers are given out in the order in which uploads finish, counted over all visitors. With
    // two answers set, the third upload gets 0. The index has to be taken before the push, which
    // raises the count.
    const std::size_t index = m_uploads.size();
    visitor.upload.answer = index < m_uploadAnswers.size() ? m_uploadAnswers[index] : 0;
    m_uploads.push_back(std::move(visitor.upload));
    // The answer is read from the stored copy because the visitor's upload has just been moved
    // from. A silent world still records the upload and only leaves out the reply.
    if (!m_uploadsSilent)
        m_server.SendTo(slot, kUploadReplyChannel, {m_uploads.back().answer});
}

void SampleWorld::AnswerPickUp(int slot, const std::vector<std::uint8_t>& payload)
{
    // The sword can be taken once: the first valid request clears the flag and later ones get no
    // reply. The removal goes to everyone in game, the inventory record only to the one who took
    // it.
    if (!m_swordOnGround || payload.size() < 3 || payload[0] != kPickUpCode || ShortAt(payload, 1) != kSwordId)
        return;
    m_swordOnGround = false;
    SendToAll(kObjectRemovalChannel, Byte('-') + Short(kSwordId));
    m_server.SendTo(slot, kInventoryChannel, InventoryRecord(1, kSword));
}

void SampleWorld::Tick(std::uint32_t now)
{
    // The first tick only sets the starting times. Without it the loops below would count from the
    // timers' initial values and could send a burst of steps at once.
    if (!m_started)
    {
        m_started = true;
        m_lastStep = now;
        m_lastNpc = now;
        m_lastEnvironment = now;
    }
    SendDueNotices(now);
    // The timer moves on by whole steps rather than to now, so late ticks cause no drift. A tick
    // that comes two and a half steps late sends two packets and leaves the half for the next one.
    while (ElapsedMilliseconds(m_lastStep, now) >= kStepMilliseconds)
    {
        m_lastStep += kStepMilliseconds;
        ScriptBytes steps = Byte(kMap);
        for (Walker& walker : m_walkers)
        {
            // The step wraps after four sides, which keeps the side index in WalkerRecord between
            // 0 and 3. The walkers move on even when nobody is in game.
            walker.step = (walker.step + 1) % (4 * kSquareSide);
            steps = steps + WalkerRecord(walker, false);
        }
        SendToAll(kCreatureChannel, steps);
    }
    while (ElapsedMilliseconds(m_lastNpc, now) >= kNpcMilliseconds)
    {
        m_lastNpc += kNpcMilliseconds;
        SendToAll(kCreatureChannel, Byte(kMap) + NpcRecord());
    }
    GreetNewcomers(now);
    TickEnvironment(now);
}

void SampleWorld::GreetNewcomers(std::uint32_t now)
{
    for (std::size_t slot = 0; slot < m_visitors.size(); ++slot)
    {
        Visitor& visitor = m_visitors[slot];
        if (!visitor.inGame || visitor.greeted)
            continue;
        // The delay starts at the first tick that sees the visitor in game, not when the world was
        // sent. The greeted flag then keeps it to one greeting per visit, as Enter resets the
        // record.
        if (!visitor.arrivalSeen)
        {
            visitor.arrivalSeen = true;
            visitor.arrivedAt = now;
        }
        if (ElapsedMilliseconds(visitor.arrivedAt, now) < kGreetingDelayMilliseconds)
            continue;
        visitor.greeted = true;
        SendGreeting(static_cast<int>(slot));
    }
}

void SampleWorld::SendGreeting(int slot)
{
    // What a creature says: its id in the compact form, then Latin-1 text.
    m_server.SendTo(slot, kCreatureSpeechChannel, CompactShort(kNpcId) + Latin1(kGreeting));
}

// Notices, spell outcomes and cell changes.

namespace
{

constexpr int kSpellChannel = kChannelCastSpell;
constexpr int kStatusChannel = kChannelStatusMessage;
constexpr int kCellChangeChannel = kChannelCellChange;
constexpr int kNoticeChannel = kChannelNotice;
constexpr int kCellConfirmChannel = kChannelCellChangeConfirmedScrambled;

// Reads all 16 bits and checks no bounds, so callers must test the payload's size first.
std::uint16_t PlainShortAt(const std::vector<std::uint8_t>& payload, std::size_t at)
{
    return static_cast<std::uint16_t>(payload[at] | payload[at + 1] << 8);
}

} // namespace

// Returns true when the channel was dealt with here, even if no reply was sent, and Receive then
// stops. Otherwise the packet goes on to Receive's own switch.
bool SampleWorld::ReceiveNoticesAndOutcomes(int slot, int channel, const std::vector<std::uint8_t>& payload)
{
    if (channel == kSpellChannel)
    {
        // Failure is the default, and it stands for a payload under two bytes or a number that
        // isn't in kSampleSpells. The bytes 2, 0 find spell 2 and give "You successfully cast
        // Fireball."
        std::string line = "You fail to cast that spell.";
        if (payload.size() >= 2)
            for (const SampleSpell& spell : kSampleSpells)
                if (spell.number == PlainShortAt(payload, 0))
                    line = std::string("You successfully cast ") + spell.name + ".";
        m_server.SendTo(slot, kStatusChannel, Latin1(line));
        return true;
    }
    if (channel == kCellChangeChannel)
    {
        // Map, x, y and layer; the confirmation has y before x. Every door here is closed.
        if (payload.size() == 6 && !m_cellChangesSilent)
            m_server.SendTo(slot, kCellConfirmChannel,
                            Scrambled(Byte(payload[0]) + Byte(payload[5]) + Short(PlainShortAt(payload, 3)) +
                                      Short(PlainShortAt(payload, 1)) + Byte(1) + Byte(0)));
        return true;
    }
    return false;
}

void SampleWorld::SendDueNotices(std::uint32_t now)
{
    for (std::size_t slot = 0; slot < m_visitors.size(); ++slot)
    {
        Visitor& visitor = m_visitors[slot];
        // While notices are off, noticeSent stays false, so a visitor whose delay has already
        // passed gets the notice on the first tick after they are switched on.
        if (!m_sendsNotice || !visitor.inGame || visitor.noticeSent ||
            ElapsedMilliseconds(visitor.enteredAt, now) < kNoticeDelayMilliseconds)
            continue;
        visitor.noticeSent = true;
        m_server.SendTo(static_cast<int>(slot), kNoticeChannel, Latin1(kNotice));
    }
}

std::vector<std::uint8_t> SampleWorld::WalkerRecord(const Walker& walker, bool full) const
{
    // Along the top edge east, down the right edge south, back west and up north.
    const int side = walker.step / kSquareSide;
    const int along = walker.step % kSquareSide;
    const int left = walker.square.left;
    const int top = walker.square.top;
    const int xs[4] = {left + along, left + kSquareSide, left + kSquareSide - along, left};
    const int ys[4] = {top, top + along, top + kSquareSide, top + kSquareSide - along};
    const int x = xs[side];
    const int y = ys[side];
    if (!full)
        return StepRecord(walker.square.id, kHostile, x, y, kSideDirections[side]);
    return CreatureRecord({.id = walker.square.id,
                           .relation = kHostile,
                           .classCode = kMonsterClass,
                           .x = static_cast<std::uint16_t>(x),
                           .y = static_cast<std::uint16_t>(y),
                           .direction = kSideDirections[side]});
}

std::vector<std::uint8_t> SampleWorld::NpcRecord() const
{
    return CreatureRecord({.id = kNpcId,
                           .relation = kFriendly,
                           .classCode = kNpcClass,
                           .x = kNpcX,
                           .y = kNpcY,
                           .direction = kSideDirections[1]});
}

} // namespace Corvanth::Testing

// ---- The environment: music, ambient sounds, weather and light ----

namespace Corvanth::Testing
{
namespace
{

constexpr int kMusicChannel = kChannelMusic;
constexpr int kWeatherChannel = kChannelWeather;
constexpr std::uint8_t kClearSky = 0;
constexpr std::uint8_t kRain = 1;
constexpr std::uint8_t kSnow = 2;

// One step of the cycle: the weather kind, its intensity (of 32,767) and the light byte (up to
// 129 full daylight, each one above darker by a fifth, 0.8 at 130 down to 0.2 at 133).
struct EnvironmentStage
{
    std::uint8_t weather;
    std::uint16_t intensity;
    std::uint8_t light;
};

// The dry stage with light 132 darkens the map to 0.4 without any weather. The stages with 128
// bring back full daylight before the next change.
constexpr EnvironmentStage kEnvironmentStages[] = {
    {kRain, 16000, 130}, {kRain, 32767, 131}, {kClearSky, 0, 128},
    {kSnow, 22000, 130}, {kClearSky, 0, 132}, {kClearSky, 0, 128},
};

} // namespace

void SampleWorld::SendEnvironment(int slot)
{
    m_server.SendTo(slot, kMusicChannel, Short(kMapMusic) + Short(kAmbientSounds[0]) + Short(kAmbientSounds[1]));
    if (!m_environmentCycle || m_environmentStage == 0)
        return;
    // m_environmentStage counts the stages sent so far, so the one now showing is one less. After
    // seven the index is 6 % 6 = 0, the first rain again; the test for 0 above keeps the
    // subtraction from going below zero.
    const EnvironmentStage& stage = kEnvironmentStages[(m_environmentStage - 1) % std::size(kEnvironmentStages)];
    m_server.SendTo(slot, kWeatherChannel, Byte(stage.weather) + Short(stage.intensity));
    m_server.SendTo(slot, kLightChannel, {stage.light});
}

void SampleWorld::TickEnvironment(std::uint32_t now)
{
    // The cycle counts from the moment it is on.
    if (!m_environmentCycle)
    {
        // Moving the time along while the cycle is off means the first stage comes a full interval
        // after it is switched on. The stage count is left alone, so a cycle switched on again
        // continues where it stopped.
        m_lastEnvironment = now;
        return;
    }
    while (ElapsedMilliseconds(m_lastEnvironment, now) >= kEnvironmentMilliseconds)
    {
        m_lastEnvironment += kEnvironmentMilliseconds;
        // The stage is picked before the count goes up: here the count is the index of the next
        // stage, while SendEnvironment subtracts one to find the current stage.
        const EnvironmentStage& stage = kEnvironmentStages[m_environmentStage % std::size(kEnvironmentStages)];
        ++m_environmentStage;
        SendToAll(kWeatherChannel, Byte(stage.weather) + Short(stage.intensity));
        SendToAll(kLightChannel, {stage.light});
    }
}

} // namespace Corvanth::Testing
