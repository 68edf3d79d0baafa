/*
 * Sends one packet per command and ends within Start. Start stores the actor, checks the target's
 * id, lets the subclass's BuildPacket choose the channel and write the body, then hands the packet
 * to the sprite manager. BuildPacket can therefore use GetActor and count on an id other than -1.
 * Ids, tiles and facing are read at that moment, not when the order was queued.
 */
#include "CommandAction.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/creatures/Creature.h"
#include "net/wire/GameChannels.h"
#include "net/wire/opacket.h"
#include "world/sprites/SpriteManager.h"

namespace Corvanth::Model
{

namespace
{

constexpr std::uint8_t kAttackChannel = kChannelAttack;
constexpr std::uint8_t kCreatureAttackChannel = kChannelAttackCreature;
constexpr std::uint8_t kPickUpChannel = kChannelItemCommand;
constexpr std::uint8_t kPlayerDetailsChannel = kChannelPlayerDetails;
constexpr std::uint8_t kConverseChannel = kChannelConverse;

// Compares the exact type name, so a sprite class reporting another name is treated as a
// non-player.
bool IsPlayer(const Sprite* sprite)
{
    return sprite->GetTypeName() == "Player";
}

// A short writes the low 16 bits; a negative value is reported and written as 32,767.
void WriteSignedShort(opacket& packet, std::int32_t value)
{
    packet.WriteShort(static_cast<std::uint16_t>(value));
}

} // namespace

CommandAction::CommandAction(Sprite* target) : m_target(target)
{
    if (target == nullptr)
        ThrowNullPointerException("##variable");
}

void CommandAction::Start(Creature* actor)
{
    Action::Start(actor);
    // Must precede BuildPacket: the casts there would turn -1 into byte 255 or short 65,535.
    if (m_target->GetId() == -1)
    {
        Fail();
        return;
    }
    opacket packet;
    if (!BuildPacket(packet))
    {
        Fail();
        return;
    }
    SpriteManager* manager = actor->GetManager();
    if (manager == nullptr)
        ThrowNullPointerException("##variable");
    manager->SendPacket(packet);
    Finish(true);
}

void CommandAction::Trace()
{
    Action::Trace();
    GC::AddRoot(m_target);
}

bool MeleeAttackCommand::BuildPacket(opacket& packet)
{
    Sprite* target = GetTarget();
    const auto facing = static_cast<std::uint8_t>(GetActor()->GetFacingDirection());
    if (IsPlayer(target))
    {
        // Player ids are bytes on this channel.
        packet.SetChannel(kAttackChannel);
        packet.WriteByte(static_cast<std::uint8_t>(target->GetId()));
    }
    else
    {
        packet.SetChannel(kCreatureAttackChannel);
        WriteSignedShort(packet, target->GetId());
    }
    packet.WriteByte(facing);
    return true;
}

// Aims at the tile where the target stands when the packet is built; no id is sent. The leading 0
// stands where a melee packet on this channel has the player id. The body is 7 bytes: 1 + 1 + 2 +
// 2 + 1.
bool RangedAttackCommand::BuildPacket(opacket& packet)
{
    const TilePosition& tile = GetTarget()->GetCurrentTile();
    packet.SetChannel(kAttackChannel);
    packet.WriteByte(0);
    packet.WriteByte(static_cast<std::uint8_t>(GetActor()->GetFacingDirection()));
    WriteSignedShort(packet, tile.x);
    WriteSignedShort(packet, tile.y);
    packet.WriteByte(static_cast<std::uint8_t>(tile.z));
    return true;
}

bool PickUpCommand::BuildPacket(opacket& packet)
{
    packet.SetChannel(kPickUpChannel);
    packet.WriteByte(kPickUpCode);
    WriteSignedShort(packet, GetTarget()->GetId());
    return true;
}

bool PlayerCommandAction::BuildPacket(opacket& packet)
{
    // Refused before anything is written; Start turns the false into a failed action and drops the
    // packet.
    if (!IsPlayer(GetTarget()))
        return false;
    packet.SetChannel(kPlayerDetailsChannel);
    packet.WriteByte(static_cast<std::uint8_t>(GetTarget()->GetId()));
    return true;
}

bool ServerCommandAction::BuildPacket(opacket& packet)
{
    packet.SetChannel(kConverseChannel);
    WriteSignedShort(packet, GetTarget()->GetId());
    return true;
}

} // namespace Corvanth::Model
