/*
 * Binds an icon to a spell or skill of a creature by looking everything up by name at the moment
 * it is asked for. Pictures, tool tips, selection and use all go through GetCreature first and do
 * nothing, or give null or false, when it returns null. Selection lives in the creature's
 * "Selected Action" property, not in the item, so items with the same creature and name agree.
 */
#include "game/view/controls/ActionQuickAccessItem.h"

#include "core/GC.h"
#include "core/Text.h"
#include "core/WeakReference.h"
#include "game/model/creatures/Creature.h"
#include "game/view/controls/TitledToolTip.h"
#include "gui/GuiManager.h"
#include "gui/controls/ToolTip.h"

#include <cstdio>
#include <exception>
#include <set>

namespace Corvanth
{

namespace
{

// Gives only two values: a screen scale of 1.5 yields 1, and 2 or 3 yields 4. GetImage treats a
// result above 1 as the request for large art.
float ScaleFor(GuiManager* manager)
{
    return manager->GetDpiScale().GetScale() >= 2.0f ? 4.0f : 1.0f;
}

// A missing icon is said once per file and drawn without.
Image* LoadIcon(GuiManager* manager, const std::string& path)
{
    // Shared by all items for the life of the process, because pictures may be asked for
    // repeatedly and would otherwise repeat the message.
    static std::set<std::string> reported;
    if (path.empty())
        return nullptr;
    try
    {
        return manager->GetImage(path);
    }
    catch (const std::exception& error)
    {
        if (reported.insert(path).second)
            std::fprintf(stderr, "Action icon %s not found: %s\n", path.c_str(), error.what());
        return nullptr;
    }
}

std::u16string ReplaceAll(std::u16string text, std::u16string_view name, const std::u16string& value)
{
    // The search resumes behind the inserted value, so a value that itself contains the name is
    // not replaced again and the loop ends.
    for (std::size_t at = text.find(name); at != std::u16string::npos; at = text.find(name, at + value.size()))
        text.replace(at, name.size(), value);
    return text;
}

} // namespace

ActionQuickAccessItem::ActionQuickAccessItem(GuiManager* manager, Model::Creature* creature, std::string name)
    : QuickAccessItem(manager), m_creature(GC::GetWeakReference(creature)), m_name(std::move(name))
{
}

Model::Creature* ActionQuickAccessItem::GetCreature() const
{
    // The cast passes a null target through, so a collected creature and a target of another type
    // both come out as null.
    return m_creature ? dynamic_cast<Model::Creature*>(m_creature->Get()) : nullptr;
}

bool ActionQuickAccessItem::IsSelected() const
{
    Model::Creature* creature = GetCreature();
    return creature != nullptr && ToUtf8(creature->GetStringProperty("Selected Action")) == m_name;
}

void ActionQuickAccessItem::Use()
{
    // The property takes UTF-16 text while the name is held as UTF-8; IsSelected converts the
    // other way before it compares.
    if (Model::Creature* creature = GetCreature())
        creature->SetStringProperty("Selected Action", FromUtf8(m_name));
}

void ActionQuickAccessItem::Trace()
{
    QuickAccessItem::Trace();
    GC::AddRoot(m_creature);
}

float SpellQuickAccessItem::GetImageScale()
{
    return ScaleFor(GetManager());
}

Image* SpellQuickAccessItem::GetImage()
{
    Model::Creature* creature = GetCreature();
    return creature ? LoadIcon(GetManager(), creature->GetSpellArt(GetName(), GetImageScale() > 1.0f)) : nullptr;
}

// Base 5 and current 7 give "5 +2"; base 0 and current 2 skip the first number and give "+2". A
// negative difference brings its own minus sign, so only the plus is added by hand.
std::u16string SpellQuickAccessItem::LevelText(std::int32_t base, std::int32_t current)
{
    std::u16string text;
    if (base > 0)
        text = FromUtf8(std::to_string(base));
    if (current != base)
    {
        if (!text.empty())
            text += u' ';
        if (current - base > 0)
            text += u'+';
        text += FromUtf8(std::to_string(static_cast<std::int64_t>(current) - base));
    }
    return text;
}

Element* SpellQuickAccessItem::CreateToolTip(Element* owner)
{
    Model::Creature* creature = GetCreature();
    if (!creature)
        return nullptr;
    const auto [base, current] = creature->GetSpellEntry(GetName());
    const std::u16string level = LevelText(base, current);
    // Without a level the localized line is left out whole, rather than shown with an empty place
    // for the number.
    const std::u16string detail =
        level.empty() ? std::u16string() : ReplaceAll(GetManager()->Localize("@lang:Spells.Level"), u"{Level}", level);
    return BuildTitledToolTip(detail, creature->GetSpellDescription(GetName()), owner,
                              creature->GetSpellName(GetName()));
}

float SkillQuickAccessItem::GetImageScale()
{
    return ScaleFor(GetManager());
}

Image* SkillQuickAccessItem::GetImage()
{
    Model::Creature* creature = GetCreature();
    return creature ? LoadIcon(GetManager(), creature->GetSkillArt(GetName(), GetImageScale() > 1.0f)) : nullptr;
}

std::u16string SkillQuickAccessItem::DetailText(float value, const std::u16string& rank)
{
    const std::u16string number = FormatFixed2(value);
    return rank.empty() ? number : number + u" (" + rank + u")";
}

Element* SkillQuickAccessItem::CreateToolTip(Element* owner)
{
    Model::Creature* creature = GetCreature();
    if (!creature)
        return nullptr;
    const float value = creature->GetSkill(GetName());
    // The cast drops the fraction, so a skill of 12.9 takes the title of 12 while the tool tip
    // still shows the full value with two decimals.
    const std::u16string rank =
        Model::Creature::SkillLevelTitle(static_cast<std::int32_t>(value), GetManager()->GetLocalizer());
    return BuildTitledToolTip(DetailText(value, rank), creature->GetSkillDescription(GetName()), owner,
                              creature->GetSkillName(GetName()));
}

} // namespace Corvanth
