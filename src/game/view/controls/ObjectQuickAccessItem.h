#pragma once
// The quick-access item of an item sprite lying in a container: the item's pictures and tool
// tip, its grab, use and release sounds, the use request to the server, and the sprite it stands
// for. It follows the object: a new picture repaints, new item data re-measures. Collectable;
// main thread.

#include "game/view/controls/ItemQuickAccessItem.h"
#include "game/view/controls/SpriteSource.h"

namespace Corvanth
{

class Object;

class ObjectQuickAccessItem : public ItemQuickAccessItem, public SpriteSource
{
public:
    // A null object throws the argument-null error.
    ObjectQuickAccessItem(GuiManager* manager, Object* object);

    // Nothing on the desktop, the use sound on an equipment slot, else "Sound (release)".
    std::string GetDropSound(Element* dropTarget) override;
    std::string GetGrabSound() override;
    // Plays the use sound and asks the server to use the item.
    void Use() override;
    std::string GetUseSound() override;
    // The sex of the creature whose slot holds the item, else the own player's.
    std::string GetWearerSex() override;

    Sprite* GetSprite() override;
    const Sprite* GetSpriteConst() const override;
    Object* GetObject() const { return m_object; }

    std::string_view GetTypeName() const override { return "ObjectQuickAccessItem"; }
    std::size_t GetSize() const override { return sizeof(ObjectQuickAccessItem); }
    void Trace() override;

protected:
    ~ObjectQuickAccessItem() override = default;

private:
    std::string GetItemText(std::string_view key) const;
    void OnObjectChanged(EventArgs& args);
    void OnItemDataChanged();

    Object* m_object;
};

// The item object that a quick-access item stands for, or null (a spell, a skill).
Object* AsObject(QuickAccessItem* item);
const Object* AsObjectConst(const QuickAccessItem* item);

} // namespace Corvanth
