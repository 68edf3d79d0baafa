#pragma once
// The last step of an order: one request to the game server about a target sprite, written on
// the game connection of the actor's sprite manager. A command succeeds once its packet is handed
// to the connection (the server's answer comes through the session later) and fails without
// sending when the target has no server object (id -1). Collectable; main thread only.

#include "game/model/actions/Action.h"

#include <cstdint>

namespace Corvanth
{
class Sprite;
class opacket;
} // namespace Corvanth

namespace Corvanth::Model
{

class CommandAction : public Action
{
public:
    // A null actor throws the argument-null error; so does an actor whose manager has no game
    // connection.
    void Start(Creature* actor) override;

    Sprite* GetTarget() const { return m_target; }

    void Trace() override;

protected:
    // A null target throws the argument-null error.
    explicit CommandAction(Sprite* target);
    ~CommandAction() override = default;

    // Writes the command's packet; false refuses the command, which then fails unsent.
    virtual bool BuildPacket(opacket& packet) = 0;

private:
    Sprite* m_target;
};

// A blow: channel 8 (player id byte, facing) on a player, channel 10 (id short, facing) on others.
class MeleeAttackCommand : public CommandAction
{
public:
    explicit MeleeAttackCommand(Sprite* target) : CommandAction(target) {}

    std::string_view GetTypeName() const override { return "Corvanth.MeleeAttackCommand"; }
    std::size_t GetSize() const override { return sizeof(MeleeAttackCommand); }

protected:
    ~MeleeAttackCommand() override = default;
    bool BuildPacket(opacket& packet) override;
};

// A shot at the target's tile: channel 8 (0, facing, x short, y short, level byte).
class RangedAttackCommand : public CommandAction
{
public:
    explicit RangedAttackCommand(Sprite* target) : CommandAction(target) {}

    std::string_view GetTypeName() const override { return "Corvanth.RangedAttackCommand"; }
    std::size_t GetSize() const override { return sizeof(RangedAttackCommand); }

protected:
    ~RangedAttackCommand() override = default;
    bool BuildPacket(opacket& packet) override;
};

// Channel 11: 122, id short.
class PickUpCommand : public CommandAction
{
public:
    static constexpr std::uint8_t kPickUpCode = 122;

    explicit PickUpCommand(Sprite* target) : CommandAction(target) {}

    std::string_view GetTypeName() const override { return "Corvanth.PickUpCommand"; }
    std::size_t GetSize() const override { return sizeof(PickUpCommand); }

protected:
    ~PickUpCommand() override = default;
    bool BuildPacket(opacket& packet) override;
};

// A player's details: channel 32, id byte; any other target fails unsent.
class PlayerCommandAction : public CommandAction
{
public:
    explicit PlayerCommandAction(Sprite* target) : CommandAction(target) {}

    std::string_view GetTypeName() const override { return "Corvanth.PlayerCommandAction"; }
    std::size_t GetSize() const override { return sizeof(PlayerCommandAction); }

protected:
    ~PlayerCommandAction() override = default;
    bool BuildPacket(opacket& packet) override;
};

// A conversation: channel 46, id short.
class ServerCommandAction : public CommandAction
{
public:
    explicit ServerCommandAction(Sprite* target) : CommandAction(target) {}

    std::string_view GetTypeName() const override { return "Corvanth.ServerCommandAction"; }
    std::size_t GetSize() const override { return sizeof(ServerCommandAction); }

protected:
    ~ServerCommandAction() override = default;
    bool BuildPacket(opacket& packet) override;
};

} // namespace Corvanth::Model
