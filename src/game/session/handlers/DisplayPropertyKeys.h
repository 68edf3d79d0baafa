#pragma once
// The sprites' integer display properties that the update handlers set, keyed once: every record
// of a creature or player update sets several of them.

#include "world/sprites/SpritePropertyKey.h"

namespace Corvanth::DisplayPropertyKeys
{

inline const SpritePropertyKey kCurrentHealth{"Current Health"};
inline const SpritePropertyKey kMaxHealth{"Max Health"};
inline const SpritePropertyKey kCurrentMana{"Current Mana"};
inline const SpritePropertyKey kMaxMana{"Max Mana"};
inline const SpritePropertyKey kLevel{"Level"};
inline const SpritePropertyKey kFrozen{"Frozen"};
inline const SpritePropertyKey kLocallyFriendly{"Locally Friendly"};
inline const SpritePropertyKey kLocallyHostile{"Locally Hostile"};
inline const SpritePropertyKey kVelmorClassCode{"Velmor Class Code"};
inline const SpritePropertyKey kInternalUpdateCode{"Internal Update Code"};
inline const SpritePropertyKey kInternalUpdateCodeRequested{"Internal Update Code Requested"};
inline const SpritePropertyKey kReputation{"Reputation"};
inline const SpritePropertyKey kPrimarySkillValue{"Primary Skill Value"};
inline const SpritePropertyKey kMagicIcon{"Magic Icon"};
inline const SpritePropertyKey kInternalVelmorAlignmentByte{"Internal Velmor Alignment Byte"};

} // namespace Corvanth::DisplayPropertyKeys
