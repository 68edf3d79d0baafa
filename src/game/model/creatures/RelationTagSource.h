#pragma once
// Lists how a target creature stands toward a viewer as narrow tags ("Guilds/Ally", crime and
// religion tags). The game view provides it; the session keeps it as a named object of its
// sprite manager, where creatures find it. Collectable; main thread only.

#include "core/GCObject.h"

#include <string>
#include <vector>

namespace Corvanth
{
class SpriteManager;
}

namespace Corvanth::Model
{

class Creature;

class RelationTagSource : public virtual GCObject
{
public:
    // The name under which the sprite manager keeps the source.
    static constexpr const char* kObjectName = "Relation Tag Source";

    // Appends the tags of the target as the viewer sees it.
    virtual void GetRelationTags(Creature* target, Creature* viewer, std::vector<std::string>& tags) = 0;

    // The manager's source, or null (also for a null manager).
    static RelationTagSource* Find(SpriteManager* manager);
    // Null removes it; a null manager throws NullPointerException.
    static void Install(SpriteManager* manager, RelationTagSource* source);

protected:
    ~RelationTagSource() override = default;
};

} // namespace Corvanth::Model
