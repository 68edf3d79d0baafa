/*
 * Keeps the relation tag source as a named object of the sprite manager; looking it up gives null
 * if the object under that name has another type.
 */
#include "RelationTagSource.h"

#include "core/Exceptions.h"
#include "world/sprites/SpriteManager.h"

namespace Corvanth::Model
{

RelationTagSource* RelationTagSource::Find(SpriteManager* manager)
{
    if (manager == nullptr)
        return nullptr;
    return dynamic_cast<RelationTagSource*>(manager->GetNamedObject(kObjectName));
}

void RelationTagSource::Install(SpriteManager* manager, RelationTagSource* source)
{
    if (manager == nullptr)
        ThrowNullPointerException("##variable");
    manager->SetNamedObject(kObjectName, source);
}

} // namespace Corvanth::Model
