/*
 * Turns the server's records about players into changes on player sprites. HandlePacket filters by
 * channel, unscrambles a copy where needed and passes it to one handler per record. A status
 * record creates players not seen before, moves them and compares update codes; when the code
 * differs, a full update is requested, and its answer brings the looks and equipment. The flag
 * kInternalUpdateCodeRequested on the player and the times in m_requestedAt together pace those
 * requests, so both must be cleared when the answer arrives.
 */
#include "game/session/handlers/PlayerUpdateHandler.h"

#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/actions/ActionQueue.h"
#include "game/model/actions/AnimationRequestAction.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/creatures/Player.h"
#include "game/session/handlers/DisplayPropertyKeys.h"
#include "game/session/handlers/LegacyAppearance.h"
#include "game/session/handlers/ServerMoves.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/world/SessionSprites.h"
#include "net/stages/NetService.h"
#include "net/wire/GameChannels.h"
#include "net/wire/NetTimer.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"
#include "world/sprites/EffectHost.h"

#include <array>
#include <cmath>

namespace Corvanth
{

namespace
{

using namespace DisplayPropertyKeys;

constexpr std::int32_t kBodyBase = 100001;
// Reputation travels with this added, so that negative values fit: 15990 on the wire is stored as
// -10.
constexpr std::int32_t kReputationBias = 16000;
constexpr std::int32_t kArtBase = 4000;
// After its top bit is dropped, this art value means a hidden player and not a picture.
constexpr std::int32_t kHiddenArt = 99;
constexpr std::int32_t kFirstEffect = 30028;
constexpr std::int32_t kSecondEffect = 30029;
// Icon n runs effect 30029 + n. Icon 0 means none, so the lowest icon effect is 30030 and does not
// meet the two effects that OnStatus switches.
constexpr std::int32_t kMagicIconBase = 30029;
// Divided by the record's divisor: 10 gives a rate of about 2.22.
constexpr float kAttackRateFactor = 22.222f;
constexpr float kMovementRateFactor = 2.778f;

struct Emote
{
    // The position in kEmotes is the code from the packet, so entries must not be reordered.
    const char* animation;
    // 0 means that the emote is silent.
    std::int32_t sound;
};

// Emote codes 0 to 23: the animation and the sound of a male player.
constexpr std::array<Emote, 24> kEmotes = {{{"bowing", 0},
                                            {"kneeling", 0},
                                            {"genuflecting", 0},
                                            {"laughing", 90},
                                            {"laughing heavily", 91},
                                            {"crying", 92},
                                            {"eat_standing up", 0},
                                            {"sitting", 0},
                                            {"eat sitting down", 0},
                                            {"laughing", 93},
                                            {"laughing heavily", 94},
                                            {"laughing", 95},
                                            {"laughing", 96},
                                            {"laughing", 97},
                                            {"laughing heavily", 98},
                                            {"laughing heavily", 99},
                                            {"crying", 100},
                                            {"crying", 101},
                                            {"laughing heavily", 102},
                                            {"laughing heavily", 103},
                                            {"crying", 104},
                                            {"laughing heavily", 105},
                                            {"eat standing up", 106},
                                            {"laughing", 107}}};

// The female voice of the emote sounds 90 to 105 and 107; 106 is the same for either sex.
std::int32_t FemaleSound(std::int32_t sound)
{
    // 90 becomes 108 and 105 becomes 123; 107 then takes the next number, 124. A silent 0 passes
    // through unchanged.
    if (sound >= 90 && sound <= 105)
        return sound + 18;
    return sound == 107 ? 124 : sound;
}

// Starts the effect when on and it does not run; ends a running one when off.
void SetEffect(Model::Player* player, std::int32_t number, bool on)
{
    // Status records repeat the same bits again and again, so the running effect is looked up
    // first; otherwise each record would add another copy.
    EffectAnimation* running = player->FindEffect(number);
    if (on && running == nullptr)
        player->AddEffect(number);
    else if (!on && running != nullptr)
        running->PlayDestroy();
}

} // namespace

PlayerUpdateHandler::PlayerUpdateHandler(ClientGameSession* session)
    : UpdateHandler(session), m_session(session)
{
}

std::int64_t PlayerUpdateHandler::Now() const
{
    return m_session->GetService()->GetTimer().GetNow();
}

Model::Player* PlayerUpdateHandler::Find(std::int32_t id) const
{
    // The cast gives null both when no sprite has this id and when the sprite found is not a
    // player, so callers need just one check.
    return dynamic_cast<Model::Player*>(m_session->GetSprites()->FindSprite("Player", id));
}

bool PlayerUpdateHandler::HandlePacket(NetworkPacketEventArgs& args)
{
    const std::uint8_t channel = args.GetPacket()->GetChannel();
    // This first switch turns away foreign channels before anything is copied. A new channel has
    // to be added here and in the switch below: added here alone, it would fall into the default
    // there and be played as damage.
    switch (channel)
    {
    case kChannelPlayerLeft:
    case kChannelPlayerDeath:
    case kChannelPlayerAttacks:
    case kChannelEmoteScrambled:
    case kChannelPlayerStatusScrambled:
    case kChannelFullPlayerUpdateScrambled:
    case kChannelPlayerLeftDeparted:
    case kChannelPlayerTakesDamage:
        break;
    default:
        return false;
    }
    ipacket packet;
    // Unscrambling and reading work on a copy, so the packet in args stays as it was received.
    CopyPacket(*args.GetPacket(), packet);
    if (channel == kChannelEmoteScrambled || channel == kChannelPlayerStatusScrambled ||
        channel == kChannelFullPlayerUpdateScrambled)
        packet.Unscramble();
    switch (channel)
    {
    case kChannelPlayerLeft:
        OnLeft(packet, true);
        break;
    case kChannelPlayerDeath:
        OnDeath(packet);
        break;
    case kChannelPlayerAttacks:
        OnAttack(packet);
        break;
    case kChannelEmoteScrambled:
        OnEmote(packet);
        break;
    case kChannelPlayerStatusScrambled:
        OnStatus(packet);
        break;
    case kChannelFullPlayerUpdateScrambled:
        OnFullUpdate(packet);
        break;
    case kChannelPlayerLeftDeparted:
        OnLeft(packet, false);
        break;
    default:
        // Only the damage channel can get here, because the first switch let no other unlisted one
        // through. Its id is a compact short, while the other records send the id as one byte.
        if (Model::Player* player = Find(packet.ReadShort(PacketForm::Compact)))
            player->PlayTakeDamage();
        break;
    }
    return true;
}

void PlayerUpdateHandler::RequestUpdateIfNeeded(Model::Player* player)
{
    // The flag is set by OnStatus and cleared by OnFullUpdate. Once it is 0 the request time has
    // no more use, and dropping it lets a later change be asked for at once.
    if (player->GetIntProperty(kInternalUpdateCodeRequested, 0) == 0)
    {
        m_requestedAt.erase(player);
        return;
    }
    const std::int64_t now = Now();
    const auto requested = m_requestedAt.find(player);
    // Exactly 5000 ms still counts as too early; 5001 ms sends again. As OnStatus calls this for
    // every record, an answer that got lost is asked for again by a later status.
    if (requested != m_requestedAt.end() && static_cast<float>(now - requested->second) / 1000.0f <= 5.0f)
        return;
    opacket request(kUpdateRequestChannel);
    request.WriteByte(static_cast<std::uint8_t>(player->GetId()));
    m_session->Send(request);
    m_requestedAt[player] = now;
}

void PlayerUpdateHandler::Forget(Model::Player* player)
{
    // Trace keeps every player in this map alive, so the entry must go along with the sprite.
    m_requestedAt.erase(player);
    if (player->GetManager() != nullptr)
        m_session->GetSprites()->Remove(player);
}

Model::Player* PlayerUpdateHandler::Create(std::int32_t id, const TilePosition& tile)
{
    Model::Player* player = Model::Player::CreatePlayer(m_session->GetPlayerTemplate());
    player->Initialize(m_session->GetSprites());
    player->SetId(id);
    // Status records name no map, so a new player is placed in the own player's space.
    player->MoveTo(tile, m_session->GetPlayer()->GetSpace(), MoveMode::Target, true);
    StorageObject* storage = player->GetStorageObject();
    storage->SetBoolean("Humanoid", true);
    // Nothing is known of the looks yet. The player stays invisible until OnFullUpdate writes this
    // value anew.
    storage->SetBoolean("Invisible", true);
    player->RequestArtUpdate();
    return player;
}

void PlayerUpdateHandler::OnStatus(ipacket& packet)
{
    // The fields are read in the record's fixed order, and all of them before anything is applied.
    // Moving, adding or skipping a read shifts every field after it.
    const std::uint8_t id = packet.ReadByte();
    const std::int32_t x = packet.ReadShort(PacketForm::Compact);
    const std::int32_t y = packet.ReadShort(PacketForm::Compact);
    const std::int32_t reputation = packet.ReadShort(PacketForm::Compact);
    const std::int32_t health = packet.ReadShort(PacketForm::Compact);
    const std::int32_t mana = packet.ReadShort(PacketForm::Compact);
    const std::int32_t updateCode = packet.ReadShort(PacketForm::Compact);
    const std::uint8_t g1 = packet.ReadByte();
    const std::uint8_t g2 = packet.ReadByte();
    const std::int32_t direction = packet.ReadByte();
    const std::int32_t primarySkillValue = packet.ReadByte();
    const std::int32_t movementCode = packet.ReadByte();
    const std::uint8_t g3 = packet.ReadByte();
    const std::uint8_t attackDivisor = packet.ReadByte();
    // The low five bits of g3 are the height, 0 to 31; its upper three bits are flags used further
    // down.
    const TilePosition tile{x, y, g3 & 31};

    Model::Player* own = m_session->GetPlayer();
    Model::Player* player = Find(id);
    // Remembered because a new player always needs a full update, and because Die and Revive are
    // told whether the player has only just appeared.
    const bool created = player == nullptr;
    if (created)
        player = Create(id, tile);
    const bool isOwn = player == own;
    StorageObject* storage = player->GetStorageObject();

    player->SetNameOverride(m_session->GetOnlinePlayerName(id));
    player->SetIntProperty(kReputation, reputation - kReputationBias);
    // Bits 1 to 3 come from g2 and bit 0 from bit 6 of g3, giving 0 to 15. With g2 = 0x06 and g3 =
    // 0x40 the body is 7, stored as 100008, and its odd number selects the sex.
    const std::int32_t body = (g2 & 0x0E) | ((g3 >> 6) & 1);
    storage->SetInteger("Body", kBodyBase + body);
    storage->SetString("Sex", Model::SexName((body & 1) != 0));
    storage->SetBoolean("Passable", !isOwn && (g2 & 0x10) != 0);
    // For the own player this record's health, mana and death bit are ignored.
    if (!isOwn)
    {
        player->SetIntProperty(kCurrentHealth, health);
        player->SetIntProperty(kCurrentMana, mana);
        const bool dead = (g3 & 0x20) != 0;
        // The bit comes with each status, so only a change of state calls Die or Revive; a dead
        // player does not die again with every record.
        if (dead && !player->IsDead())
            player->Die(created);
        else if (!dead && player->IsDead())
            player->Revive(created);
    }
    // A divisor of 0 would make the rate infinite, which never ends an attack: the rate stays.
    if (attackDivisor != 0)
        player->SetAttackRate(static_cast<float>(static_cast<double>(kAttackRateFactor) / attackDivisor));
    // Code 4 gives 4 * 0.125 + 0.5 = 1.0, a rate of 2.778. Code 127 is a special case that stands
    // for 17.0, not the 16.375 of the formula.
    const double movement = movementCode == 127 ? 17.0 : movementCode * 0.125 + 0.5;
    player->SetMovementRate(static_cast<float>(movement * static_cast<double>(kMovementRateFactor)));

    SpriteLocation* space = own->GetSpace();
    // The own player only gets a new target and keeps its queued actions, while MoveToServerTile
    // replaces the queue of the others. They jump when bit 0 of g1 asks for it or when they are
    // too far away: 15 tiles along one axis is 225 and still walks, 16 is 256 and jumps.
    if (isOwn)
        player->MoveTo(tile, space, MoveMode::Target, false);
    else
        MoveToServerTile(player, tile, space,
                         (g1 & 1) != 0 ||
                             TileDistanceSquared(tile, player->GetCurrentTile()) > kJumpDistanceSquared);
    player->SetIntProperty(kPrimarySkillValue, primarySkillValue);
    SetEffect(player, kSecondEffect, (g3 & 0x80) != 0);
    SetEffect(player, kFirstEffect, (g2 & 1) != 0);

    // Bit 1 of g1 holds the request back. Otherwise a code that differs from the one stored by the
    // last full update, or a new player, raises the flag, unless a request is already open.
    if ((g1 & 2) == 0 && (updateCode != player->GetIntProperty(kInternalUpdateCode, 0) || created) &&
        player->GetIntProperty(kInternalUpdateCodeRequested, 0) == 0)
        player->SetIntProperty(kInternalUpdateCodeRequested, 1);
    // A player with queued actions keeps its facing, so that the server's direction does not turn
    // it in the middle of a move.
    if (!isOwn && player->GetActionQueue()->IsEmpty())
        player->SetFacing(Model::DirectionToAngle(direction));
    // Called even when nothing changed in this record, since an older request may be due for
    // repeating.
    RequestUpdateIfNeeded(player);
}

void PlayerUpdateHandler::OnFullUpdate(ipacket& packet)
{
    // A plain short here, though the status record sends the same code in compact form.
    const std::int32_t updateCode = packet.ReadShort();
    Model::Player* player = Find(packet.ReadByte());
    if (player == nullptr)
        return;
    std::int32_t art = packet.ReadByte();
    const std::int32_t magicIcon = packet.ReadByte();
    const std::int32_t primarySkill = packet.ReadByte();
    const std::int32_t maxHealth = packet.ReadShort(PacketForm::Compact);
    const std::int32_t maxMana = packet.ReadShort(PacketForm::Compact);
    // The record's order, and the order in which the slots are set.
    enum Slot
    {
        Armor,
        Helmet,
        Shield,
        Gloves,
        Boots,
        Weapon,
        Hair,
        Beard,
        Greaves,
        Cape,
        Sideburns,
        Moustache,
        Count
    };
    // Starts at zero and is filled in two loops, because the alignment byte lies between the
    // weapon and the hair in the record. The enum's order must match the record's.
    std::array<std::int32_t, Count> objects{};
    for (int slot = Armor; slot <= Weapon; ++slot)
        objects[slot] = packet.ReadShort(PacketForm::Compact);
    const std::int32_t alignment = packet.ReadByte();
    for (int slot = Hair; slot < Count; ++slot)
        objects[slot] = packet.ReadShort(PacketForm::Compact);

    // Opens a bracket that EndArtUpdate closes on the last line, so code added in between must not
    // return early.
    player->BeginArtUpdate();
    // From now on a status with this code counts as up to date and asks for nothing.
    player->SetIntProperty(kInternalUpdateCode, updateCode);
    player->SetIntProperty(kInternalUpdateCodeRequested, 0);
    // With the flag just cleared, this call sends nothing and only drops the request time; the
    // order of these two lines matters.
    RequestUpdateIfNeeded(player);
    bool changed = false;
    // Reads on from the current position, so it must come after the slots. It may set changed,
    // which is why that is declared before it.
    ReadColorizationParts(changed, packet, player);

    const std::int32_t oldIcon = player->GetIntProperty(kMagicIcon, 0);
    if (magicIcon != oldIcon)
    {
        // The old icon's effect is ended before the new one starts. Going from icon 2 to icon 3
        // ends 30031 and adds 30032.
        if (oldIcon != 0)
            SetEffect(player, oldIcon + kMagicIconBase, false);
        if (magicIcon != 0)
            player->AddEffect(magicIcon + kMagicIconBase);
        player->SetIntProperty(kMagicIcon, magicIcon);
    }

    StorageObject* storage = player->GetStorageObject();
    // The top bit is no part of the art number: 130 means art 2, and 227 means 99, the hidden
    // value.
    if (art >= 128)
        art -= 128;
    const bool hidden = art == kHiddenArt;
    // A hidden player keeps its humanoid looks; the hiding itself is done by the two flags set
    // below.
    if (hidden)
        art = 0;
    if (art != 0)
    {
        // Compared with the stored values before they are overwritten. After the writes below the
        // test would find no difference and OnDataChanged would not be called.
        changed = changed || storage->GetBoolean("Humanoid") || !storage->HasOwnInteger("Art") ||
                  storage->GetOwnInteger("Art") != art + kArtBase;
        storage->SetBoolean("Humanoid", false);
        storage->SetInteger("Art", art + kArtBase);
    }
    else
    {
        // Back to the humanoid form: a leftover own Art value counts as a change too and is
        // removed.
        changed = changed || !storage->GetBoolean("Humanoid") || storage->HasOwnInteger("Art");
        storage->SetBoolean("Humanoid", true);
        storage->RemoveInteger("Art");
    }

    const bool isOwn = player == m_session->FindPlayer();
    // The own player's equipment comes with its own packet.
    if (!isOwn)
    {
        // The slots are set in this order, weapon first, and not in the order in which they were
        // read.
        static constexpr std::pair<Slot, const char*> kSlotOrder[] = {
            {Weapon, "Weapon"},   {Shield, "Shield"}, {Helmet, "Helmet"},       {Gloves, "Gloves"},
            {Boots, "Boots"},     {Armor, "Armor"},   {Hair, "Hair"},           {Beard, "Beard"},
            {Greaves, "Greaves"}, {Cape, "Cape"},     {Sideburns, "Sideburns"}, {Moustache, "Moustache"}};
        for (const auto& [slot, name] : kSlotOrder)
            SetLegacySlot(m_session->GetSprites(), player, name, objects[slot]);
    }
    player->SetIntProperty(kMaxHealth, maxHealth);
    player->SetIntProperty(kMaxMana, maxMana);
    // The own player is marked as stealthy instead of invisible when hidden. For the others this
    // also lifts the invisibility given by Create.
    storage->SetBoolean("Invisible", !isOwn && hidden);
    storage->SetBoolean("Stealth", isOwn && hidden);
    std::u16string skill;
    if (primarySkill != 0)
    {
        // The byte is one higher than the skill's number, as 0 means no skill: 1 leads to the data
        // path of skill 0. If storage has no such path, the property becomes empty.
        const std::string path = Model::SkillDataPath(primarySkill - 1);
        if (m_session->GetSprites()->GetObjectStorage()->Exists(path))
            skill.assign(path.begin(), path.end());
    }
    player->SetStringProperty("Primary Skill", skill);
    player->SetIntProperty(kInternalVelmorAlignmentByte, alignment);
    player->RequestArtUpdate();
    if (changed)
        player->OnDataChanged();
    player->EndArtUpdate();
}

void PlayerUpdateHandler::OnEmote(ipacket& packet)
{
    Model::Player* player = Find(packet.ReadByte());
    const std::uint8_t code = packet.ReadByte();
    // Codes past the table's end are ignored, so the lookup below stays within its 24 entries.
    if (player == nullptr || code >= kEmotes.size())
        return;
    const Emote& emote = kEmotes[code];
    const std::int32_t sound = player->GetSex() == "Female" ? FemaleSound(emote.sound) : emote.sound;
    Model::ActionQueue* queue = player->GetActionQueue();
    queue->Interrupt();
    // The sound plays only if the interrupt left the queue empty; the animation is queued in
    // either case.
    if (sound != 0 && queue->IsEmpty())
        player->PlaySound(0, Model::SoundEffectPath(sound));
    player->QueueAction(GC::New<Model::AnimationRequestAction>(emote.animation, 2));
}

void PlayerUpdateHandler::OnAttack(ipacket& packet)
{
    Model::Player* player = Find(packet.ReadByte());
    const std::int32_t direction = packet.ReadByte();
    // The last byte is optional, and a record without it shows the particle.
    const bool noParticle = packet.HasMore() && packet.ReadByte() != 0;
    if (player != nullptr)
        player->PlayAttackEffect(Model::DirectionToAngle(direction), noParticle);
}

void PlayerUpdateHandler::OnDeath(ipacket& packet)
{
    const std::uint8_t id = packet.ReadByte();
    // Id 0 does not name a player here: it revives the own one. Any other id is the player who
    // died.
    if (id == 0)
        m_session->GetPlayer()->Revive(false);
    else if (Model::Player* player = Find(id))
        player->Die(false);
}

void PlayerUpdateHandler::OnLeft(ipacket& packet, bool withLetterB)
{
    if (withLetterB)
    {
        // The id follows only after the expected letters, "bL" on one channel and "D" on the
        // other. Anything else on these channels is dropped.
        if (packet.ReadByte() != 'b' || !packet.HasMore() || packet.ReadByte() != 'L')
            return;
    }
    else if (packet.ReadByte() != 'D')
        return;
    Model::Player* player = Find(packet.ReadByte());
    // The own player is never removed here, even if the server names its id.
    if (player != nullptr && player != m_session->FindPlayer())
        Forget(player);
}

void PlayerUpdateHandler::Trace()
{
    UpdateHandler::Trace();
    // The collector does not see into a std::map, so the players used as keys are reported by
    // hand.
    for (const auto& entry : m_requestedAt)
        GC::AddRoot(entry.first);
}

} // namespace Corvanth
