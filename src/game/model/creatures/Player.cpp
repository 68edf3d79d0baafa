/*
 * Builds players over storage objects; the factory makes a new object from the template, in the
 * template's own storage, and wraps that rather than the template.
 */
#include "Player.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"

namespace Corvanth::Model
{

Player::Player(StorageObject* storageObject) : DataView(storageObject), Creature(storageObject) {}

Player* Player::CreatePlayer(StorageObject* playerTemplate)
{
    if (playerTemplate == nullptr)
        ThrowNullPointerException("##variable");
    return GC::New<Player>(playerTemplate->GetStorage()->CreateObject(playerTemplate));
}

} // namespace Corvanth::Model
