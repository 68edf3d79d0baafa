#pragma once
// A display creature made from a compact appearance record of the server (the character list and
// other windows that show characters that are not on the map): its name, sex, equipment or
// creature art, and tint. Main thread.

#include <cstdint>
#include <string>

namespace Corvanth
{

class SpriteManager;
class ipacket;

namespace Model
{
class Creature;
} // namespace Model

// Reads one record: kind 1 gives a humanoid with its twelve appearance parts, kind 2 a creature
// of the art 10000 to 10999, kind 3 (and kind 2 without art) none. The name is returned in every
// case. A sex byte above 1 counts as female.
Model::Creature* CreateAppearanceCreature(ipacket& record, SpriteManager* manager, std::u16string& name);

// Shows the item of the old object number in the creature's slot of the part ("Gauntlets" is
// the "Gloves" slot); 0 leaves the slot empty.
void EquipAppearancePart(SpriteManager* manager, Model::Creature* creature, const std::string& part,
                         std::int32_t code);

} // namespace Corvanth
