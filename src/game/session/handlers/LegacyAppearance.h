#pragma once
// What the creature and player records share of a creature's looks: the colorization fields and
// the equipment slots named by old object numbers. Main thread only.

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

// Reads red, green, blue (bytes), hue (medium, thousandths of a degree), saturation and value
// (plain shorts, thousandths). With a creature, a tint other than the neutral one (128, 128, 128,
// 0, 1000, 1000) is stored as its "Colorization" text and the neutral one removes its own; changed
// is set when the text changed. The fields are read without a creature too.
void ReadColorizationParts(bool& changed, ipacket& packet, Model::Creature* creature);

// Shows the old object number in the creature's slot: an item that already comes from that
// object's template stays, 0 empties the slot, anything else replaces the slot's content with a
// new item sprite bound to the manager. A slot the creature lacks, and an object number without a
// template, change nothing (one line on standard error).
void SetLegacySlot(SpriteManager* sprites, Model::Creature* creature, const std::string& slotName,
                   std::int32_t objectNumber);

// Takes a display creature made from an appearance record out of the manager together with the
// item sprites it wears, so that replaced partners, merchants and speakers leave nothing behind.
// Null, or a creature the manager no longer holds, does nothing.
void RemoveAppearanceCreature(SpriteManager* sprites, Model::Creature* creature);

} // namespace Corvanth
