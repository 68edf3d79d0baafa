/*
 * Turns item data and the locked-down value into a picture. Both setters store their value and run
 * UpdateFromItemData, which raises ItemChanged and then chooses the art anew. The current creature
 * is read only at that moment, so a later change of creature shows after the next update.
 */
#include "Object.h"

#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "media/art/ArtDatabase.h"
#include "world/GameContracts.h"
#include "ObservableList.h"
#include "SpriteManager.h"

#include <string>

namespace Corvanth
{

void Object::OnItemChanged(EventArgs& args)
{
    m_itemChanged.Raise(this, args);
}

void Object::SetItemData(ItemData* itemData)
{
    m_itemData = itemData;
    UpdateFromItemData();
}

void Object::SetLockedDown(std::int32_t lockedDown)
{
    m_lockedDown = lockedDown;
    UpdateFromItemData();
}

void Object::UpdateFromItemData()
{
    EventArgs args;
    OnItemChanged(args);
    std::int32_t artId = 0;
    if (m_itemData != nullptr)
    {
        // Stays empty when the object is unbound or when there is no current creature or no
        // template; the picture lookup then gets an empty sex.
        std::string sex;
        if (SpriteManager* manager = GetManager())
        {
            // Throws when the manager has no observable list.
            if (Creature* creature = manager->GetObservableList()->GetCurrentCreature())
            {
                if (StorageObject* creatureTemplate = creature->GetTemplate())
                    sex = std::string(creatureTemplate->GetString("Sex"));
            }
        }
        const ItemPictureKind kind = m_lockedDown != 0 ? ItemPictureKind::LockedDown : ItemPictureKind::OnMap;
        artId = ItemData::GetPicture(m_itemData->GetTemplate(), kind, sex);
    }
    SetAnimation(ArtDatabase::GetEntry(artId).filename, "");
}

void Object::PlayDropSound()
{
    if (m_itemData == nullptr || m_lockedDown != 0)
        return;
    StorageObject* itemTemplate = m_itemData->GetTemplate();
    if (itemTemplate == nullptr)
        return;
    std::string sound(itemTemplate->GetString("Sound (drop)"));
    // The release sound is only a fallback; if both names are empty, nothing plays.
    if (sound.empty())
        sound = itemTemplate->GetString("Sound (release)");
    if (!sound.empty())
        PlaySound(0, sound);
}

void Object::Trace()
{
    StaticSprite::Trace();
    GC::TraceMember(m_itemChanged);
    GC::AddRoot(m_itemData);
}

} // namespace Corvanth
