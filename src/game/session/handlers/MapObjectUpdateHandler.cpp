/*
 * Places, updates and removes the things lying or standing on the map: objects, portals, plants
 * and firewalls. HandlePacket picks out the eight channels it knows, copies the packet,
 * unscrambles the two plant ones and hands it to one method per kind of record. Those methods read
 * records until the packet is empty and find existing sprites by type name and id. Creating a
 * sprite takes from a per-packet budget, while updating one does not. New positions are in the own
 * player's current space.
 */
#include "game/session/handlers/MapObjectUpdateHandler.h"

#include "core/GC.h"
#include "core/system/Random15.h"
#include "game/model/creatures/Player.h"
#include "game/model/items/ItemData.h"
#include "game/session/handlers/ServerMoves.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/world/SessionSprites.h"
#include "game/session/world/SpriteBudget.h"
#include "net/wire/GameChannels.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "world/sprites/Firewall.h"
#include "world/sprites/Object.h"
#include "world/sprites/Plant.h"
#include "world/sprites/Portal.h"

namespace Corvanth
{

namespace
{

// A plant's kind byte is added to this to give its art number: kind 4 is art 33004.
constexpr std::int32_t kPlantArtBase = 33000;
// The longest start delay of a firewall's animation, so that firewalls do not flicker in step.
constexpr double kFirewallPhaseSeconds = 0.5;

} // namespace

MapObjectUpdateHandler::MapObjectUpdateHandler(ClientGameSession* session)
    : UpdateHandler(session), m_session(session)
{
}

bool MapObjectUpdateHandler::HandlePacket(NetworkPacketEventArgs& args)
{
    const std::uint8_t channel = args.GetPacket()->GetChannel();
    // Channels are filtered before the copy, so a packet meant for another handler costs no
    // copying.
    switch (channel)
    {
    case kChannelRemoveObject:
    case kChannelPlantsScrambled:
    case kChannelRemovePlantsScrambled:
    case kChannelObjects:
    case kChannelObjectsDropped:
    case kChannelObjectsSliding:
    case kChannelFirewalls:
    case kChannelEndFirewalls:
        break;
    default:
        return false;
    }
    ipacket packet;
    CopyPacket(*args.GetPacket(), packet);
    if (channel == kChannelPlantsScrambled || channel == kChannelRemovePlantsScrambled)
        packet.Unscramble();
    switch (channel)
    {
    case kChannelRemoveObject:
        OnRemoveObjects(packet);
        break;
    case kChannelPlantsScrambled:
        OnPlants(packet);
        break;
    case kChannelRemovePlantsScrambled:
        OnRemovePlants(packet);
        break;
    case kChannelFirewalls:
        OnFirewalls(packet);
        break;
    case kChannelEndFirewalls:
        OnEndFirewalls(packet);
        break;
    default:
        // The three object channels share one record layout; the channel only decides whether the
        // things drop, slide or simply appear.
        OnObjects(packet, channel == kChannelObjectsDropped, channel == kChannelObjectsSliding);
        break;
    }
    return true;
}

void MapObjectUpdateHandler::OnObjects(ipacket& packet, bool drop, bool slide)
{
    SpriteBudget budget(packet, SpriteBudget::kWorldThings);
    while (packet.HasMore())
    {
        const std::int32_t id = packet.ReadShort(PacketForm::Compact);
        const bool portal = (packet.ReadByte() & 1) != 0;
        // A portal record carries no item record, so reading one here would consume the position
        // fields that follow.
        Model::ItemData* item = portal ? nullptr : m_session->ReadItemRecord(packet);
        const std::uint32_t s = packet.ReadShort(PacketForm::Compact);
        const std::uint32_t p = packet.ReadByte();
        // The position is packed into a short and a byte. The short holds x in its low nine bits
        // and the low six bits of y above them; the byte holds three more bits of y, three of z,
        // and the locked flag at 0x40. Short 2565 and byte 74 give x 5, y 2 * 64 + 5 = 133, z 1,
        // locked.
        const TilePosition tile{static_cast<std::int32_t>(s & 511),
                                static_cast<std::int32_t>((p & 7) * 64 + ((s >> 9) & 63)),
                                static_cast<std::int32_t>((p >> 3) & 7)};
        // A record that is neither a portal nor a readable item is skipped, but only after its
        // position has been read.
        if (portal || item != nullptr)
            PlaceObject(id, portal, item, tile, (p & 0x40) != 0, drop, slide, budget);
    }
}

void MapObjectUpdateHandler::PlaceObject(std::int32_t id, bool portal, Model::ItemData* item,
                                         const TilePosition& tile, bool lockedDown, bool drop, bool slide,
                                         SpriteBudget& budget)
{
    SessionSprites* sprites = m_session->GetSprites();
    // Objects and portals share one range of ids but are looked up under separate type names, so
    // both must be tried.
    Sprite* found = sprites->FindSprite("Object", id);
    if (found == nullptr)
        found = sprites->FindSprite("Portal", id);
    auto* sprite = dynamic_cast<StaticSprite*>(found);
    // An id names one thing at a time: a portal record replaces an object of the id, and back.
    const bool replaced = found != nullptr && (sprite == nullptr || (found->GetTypeName() == "Portal") != portal);
    // The budget is asked before the old sprite is removed. If it is used up, the map keeps what
    // it showed instead of losing it without a replacement.
    if ((found == nullptr || replaced) && !budget.Take())
        return;
    if (replaced)
    {
        sprites->Remove(found);
        sprite = nullptr;
    }
    const bool created = sprite == nullptr;
    if (created)
    {
        sprite = portal ? static_cast<StaticSprite*>(GC::New<Portal>()) : GC::New<Object>();
        sprite->Initialize(sprites);
        sprite->SetId(id);
    }
    auto* object = dynamic_cast<Object*>(sprite);
    if (object != nullptr)
    {
        object->SetLockedDown(lockedDown ? 1 : 0);
        object->UpdateFromItemData();
        object->SetItemData(item);
        object->UpdateFromItemData();
    }
    // The scatter is set only for a new sprite or a new target tile, so a repeated record does not
    // disturb a thing at rest. Things that are locked down are not scattered.
    if (created || tile != sprite->GetTargetTile())
        sprite->SetScattered(!lockedDown);
    // Sliding needs an existing sprite, the sliding channel, no lock and a short enough distance;
    // otherwise the sprite jumps to its tile.
    const bool jump = created || drop || lockedDown || !slide ||
                      TileDistanceSquared(tile, sprite->GetCurrentTile()) > kSlideDistanceSquared;
    sprite->MoveTo(tile, m_session->GetPlayer()->GetSpace(), MoveMode::Target, jump);
    // Only an object that first appears through the drop channel makes a sound; a portal or an
    // object already known stays silent.
    if (created && drop && object != nullptr)
        object->PlayDropSound();
}

void MapObjectUpdateHandler::OnRemoveObjects(ipacket& packet)
{
    SessionSprites* sprites = m_session->GetSprites();
    while (packet.HasMore())
    {
        // Both fields are read whatever the operation is, so a record with an operation other than
        // '-' is passed over without losing the place in the packet.
        const std::uint8_t op = packet.ReadByte();
        const std::int32_t id = packet.ReadShort();
        Sprite* found = sprites->FindSprite("Object", id);
        if (found == nullptr)
            found = sprites->FindSprite("Portal", id);
        if (op == '-' && found != nullptr)
            sprites->Remove(found);
    }
}

void MapObjectUpdateHandler::OnPlants(ipacket& packet)
{
    SessionSprites* sprites = m_session->GetSprites();
    SpriteBudget budget(packet, SpriteBudget::kWorldThings);
    while (packet.HasMore())
    {
        const std::int32_t id = packet.ReadShort(PacketForm::Compact);
        const std::uint32_t growth = packet.ReadByte();
        const std::int32_t kind = packet.ReadByte();
        const std::int32_t x = packet.ReadShort(PacketForm::Compact);
        const std::int32_t y = packet.ReadShort(PacketForm::Compact);
        const std::int32_t z = packet.ReadByte();
        // The six fields are read before this lookup, so a plant refused by the budget can be
        // skipped and the next record still starts in the right place.
        auto* plant = dynamic_cast<Plant*>(sprites->FindSprite("Plant", id));
        if (plant == nullptr)
        {
            if (!budget.Take())
                continue;
            plant = GC::New<Plant>();
            plant->Initialize(sprites);
            plant->SetId(id);
        }
        // Bits 3 to 6 of the growth byte are the health in fifteenths.
        plant->SetHealth(static_cast<float>((growth >> 3) & 15) / 15.0f);
        // The low three bits are the stage and the top bit adds a half step. Byte 0xFB has stage 3
        // and the top bit set: 2 * 3 - 2 + 1 = 5, so the state is 5/11, and its health is 15/15.
        // The casts to signed matter for stage 0, where unsigned arithmetic would wrap instead of
        // giving a negative number.
        plant->UpdateState(static_cast<float>(2 * static_cast<std::int32_t>(growth & 7) - 2 +
                                              static_cast<std::int32_t>(growth >> 7)) /
                           11.0f);
        plant->SetArt(kPlantArtBase + kind);
        plant->MoveTo({x, y, z}, m_session->GetPlayer()->GetSpace(), MoveMode::Target, true);
    }
}

void MapObjectUpdateHandler::OnRemovePlants(ipacket& packet)
{
    SessionSprites* sprites = m_session->GetSprites();
    while (packet.HasMore())
        if (Sprite* plant = sprites->FindSprite("Plant", packet.ReadShort(PacketForm::Compact)))
            sprites->Remove(plant);
}

void MapObjectUpdateHandler::OnFirewalls(ipacket& packet)
{
    SessionSprites* sprites = m_session->GetSprites();
    SpriteBudget budget(packet, SpriteBudget::kWorldThings);
    while (packet.HasMore())
    {
        const std::int32_t id = packet.ReadShort(PacketForm::Compact);
        packet.ReadByte();
        // In this record the height comes before x and y, unlike in the plant record.
        const std::int32_t z = packet.ReadByte();
        const std::int32_t x = packet.ReadShort(PacketForm::Compact);
        const std::int32_t y = packet.ReadShort(PacketForm::Compact);
        // A firewall that is already known is neither moved nor restarted, and it takes nothing
        // from the budget because the lookup comes first.
        if (sprites->FindSprite("Firewall", id) != nullptr || !budget.Take())
            continue;
        Firewall* firewall = GC::New<Firewall>();
        firewall->Initialize(sprites);
        firewall->SetId(id);
        firewall->MoveTo({x, y, z}, m_session->GetPlayer()->GetSpace(), MoveMode::Target, true);
        // A negative step delays the animation's start; the sprite's own refresh refuses one.
        const double offset = kFirewallPhaseSeconds * Random15::Next() / Random15::kMax;
        firewall->Advance(static_cast<float>(-offset));
    }
}

void MapObjectUpdateHandler::OnEndFirewalls(ipacket& packet)
{
    SessionSprites* sprites = m_session->GetSprites();
    while (packet.HasMore())
        if (auto* firewall = dynamic_cast<Firewall*>(
                sprites->FindSprite("Firewall", packet.ReadShort(PacketForm::Compact))))
        {
            // The id is given up before the closing animation starts. The sprite stays while it
            // plays, and a new firewall record with the same id can create its own sprite instead
            // of being taken for this one.
            firewall->SetId(-1);
            firewall->PlayDestroyAnimation();
        }
}

} // namespace Corvanth
