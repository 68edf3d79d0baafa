#pragma once
// Sprites for the view tests: a creature of the world whose death the test decides. Main thread.

#include "world/GameContracts.h"

#include <string_view>

namespace Corvanth::Testing
{

class TestCreature final : public Creature
{
public:
    std::string_view GetTypeName() const override { return "Creature"; }
    TilePosition GetNextTile() const override { return GetCurrentTile(); }
    StorageObject* GetTemplate() const override { return nullptr; }
    bool IsBlocking() const override { return false; }
    bool IsDead() const override { return dead; }

    bool dead = false;
};

} // namespace Corvanth::Testing
