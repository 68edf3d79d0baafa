/*
 * Tests a script record for content by comparing fields with their zero or empty defaults.
 */
#include "NpcScriptInfo.h"

namespace Corvanth
{

bool NpcScriptInfo::IsEmpty() const
{
    return npcName.empty() && picture == 0 && weapon == 0 && shield == 0 && helmet == 0 && gauntlets == 0 &&
           boots == 0 && armor == 0 && sex == 0 && script.empty();
}

} // namespace Corvanth
