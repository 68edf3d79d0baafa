/*
 * Turns a creature's packed alignment number into relation tags; the override ignores the viewer
 * and passes the list's address to the pointer overload, which checks for null and appends the
 * tags.
 */
#include "AlignmentTagSource.h"

#include "CreatureLooks.h"
#include "core/Exceptions.h"
#include "game/model/creatures/Creature.h"

namespace Corvanth
{

void AlignmentTagSource::GetRelationTags(Model::Creature* target, Model::Creature*, std::vector<std::string>& tags)
{
    GetRelationTags(target, &tags);
}

void AlignmentTagSource::GetRelationTags(Model::Creature* target, std::vector<std::string>* tags)
{
    if (!target || !tags)
        ThrowNullPointerException("##variable");
    CreatureLooks::AppendAlignmentTags(target->GetIntProperty("Internal Velmor Alignment Byte", 0), *tags);
}

} // namespace Corvanth
