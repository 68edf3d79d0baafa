#pragma once
// The player's own character, and other players: a creature that answers "Player". Collectable;
// main thread only.

#include "game/model/creatures/Creature.h"

namespace Corvanth::Model
{

class Player : public Creature
{
public:
    // Over the object itself; a null object throws NullPointerException.
    explicit Player(StorageObject* storageObject);

    // Over a new unnamed instance of the template; a null template throws NullPointerException.
    static Player* CreatePlayer(StorageObject* playerTemplate);

    std::string_view GetTypeName() const override { return "Player"; }
    std::size_t GetSize() const override { return sizeof(Player); }

protected:
    ~Player() override = default;
};

} // namespace Corvanth::Model
