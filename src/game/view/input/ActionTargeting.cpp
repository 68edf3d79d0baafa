/*
 * Carries a selected spell or skill from its template to a packet, a trade request or a creation
 * window. ResolveActionTarget settles the target first: while the session's target prompt is
 * active it spends the press on the prompt, otherwise it can put the caster in as the target.
 * PerformAction then loads the template by name, checks mana and code, and lets the "Action" text
 * choose the road. Packets are built field by field, so the order of the writes is the wire
 * format.
 */
#include "ActionTargeting.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/system/HexText.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/actions/SelectedActionEventArgs.h"
#include "game/model/creatures/Creature.h"
#include "game/session/models/ClientScriberyModel.h"
#include "game/session/models/ClientSkillCreationModel.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/world/SessionSprites.h"
#include "game/view/input/CreationEntryList.h"
#include "game/view/input/PendingSkillUse.h"
#include "net/stages/NetService.h"
#include "net/wire/GameChannels.h"
#include "net/wire/opacket.h"
#include "world/spaces/ActionTarget.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/SpellEventArgs.h"
#include "world/sprites/SpriteManager.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <iostream>
#include <numbers>
#include <optional>
#include <string_view>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr std::uint8_t kSpellChannel = kChannelCastSpell;
constexpr std::uint8_t kSkillChannel = kChannelUseSkill;
constexpr std::uint8_t kTargetAnswerChannel = kChannelTargetAnswer;

// ResolveActionTarget and PerformAction ask this before anything else. A null session or creature
// counts as not controlled, so the code behind the check uses both without testing them again.
bool IsControlled(ClientGameSession* session, Model::Creature* creature)
{
    if (session == nullptr || creature == nullptr)
        return false;
    ObservableList* controllables = session->GetSprites()->GetObservableList();
    return controllables != nullptr && controllables->Contains(creature);
}

// An empty text shows nothing, which lets a prompt without a text of its own pass through here.
void ShowMessage(Model::Creature* creature, const std::u16string& text)
{
    if (!text.empty())
        creature->ShowSpeech(text, 0);
}

void Send(Model::Creature* creature, const opacket& packet)
{
    // A creature outside a manager has no way to the server; its packet is dropped without an
    // error.
    if (SpriteManager* manager = creature->GetManager())
        manager->SendPacket(packet);
}

// The template of the selected action; null (with one line on standard error) when the name
// names no readable template.
StorageObject* LoadTemplate(Model::Creature* creature, const std::string& name)
{
    if (name.empty())
        return nullptr;
    // A failed load becomes null here, so PerformAction can refuse the action instead of letting
    // the exception leave the input code.
    try
    {
        return SpellReference(creature, name).LoadData();
    }
    catch (const std::exception& error)
    {
        std::cerr << "Selected action \"" << name << "\": " << error.what() << '\n';
        return nullptr;
    }
}

