#pragma once
// The quick-access items that name one action of a creature: a spell or a skill, held by name,
// with the creature held weakly so that an icon never keeps it alive. Their pictures come from
// the action's entry (the large art on screens scaled 2 or more) and their tool tips name the
// action with its level and description. Collectable; main thread.

#include "gui/QuickAccessItem.h"

#include <string>

namespace Corvanth
{

class WeakReference;

namespace Model
{
class Creature;
} // namespace Model

class ActionQuickAccessItem : public QuickAccessItem
{
public:
    ActionQuickAccessItem(GuiManager* manager, Model::Creature* creature, std::string name);

    const std::string& GetName() const { return m_name; }
    // Null once the creature is gone.
    Model::Creature* GetCreature() const;
    // Whether the creature's "Selected Action" names this action; false once the creature is gone.
    bool IsSelected() const;
    // Selects the action: the creature's "Selected Action" becomes its name (nothing once the
    // creature is gone). Plays no sound.
    void Use() override;

    std::size_t GetSize() const override { return sizeof(ActionQuickAccessItem); }
    std::size_t GetExternalSize() const override { return m_name.capacity(); }
    void Trace() override;

protected:
    ~ActionQuickAccessItem() override = default;

private:
    WeakReference* m_creature;
    std::string m_name;
};

class SpellQuickAccessItem : public ActionQuickAccessItem
{
public:
    using ActionQuickAccessItem::ActionQuickAccessItem;

    Image* GetImage() override;
    // 4 on a screen scaled 2 or more.
    float GetImageScale() override;
    Element* CreateToolTip(Element* owner) override;
    // "5 +2", "5 -1", "+2" from the base and current level; empty for neither.
    static std::u16string LevelText(std::int32_t base, std::int32_t current);

    std::string_view GetTypeName() const override { return "SpellQuickAccessItem"; }
    std::size_t GetSize() const override { return sizeof(SpellQuickAccessItem); }

protected:
    ~SpellQuickAccessItem() override = default;
};

class SkillQuickAccessItem : public ActionQuickAccessItem
{
public:
    using ActionQuickAccessItem::ActionQuickAccessItem;

    Image* GetImage() override;
    float GetImageScale() override;
    Element* CreateToolTip(Element* owner) override;
    // "12.50", or "12.50 (rank)" with a rank title.
    static std::u16string DetailText(float value, const std::u16string& rank);

    std::string_view GetTypeName() const override { return "SkillQuickAccessItem"; }
    std::size_t GetSize() const override { return sizeof(SkillQuickAccessItem); }

protected:
    ~SkillQuickAccessItem() override = default;
};

} // namespace Corvanth
