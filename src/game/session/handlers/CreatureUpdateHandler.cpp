/*
 * Turns creature packets into changes of the session's creature sprites. HandlePacket picks the
 * channels, unscrambles where needed and dispatches; records create creatures or update them,
 * while the other packets act only on creatures that Find already knows. A new creature whose
 * template is a placeholder stays invisible until its requested appearance arrives. Prune, run by
 * the session's update event, removes creatures whose time in m_lastSeen is too old.
 */
#include "game/session/handlers/CreatureUpdateHandler.h"

#include "core/GC.h"
#include "core/Text.h"
#include "core/system/RegistryKey.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/actions/ActionQueue.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/creatures/Creature.h"
#include "game/model/items/ItemData.h"
#include "game/session/handlers/DisplayPropertyKeys.h"
#include "game/session/handlers/LegacyAppearance.h"
#include "game/session/handlers/ServerMoves.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/world/SessionSprites.h"
#include "game/session/world/SpriteBudget.h"
#include "net/stages/NetService.h"
#include "net/wire/GameChannels.h"
#include "net/wire/NetTimer.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"
#include "world/spaces/GridSpace.h"

#include <cstdio>
#include <exception>

namespace Corvanth
{

namespace
{

using namespace DisplayPropertyKeys;

// The largest seven-bit value. Health travels as the amount missing, so 0 on the wire means 127,
// full.
constexpr std::int32_t kFullVital = 127;
constexpr std::int32_t kBodyBase = 100001;
constexpr std::uint32_t kNameBytes = 16;
// Art codes of the appearance record: creature art from here, object pictures from the next.
constexpr std::int32_t kCreatureArtCodes = 10000;
constexpr std::int32_t kObjectArtCodes = 11000;

bool ReadNoDeathAnimations()
{
    return ParentalControlsRegistryKey().ReadInt("No Death Animations", 0) > 0;
}

} // namespace

// The reader of the setting is stored, not its answer, so OnDeath asks again at each death.
CreatureUpdateHandler::CreatureUpdateHandler(ClientGameSession* session)
    : UpdateHandler(session), m_session(session), m_noDeathAnimations(&ReadNoDeathAnimations)
{
    m_lastPrune = Now();
}

std::int64_t CreatureUpdateHandler::Now() const
{
    return m_session->GetService()->GetTimer().GetNow();
}

Model::Creature* CreatureUpdateHandler::Find(std::int32_t id) const
{
    // A missing sprite and one that is not a Creature both give null, which callers must check.
    return dynamic_cast<Model::Creature*>(m_session->GetSprites()->FindSprite("Creature", id));
}

bool CreatureUpdateHandler::GetLastSeen(Model::Creature* creature, std::int64_t& time) const
{
    const auto found = m_lastSeen.find(creature);
    if (found == m_lastSeen.end())
        return false;
    time = found->second;
    return true;
}

bool CreatureUpdateHandler::HandlePacket(NetworkPacketEventArgs& args)
{
    const std::uint8_t channel = args.GetPacket()->GetChannel();
    // Other channels are declined before the packet is copied.
    switch (channel)
    {
    case kChannelCreatureRecords:
    case kChannelCreatureRecordsScrambled:
    case kChannelCreatureDeath:
    case kChannelCreatureDeathScrambled:
    case kChannelCreatureAttacks:
    case kChannelCreatureAttacksScrambled:
    case kChannelCreatureAppearance:
    case kChannelCreatureTakesDamage:
    case kChannelCreatureBattleCry:
        break;
    default:
        return false;
    }
    ipacket packet;
    CopyPacket(*args.GetPacket(), packet);
    if (channel == kChannelCreatureRecordsScrambled || channel == kChannelCreatureDeathScrambled ||
        channel == kChannelCreatureAttacksScrambled)
        packet.Unscramble();
    // The first switch let only the listed channels through, so default here is the battle cry.
    switch (channel)
    {
    case kChannelCreatureRecords:
    case kChannelCreatureRecordsScrambled:
        OnRecords(packet);
        break;
    case kChannelCreatureDeath:
    case kChannelCreatureDeathScrambled:
        OnDeath(packet);
        break;
    case kChannelCreatureAttacks:
    case kChannelCreatureAttacksScrambled:
        OnAttack(packet);
        break;
    case kChannelCreatureAppearance:
        OnAppearance(packet);
        break;
    case kChannelCreatureTakesDamage:
        if (Model::Creature* creature = Find(packet.ReadShort(PacketForm::Compact)))
            creature->PlayTakeDamage();
        break;
    default:
        if (Model::Creature* creature = Find(packet.ReadShort(PacketForm::Compact)))
            creature->PlayBattleCry();
        break;
    }
    return true;
}

void CreatureUpdateHandler::OnRecords(ipacket& packet)
{
    const std::uint8_t map = packet.ReadByte();
    SpriteBudget budget(packet, SpriteBudget::kWorldThings);
    while (packet.HasMore())
    {
        const std::uint32_t first = packet.ReadByte();
        const std::uint32_t w = first | static_cast<std::uint32_t>(packet.ReadByte()) << 8;
        // Bits 0-1 are the kind, 2-13 the id and 14-15 the relation: 0x4015 is kind 1, id 5,
        // relation 1.
        const std::uint32_t kind = w & 3;
        const std::int32_t id = static_cast<std::int32_t>((w >> 2) & 0xFFF);
        const std::uint32_t relation = w >> 14;
        Model::Creature* creature = Find(id);
        if (kind == 1)
        {
            // Read before the null check, so that an unknown creature's bytes are still consumed
            // and the next record starts in the right place. 12,827 is 27 + 100 * 128: health 100,
            // mana 100.
            const std::uint32_t v = packet.ReadShort(PacketForm::Compact);
            if (creature != nullptr)
            {
                creature->SetIntProperty(kCurrentHealth, kFullVital - static_cast<std::int32_t>(v & 127));
                creature->SetIntProperty(kCurrentMana, static_cast<std::int32_t>((v >> 7) & 127));
            }
        }
        else if (kind == 2)
        {
            const std::uint32_t v = packet.ReadShort(PacketForm::Compact);
            const std::uint32_t b = packet.ReadByte();
            if (creature != nullptr)
            {
                // The second coordinate is split: its low three bits are bits 12-14 of v, the rest
                // the low six bits of b, so 5 and 12 give 12 * 8 + 5 = 101. z is not sent and
                // stays that of the target tile.
                const TilePosition tile{static_cast<std::int32_t>((v >> 3) & 511),
                                        static_cast<std::int32_t>(((b & 63) << 3) | ((v >> 12) & 7)),
                                        creature->GetTargetTile().z};
                Place(creature, tile, static_cast<std::int32_t>(v & 7), creature->GetSpace());
            }
        }
        else
            OnFullRecord(packet, creature, id, map, budget);
        // Still null when a short record named an unknown creature or a full one could not create
        // it.
        if (creature == nullptr)
            continue;
        creature->SetIntProperty(kLocallyFriendly, relation == 1 ? 1 : 0);
        creature->SetIntProperty(kLocallyHostile, relation >= 2 ? 1 : 0);
        Touch(creature);
    }
}

void CreatureUpdateHandler::OnFullRecord(ipacket& packet, Model::Creature*& creature, std::int32_t id,
                                         std::uint8_t map, SpriteBudget& budget)
{
    // f comes low byte first: bits 0-6 mana, 7-14 class, 23-25 direction, 26-28 level in tens, 30
    // frozen.
    std::uint32_t f = 0;
    for (int shift = 0; shift < 32; shift += 8)
        f |= static_cast<std::uint32_t>(packet.ReadByte()) << shift;
    const std::uint32_t b0 = packet.ReadByte();
    std::uint32_t t;
    // The top bit of the first byte chooses the short form of three bytes. It ends at bit 22, so z
    // is 0 and the missing health at most 31; a first byte of 0x84 sets bit 18, one point missing.
    if (b0 & 0x80)
    {
        const std::uint32_t b1 = packet.ReadByte();
        const std::uint32_t b2 = packet.ReadByte();
        t = ((b0 & 127) << 16) | (b2 << 8) | b1;
    }
    else
    {
        const std::uint32_t b1 = packet.ReadByte();
        const std::uint32_t b2 = packet.ReadByte();
        const std::uint32_t b3 = packet.ReadByte();
        t = (b0 << 24) | (b3 << 16) | (b2 << 8) | b1;
    }
    // Both forms share one layout: nine bits for each of the first two coordinates, seven of
    // missing health from bit 18, and z from bit 25.
    const TilePosition tile{static_cast<std::int32_t>(t & 511), static_cast<std::int32_t>((t >> 9) & 511),
                            static_cast<std::int32_t>((t >> 25) & 7)};
    const std::int32_t health = kFullVital - static_cast<std::int32_t>((t >> 18) & 127);
    const std::int32_t mana = static_cast<std::int32_t>(f & 127);
    const std::int32_t classCode = static_cast<std::int32_t>((f >> 7) & 0xFF);
    const std::int32_t direction = static_cast<std::int32_t>((f >> 23) & 7);
    const std::int32_t level = 10 * static_cast<std::int32_t>((f >> 26) & 7);
    const std::int32_t frozen = static_cast<std::int32_t>((f >> 30) & 1);

    if (creature == nullptr)
    {
        // The record's fields are already read, so refusing the creature leaves the packet at the
        // next record.
        if (!budget.Take())
            return;
        StorageObject* creatureTemplate = nullptr;
        // A class this client has no template for must not stop the packet's other records.
        try
        {
            creatureTemplate =
                m_session->GetSprites()->GetObjectStorage()->Get(Model::CreatureDataPath(classCode));
        }
        catch (const std::exception& error)
        {
            std::fprintf(stderr, "game session: creature %d of class %d cannot be made: %s\n", id, classCode,
                         error.what());
            return;
        }
        creature = Model::Creature::CreateCreature(creatureTemplate);
        creature->Initialize(m_session->GetSprites());
        creature->SetId(id);
        creature->SetIntProperty(kVelmorClassCode, classCode - 1);
        creature->RequestArtUpdate();
        creature->MoveTo(tile, m_session->LoadMap(map), MoveMode::Target, true);
        // Such a creature's look is asked for by map and id, and OnAppearance lifts the
        // invisibility. Only creation sends the request, so later records of a known creature do
        // not ask again.
        if (creatureTemplate->GetBoolean("Placeholder (Legacy)"))
        {
            opacket request(kAppearanceRequestChannel);
            request.WriteByte(map);
            request.WriteShort(static_cast<std::uint16_t>(id));
            m_session->Send(request);
            creature->GetStorageObject()->SetBoolean("Invisible", true);
        }
    }
    Place(creature, tile, direction, creature->GetSpace());
    creature->GetStorageObject()->SetInteger("Level", level);
    creature->SetIntProperty(kCurrentHealth, health);
    creature->SetIntProperty(kMaxHealth, kFullVital);
    creature->SetIntProperty(kCurrentMana, mana);
    creature->SetIntProperty(kMaxMana, mana != 0 ? kFullVital : 0);
    creature->SetIntProperty(kLevel, level);
    // Full records repeat the flag, so the art is renewed only when it changes.
    if (creature->GetIntProperty(kFrozen, 0) != frozen)
    {
        creature->SetIntProperty(kFrozen, frozen);
        creature->RequestArtUpdate();
    }
}

void CreatureUpdateHandler::Place(Model::Creature* creature, const TilePosition& tile, std::int32_t direction,
                                  SpriteLocation* space)
{
    // Both tiles must match: a creature still walking to this tile goes on to the move below. One
    // that stands there only turns, and not while actions are queued. When it moves, direction is
    // not used.
    if (tile == creature->GetCurrentTile() && tile == creature->GetTargetTile())
    {
        if (creature->GetActionQueue()->IsEmpty())
            creature->SetFacing(Model::DirectionToAngle(direction));
        return;
    }
    // The server's tile becomes the target; a near creature walks there, a far one jumps.
    MoveToServerTile(creature, tile, space,
                     TileDistanceSquared(tile, creature->GetCurrentTile()) > kJumpDistanceSquared);
}

void CreatureUpdateHandler::OnDeath(ipacket& packet)
{
    Model::Creature* creature = Find(packet.ReadShort(PacketForm::Compact));
    if (creature == nullptr)
        return;
    for (const SpritePropertyKey* vital : {&kCurrentHealth, &kMaxHealth, &kCurrentMana, &kMaxMana})
        creature->SetIntProperty(*vital, 0);
    // -1 marks the creature as dead for Prune, which then drops its entry without removing the
    // sprite and cutting the death short.
    creature->SetId(-1);
    if (m_noDeathAnimations())
    {
        m_session->GetSprites()->Remove(creature);
        return;
    }
    creature->Die(false);
    creature->MarkForRemoval();
}

void CreatureUpdateHandler::OnAttack(ipacket& packet)
{
    Model::Creature* creature = Find(packet.ReadShort(PacketForm::Compact));
    const std::int32_t direction = packet.ReadByte();
    if (creature == nullptr)
        return;
    creature->PlayAttackEffect(Model::DirectionToAngle(direction), false);
    Touch(creature);
}

void CreatureUpdateHandler::OnAppearance(ipacket& packet)
{
    // The first byte is not used, but must be read to reach the id, which is a plain short here
    // and not a compact one.
    packet.ReadByte();
    Model::Creature* creature = Find(packet.ReadShort());
    if (creature == nullptr)
        return;
    creature->BeginArtUpdate();
    std::string name = packet.ReadString(kNameBytes);
    // The name field is 16 bytes with trailing spaces cut: "Orc" and 13 spaces keep 3 characters.
    // For spaces alone the search gives npos, npos + 1 is 0, and the whole name is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    creature->SetNameOverride(FromLatin1(name));
    const std::int32_t art = packet.ReadShort();
    SessionSprites* sprites = m_session->GetSprites();
    // The list gives the wire order; the body byte stands between these six slots and the last
    // two.
    for (const char* slotName : {"Weapon", "Shield", "Helmet", "Gloves", "Boots", "Armor"})
        SetLegacySlot(sprites, creature, slotName, packet.ReadShort());
    const std::uint8_t body = packet.ReadByte();
    StorageObject* storage = creature->GetStorageObject();
    // Body 3 is stored as 100004, and its lowest bit also picks the sex.
    storage->SetInteger("Body", kBodyBase + body);
    storage->SetString("Sex", Model::SexName((body & 1) != 0));
    for (const char* slotName : {"Cape", "Greaves"})
        SetLegacySlot(sprites, creature, slotName, packet.ReadShort());
    bool colorizationChanged = false;
    ReadColorizationParts(colorizationChanged, packet, creature);
    SetAppearanceArt(creature, art);
    storage->RemoveBoolean("Invisible");
    creature->RequestArtUpdate();
    if (colorizationChanged)
        creature->OnDataChanged();
    creature->EndArtUpdate();
    creature->ClearAnimationRequests();
    creature->SetAnimation(creature->GetArchiveName(), "idle");
    Touch(creature);
}

void CreatureUpdateHandler::SetAppearanceArt(Model::Creature* creature, std::int32_t art)
{
    StorageObject* storage = creature->GetStorageObject();
    std::int32_t number = 0;
    // Code 0 means a humanoid figure, so an earlier "Art" number must go.
    if (art == 0)
    {
        storage->SetBoolean("Humanoid", true);
        storage->RemoveInteger("Art");
        return;
    }
    // 10,000 becomes 3001, and in the last branch 1 becomes 4001. In the object range, 11,000 asks
    // for object 1.
    if (art >= kCreatureArtCodes && art < kObjectArtCodes)
        number = art - 6999;
    else if (art >= kObjectArtCodes && art < kObjectArtCodes + 1000)
    {
        // The creature looks like an object lying on the map; without that object it keeps its art.
        try
        {
            StorageObject* object = m_session->GetSprites()->GetObjectStorage()->Get(
                Model::ObjectDataPath(art - (kObjectArtCodes - 1)));
            number = Model::ItemData::CreateItemData(object)->GetPicture(ItemPictureKind::LockedDown, "");
        }
        catch (const std::exception&)
        {
            number = 0;
        }
        if (number == 0)
            return;
    }
    else
        number = art + 4000;
    storage->SetBoolean("Humanoid", false);
    storage->SetInteger("Art", number);
}

void CreatureUpdateHandler::OnStartListening()
{
    m_session->Updated().Subscribe<&CreatureUpdateHandler::Prune>(this);
}

void CreatureUpdateHandler::OnStopListening()
{
    m_session->Updated().Unsubscribe<&CreatureUpdateHandler::Prune>(this);
}

void CreatureUpdateHandler::Prune()
{
    const std::int64_t now = Now();
    // At most one sweep a second, so a stale creature may outlive the five-second limit by about a
    // second.
    if (static_cast<float>(now - m_lastPrune) / 1000.0f <= 1.0f)
        return;
    m_lastPrune = now;
    for (auto entry = m_lastSeen.begin(); entry != m_lastSeen.end();)
    {
        // Taken before the erase, which invalidates entry but not its neighbours.
        const auto next = std::next(entry);
        if (static_cast<float>(now - entry->second) / 1000.0f > 5.0f)
        {
            Model::Creature* creature = entry->first;
            // A dead creature or one without a manager is not removed again; its entry goes all
            // the same.
            if (creature->GetId() != -1 && creature->GetManager() != nullptr)
                m_session->GetSprites()->Remove(creature);
            m_lastSeen.erase(entry);
        }
        entry = next;
    }
}

void CreatureUpdateHandler::Trace()
{
    UpdateHandler::Trace();
    // Prune still uses the creatures behind these pointers, so the collector must see them as
    // roots until their entries are erased.
    for (const auto& entry : m_lastSeen)
        GC::AddRoot(entry.first);
}

} // namespace Corvanth