bool IsHexText(std::string_view text)
{
    // Two digits make one byte, so an odd length such as "4F1" is refused before any digit is
    // looked at.
    if (text.size() % 2 != 0)
        return false;
    for (const char digit : text)
        if (!((digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f') ||
              (digit >= 'A' && digit <= 'F')))
            return false;
    return true;
}

Sprite* TargetSprite(ActionTarget* target)
{
    // One null result covers a missing target, one that is not targeting and one without a sprite,
    // so callers need a single test.
    return target != nullptr && target->IsTargeting() ? target->GetSprite() : nullptr;
}

// The id -1 means the sprite has no number. Cut to 16 bits it would go out as 65535 and look like
// a real one.
bool HasNumber(Sprite* sprite)
{
    return sprite != nullptr && sprite->GetId() != -1;
}

bool IsLiveCreature(Sprite* sprite)
{
    // The cast gives null for a null sprite as well as for one of another class, so callers need
    // not test either first.
    auto* creature = dynamic_cast<::Corvanth::Creature*>(sprite);
    return creature != nullptr && !creature->IsDead();
}

// Appends the target data of a "Target" action; false, with the message to show, when the target
// does not fit the targeting.
bool AppendTargetData(opacket& packet, const std::string& targeting, const std::string& legacy,
                      ActionTarget* target, Model::Creature* caster, std::u16string& message)
{
    // Each branch finishes its checks before its first write, so a false result leaves the packet
    // without target data. The sprite may be null here, since "Automatic" and "Coordinates" do not
    // use it.
    Sprite* sprite = TargetSprite(target);
    // Nothing follows the action's code in this case, and a missing target does not matter.
    if (targeting == "Automatic")
        return true;
    if (targeting == "Creature")
    {
        if (!IsLiveCreature(sprite) || !HasNumber(sprite))
            return false;
        const bool player = sprite->GetTypeName() == "Player";
        const std::int32_t number = sprite->GetId();
        // The legacy forms fix the kind of creature beforehand, so they leave out the kind byte
        // and send the number alone: two bytes for "Monster", one for "Player".
        if (legacy == "Monster")
        {
            if (player)
                return false;
            packet.WriteShort(static_cast<std::uint16_t>(number));
            return true;
        }
        if (legacy == "Player")
        {
            // The wire has one byte for the number: a larger one would name another player.
            if (!player || number > 255)
                return false;
            packet.WriteByte(static_cast<std::uint8_t>(number));
            return true;
        }
        // Without a legacy form the kind byte comes first: creature 300 is written as 0 and then
        // 300, player 7 as 1 and then 7.
        packet.WriteByte(player ? 1 : 0);
        packet.WriteShort(static_cast<std::uint16_t>(number));
        return true;
    }
    if (targeting == "Coordinates")
    {
        // A tile is enough here, so the target need not have a sprite.
        if (target == nullptr || !target->IsTargeting())
            return false;
        const TilePosition tile = target->GetTargetTile();
        packet.WriteShort(static_cast<std::uint16_t>(tile.x));
        packet.WriteShort(static_cast<std::uint16_t>(tile.y));
        if (legacy == "Firewall")
        {
            const TilePosition& from = caster->GetCurrentTile();
            // The angle from the caster to the tile tells whether the tile lies mainly along y.
            // From (10, 10), tile (10, 13) gives a quarter turn and is vertical, while (12, 10)
            // gives 0 and is not. The caster's own tile also gives 0, so it counts as not
            // vertical.
            const float angle = static_cast<float>(
                std::atan2(static_cast<double>(tile.y - from.y), static_cast<double>(tile.x - from.x)));
            constexpr double kQuarter = std::numbers::pi / 4.0;
            const bool vertical = (angle >= kQuarter && angle < 3.0 * kQuarter) ||
                                  (angle >= -3.0 * kQuarter && angle < -kQuarter);
            // Exactly one of the two bytes is 1. They take the place of the height byte that other
            // coordinate actions send, so this form is one byte longer and carries no z.
            packet.WriteByte(vertical ? 1 : 0);
            packet.WriteByte(vertical ? 0 : 1);
        }
        else
            packet.WriteByte(static_cast<std::uint8_t>(tile.z));
        return true;
    }
    if (targeting == "Object|Portal")
    {
        if (!HasNumber(sprite) || (sprite->GetTypeName() != "Object" && sprite->GetTypeName() != "Portal"))
            return false;
        // No byte tells an object from a portal; only the number is sent. The plant form below
        // differs in leading with 1 for a plant and 0 for an object.
        packet.WriteShort(static_cast<std::uint16_t>(sprite->GetId()));
        return true;
    }
    if (targeting == "Object|Plant")
    {
        if (!HasNumber(sprite) || (sprite->GetTypeName() != "Object" && sprite->GetTypeName() != "Plant"))
            return false;
        packet.WriteByte(sprite->GetTypeName() == "Plant" ? 1 : 0);
        packet.WriteShort(static_cast<std::uint16_t>(sprite->GetId()));
        return true;
    }
    // Only a targeting text that matches no branch sets a message. The branches that fail leave it
    // empty, and PerformAction then shows its general one.
    message = u"Unusable.";
    return false;
}

// The session's sprite manager keeps the open creation window's model under this name; a new one
// closes it first, so at most one is open.
constexpr const char* kOpenCreationModelName = "Open Creation Model";

// Builds the model for the "Creation GUI Type", files it with the session's sprites and announces
// it through the session's event. Another type creates no model, and then a model that is already
// open stays as it is.
void OpenCreationModel(StorageObject* actionTemplate, ClientGameSession* session)
{
    const std::string_view type = actionTemplate->GetString("Creation GUI Type");
    NetworkClient* client = session->GetService()->GetClient();
    CreationRequest* model = nullptr;
    if (type == "Standard")
    {
        // The "Data" text names a second object in the template's own storage, and the window
        // works on that one. A null result throws before any model is made.
        StorageObject* data = actionTemplate->GetStorage()->Get(actionTemplate->GetString("Data"));
        if (data == nullptr)
            ThrowNullPointerException("data");
        // The entries are read by the window through the model's creation data.
        CreateCreationEntryList(data);
        model = GC::New<ClientSkillCreationModel>(session, client, data);
    }
    else if (type == "Scribery")
        model = GC::New<ClientScriberyModel>(session, client);
    if (model == nullptr)
        return;
    SessionSprites* sprites = session->GetSprites();
    // The old model has to be completed before the name is given away, because the name is how it
    // is found here. One that has completed already is left alone.
    if (auto* open = dynamic_cast<CreationRequest*>(sprites->GetNamedObject(kOpenCreationModelName));
        open != nullptr && !open->IsCompleted())
        open->Complete();
    // Filed before the event is raised, so a listener that looks under the name finds the new
    // model.
    sprites->SetNamedObject(kOpenCreationModelName, model);
    ModelEventArgs args(model);
    session->RaiseSkillCreationRequested(args);
}

} // namespace

