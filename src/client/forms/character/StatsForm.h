#pragma once
// The stats window: the character sheet of the creature the game view follows (caption with name
// and level, experience bar, one line per property the layout names, vitals, damage, attack
// speed, armour and a short biography), recomputed on every frame the window is open. While the
// character has stat points left, an add-stat button beside each raisable stat asks the server
// to raise it. One at a time through its monitor, "Stats". Main thread.

#include "client/WindowMonitor.h"
#include "client/forms/WindowAnchor.h"
#include "gui/ElementXmlContext.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class Button;
class Form;
class GuiManager;
class Label;
class RenderOperation;
class SExpBar;
class SForm;

namespace Model
{
class Creature;
}

class StatsForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Stats/Layout.xml";
    static constexpr std::string_view kPropertyPrefix = "Property: ";
    static constexpr std::string_view kAddStatPrefix = "Add Stat: ";

    // Hands back the layout's "Form"; the first refresh comes with the form's first update.
    StatsForm(const ElementKeyMap& keys, Form*& form);

    // The sheet of the game view's creature. Mended: without a game session or game view the
    // sheet shows what it shows without a creature, instead of failing every frame.
    void Refresh();
    // The sheet of the creature (null for none) on the calendar day.
    void Show(Model::Creature* creature, std::int32_t today);

    SForm* GetForm() const { return m_form; }
    // The line of the property, or null when the layout has none.
    Label* GetPropertyLine(std::string_view property) const;

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(StatsForm); }

protected:
    ~StatsForm() override = default;

private:
    struct PropertyLine
    {
        std::string property;
        std::string baseProperty;
        bool percent = false;
        Label* label = nullptr;
        // The tool tip last given, so that an unchanged one is not made again every frame.
        std::u16string toolTip;
    };
    struct AddStatButton
    {
        Button* button = nullptr;
        std::string stat;
        // Index into the property lines, or npos when the stat has no line.
        std::size_t line = 0;
    };

    // The texts made last, with what they were made from, so that a frame in which nothing
    // changed formats nothing again.
    struct CaptionMemo
    {
        bool valid = false;
        std::u16string name;
        std::int32_t level = 0;
    };
    struct ExperienceMemo
    {
        bool valid = false;
        std::int32_t current = 0;
        std::int32_t needed = 0;
    };
    struct RatingsMemo
    {
        bool valid = false;
        std::int64_t attackSpeed = 0;
        std::int64_t armor = 0;
    };
    struct BiographyMemo
    {
        bool valid = false;
        std::string sex;
        std::u16string name;
        std::int32_t birth = 0;
        std::int32_t today = 0;
    };

    void OnUpdate();
    void OnAddStat(Button* sender);
    // The followed creature's properties, data or attack rate changed: the property-driven
    // parts are made again on the next refresh; a new language makes every text again.
    void OnCreatureChanged();
    void OnLanguageChanged();
    void Follow(Model::Creature* creature);
    void ShowCaption(Model::Creature* creature, const std::u16string& name);
    void ShowExperience(Model::Creature* creature);
    void ShowProperties(Model::Creature* creature);
    void ShowPropertyLine(PropertyLine& line, Model::Creature* creature);
    void SetToolTip(PropertyLine& line, std::u16string text);
    void ShowAddStatRows(std::int32_t points);
    void ShowBiography(Model::Creature& creature, std::u16string name, std::int32_t today);

    SForm* m_form;
    RenderOperation* m_aboveBase;
    RenderOperation* m_atBase;
    RenderOperation* m_belowBase;
    Label* m_health;
    Label* m_mana;
    Label* m_energy;
    Label* m_damage;
    Label* m_attackSpeed;
    Label* m_armor;
    Label* m_bio;
    SExpBar* m_expBar;
    Label* m_expText;
    Label* m_pointsLeftLabel;
    Label* m_pointsLeft;
    // In plain byte order of the property names.
    std::vector<PropertyLine> m_lines;
    std::vector<AddStatButton> m_buttons;
    // The creature whose change events are followed, and whether it changed since its lines were
    // last shown.
    Model::Creature* m_followed = nullptr;
    bool m_linesValid = false;
    CaptionMemo m_caption;
    ExperienceMemo m_experience;
    BiographyMemo m_biography;
    RatingsMemo m_ratings;
};

class StatsMonitor final : public WindowMonitor
{
public:
    static constexpr const char* kWindowName = "Stats";

    explicit StatsMonitor(Element* parent) : WindowMonitor(parent) {}

    StatsForm* GetController() const { return m_controller; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(StatsMonitor); }

protected:
    ~StatsMonitor() override = default;

    Form* CreateWindow() override;
    void OnClosed() override;

private:
    StatsForm* m_controller = nullptr;
};

StatsMonitor* GetStatsMonitor(GuiManager* manager);

} // namespace Corvanth