// Walks from the creature to its manager and on to the manager's session. A null on the way, or a
// session of another class, ends in null.
ClientGameSession* FindClientSession(Model::Creature* creature)
{
    SpriteManager* manager = creature != nullptr ? creature->GetManager() : nullptr;
    return manager != nullptr ? dynamic_cast<ClientGameSession*>(manager->GetSession()) : nullptr;
}

// A null template gives two empty texts, so the result of LoadTemplate can be passed in untested.
// Both outputs are overwritten in either case.
void GetTargeting(StorageObject* actionTemplate, std::string& targeting, std::string& legacyTargeting)
{
    targeting =
        actionTemplate != nullptr ? std::string(actionTemplate->GetString("Targeting")) : std::string();
    legacyTargeting = actionTemplate != nullptr ? std::string(actionTemplate->GetString("Targeting (legacy)"))
                                                : std::string();
}

std::string GetActionKind(StorageObject* actionTemplate)
{
    return actionTemplate != nullptr ? std::string(actionTemplate->GetString("Action")) : std::string();
}

// Leaves the args as they are, sets the caster as the target, or marks them failed. Failure also
// ends a press that answered the prompt, since that press must not run the selected action as
// well.
void ResolveActionTarget(ClientGameSession* session, Model::SelectedActionEventArgs& args,
                         Model::Creature* creature)
{
    if (!IsControlled(session, creature))
        return;
    const ClientGameSession::TargetPrompt& prompt = session->GetPrompt();
    // A prompt bound to a map ends when the player is elsewhere: one for map 3 is cleared on map
    // 5, and also when the session has no current map. A map of -1 binds it to none.
    if (prompt.active && prompt.map != -1)
    {
        std::int32_t map = -1;
        if (!session->GetCurrentMap(map) || map != prompt.map)
            session->ClearTargetPrompt();
    }
    if (prompt.active)
    {
        // Repeats of a held press and presses aimed at the caster never answer the prompt. They
        // return with the args untouched and the prompt still open.
        if (args.IsRepeated() || args.IsTargetingSelf())
            return;
        ActionTarget* target = args.GetTarget();
        if (target == nullptr || !target->IsTargeting())
        {
            args.SetFailed();
            return;
        }
        const TilePosition tile = target->GetTargetTile();
        std::u16string message;
        // Stays empty until the target has passed every test, and an empty kind leads to the
        // message below. The values sent are 0 for an object, 1 for a player, 2 for a creature and
        // 255 for a bare location, whose number stays 0.
        std::optional<std::uint8_t> kind;
        std::int32_t number = 0;
        // The route is tested first, so even a prompt that only wants a location refuses a tile
        // the creature cannot reach.
        if (!ActionTarget::FindRoute(target, creature))
            message = u"Unreachable target.";
        else if (prompt.locationOnly)
            kind = 255;
        else if (Sprite* sprite = TargetSprite(target); HasNumber(sprite))
        {
            // A known type that the prompt does not allow leaves both kind and message empty, and
            // the prompt's own text is shown again. Other types get a message of their own.
            const std::string_view type = sprite->GetTypeName();
            number = sprite->GetId();
            if (type == "Creature")
            {
                if (prompt.allowsMonsters)
                    kind = 2;
            }
            else if (type == "Player")
            {
                if (prompt.allowsPlayers)
                    kind = 1;
            }
            else if (type == "Object")
            {
                if (prompt.allowsObjects)
                    kind = 0;
            }
            else
                message = u"Invalid target.";
        }
        if (kind)
        {
            // Player 7 on tile (12, 30, 0) is written as 1, 7, 12, 30, 0 and then the prompt's
            // action code.
            opacket answer(kTargetAnswerChannel);
            answer.WriteByte(*kind);
            answer.WriteShort(static_cast<std::uint16_t>(number));
            answer.WriteShort(static_cast<std::uint16_t>(tile.x));
            answer.WriteShort(static_cast<std::uint16_t>(tile.y));
            answer.WriteByte(static_cast<std::uint8_t>(tile.z));
            answer.WriteShort(prompt.actionCode);
            Send(creature, answer);
            // Comes after the answer is built, which still reads the action code from the prompt.
            // Clearing it keeps the next press from answering a second time.
            session->ClearTargetPrompt();
            args.SetFailed();
            return;
        }
        // The refused press fails but the prompt stays active, so the player can try another
        // target.
        ShowMessage(creature, message.empty() ? prompt.text : message);
        args.SetFailed();
        return;
    }
    if (!args.IsTargetingSelf())
        return;
    const std::string& name = args.GetActionName();
    if (!name.empty())
    {
        StorageObject* actionTemplate = LoadTemplate(creature, name);
        std::string targeting;
        std::string legacy;
        GetTargeting(actionTemplate, targeting, legacy);
        // An action aimed at a tile is not turned onto the caster; its args keep the target they
        // came with.
        if (GetActionKind(actionTemplate) == "Target" && targeting == "Coordinates")
            return;
    }
    args.SetTarget(GC::New<ActionTarget>(creature));
}

// A sent target packet and a trade request return without marking the args. Every other road of a
// controlled creature ends with them refused, the creation window included, because no action is
// sent there.
void PerformAction(Model::Creature* creature, SpellEventArgs& args, ClientGameSession* session)
{
    if (!IsControlled(session, creature))
        return;
    StorageObject* actionTemplate = LoadTemplate(creature, args.GetSpellName());
    if (actionTemplate == nullptr)
    {
        args.SetRefused(1);
        return;
    }
    const bool spell = actionTemplate->GetString("Class") == "Spell";
    if (spell)
    {
        // The cost rises by the increment for each level above the first: usage 20 and increment 5
        // at level 4 need 20 + 5 * 3 = 35, and exactly 35 mana is enough. The sum is made in 64
        // bits so that large template values do not wrap. Skills skip this check.
        const std::int32_t level = creature->GetSpellEntry(args.GetSpellName()).second;
        const std::int64_t required =
            static_cast<std::int64_t>(actionTemplate->GetIntegerOr("Mana Usage", 0)) +
            static_cast<std::int64_t>(actionTemplate->GetIntegerOr("Mana Usage Increment", 0)) * (level - 1);
        if (creature->GetIntProperty("Current Mana") < required)
        {
            ShowMessage(creature, u"Not enough mana!");
            args.SetRefused(1);
            return;
        }
    }
    const std::string_view code = actionTemplate->GetString("Code");
    // A malformed code would send bytes the server never defined.
    if (!IsHexText(code))
    {
        ShowMessage(creature, u"Unusable.");
        args.SetRefused(1);
        return;
    }
    // The code bytes must come before the target data that AppendTargetData adds. The packet is
    // built for every kind but sent only for "Target".
    opacket packet(spell ? kSpellChannel : kSkillChannel);
    const std::vector<std::uint8_t> codeBytes = HexDecodeToBytes(code);
    packet.WriteBytes(codeBytes.data(), static_cast<std::uint32_t>(codeBytes.size()));
    // Null when there is no target or it is of another class; the roads that use it test for that.
    auto* target = dynamic_cast<ActionTarget*>(args.GetTarget());
    const std::string kind = GetActionKind(actionTemplate);
    if (kind == "Target")
    {
        std::string targeting;
        std::string legacy;
        GetTargeting(actionTemplate, targeting, legacy);
        std::u16string message;
        if (AppendTargetData(packet, targeting, legacy, target, creature, message))
        {
            Send(creature, packet);
            // The server's status line tells how the use went.
            PendingSkillUse::Start(session, creature);
            return;
        }
        ShowMessage(creature, message.empty() ? u"Invalid target." : message);
        args.SetRefused(1);
        return;
    }
    if (kind == "Trade")
    {
        // Without an aimed target the trade is refused silently; the message below is for a target
        // that cannot trade.
        if (target == nullptr || !target->IsTargeting())
        {
            args.SetRefused(1);
            return;
        }
        Sprite* other = target->GetSprite();
        // The trade request carries the number in one byte.
        if (other != nullptr && other->GetId() >= 0 && other->GetId() <= 255 &&
            session->ArePlayers(creature, other))
        {
            session->RequestTrade(other);
            return;
        }
        ShowMessage(creature, u"Unable to trade.");
        args.SetRefused(1);
        return;
    }
    if (kind == "Bring Up Creation GUI")
        OpenCreationModel(actionTemplate, session);
    args.SetRefused(1);
}

} // namespace Corvanth
