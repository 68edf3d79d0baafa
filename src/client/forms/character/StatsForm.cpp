/*
 * Shows one creature's figures on the character sheet and redraws them only when something they
 * depend on has changed. The form's update event runs Refresh, which finds the creature and the
 * calendar day and passes them to Show. The creature's own events do no drawing; they clear
 * m_linesValid, and the next Show picks that up. Caption, experience, ratings and biography each
 * remember the inputs they were last drawn from, with a valid flag that a language change clears.
 * The stat lines and add-stat buttons are not listed in code but gathered from the layout by name
 * prefix.
 */
#include "StatsForm.h"

#include "client/forms/SelectedCreature.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/view/controls/OwnPlayerText.h"
#include "client/forms/FetchControl.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "data/storage/Localizer.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Label.h"
#include "gui/controls/SExpBar.h"
#include "gui/controls/SForm.h"
#include "gui/controls/ToolTip.h"
#include "net/session/GameSession.h"
#include "world/map/Calendar.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvanth
{

// An explicit specialization has to be declared before the first use of the template for this
// type, so it stands ahead of the constructor.
template <>
inline constexpr const char* kControlTypeName<SExpBar> = "SExpBar";

namespace
{

// Marks an add-stat button whose stat has no line in the layout; no real index into m_lines
// reaches this value.
constexpr std::size_t kNoLine = std::numeric_limits<std::size_t>::max();
// The trailing space is part of the match, so a property named "Resistance" would not count.
constexpr std::string_view kResistPrefix = "Resist ";
// The room between a stat's line and its add-stat button.
constexpr std::int32_t kButtonGap = 3;

struct Vital
{
    const char* current;
    const char* maximum;
};
// The order must be that of the label array in ShowProperties, which pairs the two by index.
constexpr Vital kVitals[] = {{"Current Health", "Max Health"}, {"Current Mana", "Max Mana"},
                             {"Current Energy", "Max Energy"}};

// Half away from zero, as the sheet shows rates and ratings.
std::int64_t RoundHalfAway(double value)
{
    // 2.5 becomes floor(3.0) = 3 and -2.5 becomes ceil(-3.0) = -3. Zero takes the second branch
    // and stays 0, as ceil(-0.5) is zero.
    return static_cast<std::int64_t>(value > 0.0 ? std::floor(value + 0.5) : std::ceil(value - 0.5));
}

std::u16string VitalText(const Model::Creature& creature, const Vital& vital)
{
    std::u16string text = IntToWString(creature.GetIntProperty(vital.current));
    text += u" / ";
    text += IntToWString(creature.GetIntProperty(vital.maximum));
    return text;
}

} // namespace

StatsForm::StatsForm(const ElementKeyMap& keys, Form*& form)
    : WindowController(keys), m_form(FetchControl<SForm>(keys, kLayoutPath, "Form")),
      m_health(FetchControl<Label>(keys, kLayoutPath, "Health Points")),
      m_mana(FetchControl<Label>(keys, kLayoutPath, "Mana Points")),
      m_energy(FetchControl<Label>(keys, kLayoutPath, "Energy Points")),
      m_damage(FetchControl<Label>(keys, kLayoutPath, "Attack Damage")),
      m_attackSpeed(FetchControl<Label>(keys, kLayoutPath, "Attack Speed")),
      m_armor(FetchControl<Label>(keys, kLayoutPath, "Armor Rating")),
      m_bio(FetchControl<Label>(keys, kLayoutPath, "Bio")),
      m_expBar(FetchControl<SExpBar>(keys, kLayoutPath, "ExpBar")),
      m_expText(FetchControl<Label>(keys, kLayoutPath, "ExpBar Text")),
      m_pointsLeftLabel(FetchControl<Label>(keys, kLayoutPath, "Points Left Label")),
      m_pointsLeft(FetchControl<Label>(keys, kLayoutPath, "Property: Stat Points Left"))
{
    form = m_form;
    GuiManager* manager = m_form->GetManager();
    // The three blitters are fetched once and kept, so colouring a line only picks a pointer.
    m_aboveBase = manager->GetTintBlitter(manager->GetColor("PaleBlue"));
    // What an untinted label is drawn with.
    m_atBase = manager->GetStandardOperation();
    m_belowBase = manager->GetTintBlitter(manager->GetColor("Red"));

    // The name map is ordered by name, so the lines come in the plain byte order of their
    // properties.
    for (const auto& [name, element] : keys)
    {
        const std::string_view key = name;
        if (key.starts_with(kPropertyPrefix))
        {
            // The text after the prefix is the property's name as the creature knows it, so the
            // layout alone decides which lines exist. The base value is looked up under the same
            // name with " (Base)" added.
            PropertyLine line;
            line.property = std::string(key.substr(kPropertyPrefix.size()));
            line.baseProperty = line.property + " (Base)";
            line.percent = line.property.starts_with(kResistPrefix);
            line.label = FetchControl<Label>(keys, kLayoutPath, name);
            m_lines.push_back(std::move(line));
        }
        else if (key.starts_with(kAddStatPrefix))
        {
            AddStatButton entry;
            entry.button = FetchControl<Button>(keys, kLayoutPath, name);
            entry.stat = std::string(key.substr(kAddStatPrefix.size()));
            entry.button->ButtonClick().Subscribe<&StatsForm::OnAddStat>(this);
            m_buttons.push_back(std::move(entry));
        }
    }
    // Matched in a second pass, because a button's name can sort ahead of its line's and the line
    // would not be there yet. The stored index holds only while m_lines keeps its order, so
    // nothing may be inserted or sorted after this.
    for (AddStatButton& entry : m_buttons)
    {
        const auto line = std::find_if(m_lines.begin(), m_lines.end(),
                                       [&](const PropertyLine& candidate) { return candidate.property == entry.stat; });
        entry.line = line != m_lines.end() ? static_cast<std::size_t>(line - m_lines.begin()) : kNoLine;
    }
    AnchorToForm(m_form, this);
    m_form->Updated().Subscribe<&StatsForm::OnUpdate>(this);
    manager->GetLocalizer()->Changed.Subscribe<&StatsForm::OnLanguageChanged>(this);
}

void StatsForm::OnUpdate()
{
    Refresh();
}

void StatsForm::Refresh()
{
    GameSession* session = GetClientGameSession(m_form->GetManager());
    // Without a session the day is 0, and the creature search is still called, with null.
    Show(FindSelectedCreature(session), session != nullptr ? session->GetCalendarDay() : 0);
}

void StatsForm::Show(Model::Creature* creature, std::int32_t today)
{
    // Has to run before the test below: switching creatures clears m_linesValid, and that is what
    // makes the new creature's figures appear.
    Follow(creature);
    std::u16string name = creature != nullptr ? creature->GetDisplayName() : u"(nobody)";
    // The property-driven parts stay as they are while the creature raised no change; the name
    // and the day come from elsewhere and are compared.
    const bool changed = creature == nullptr || !m_linesValid || !m_caption.valid || m_caption.name != name ||
                         !m_biography.valid || m_biography.today != today;
    // A null creature counts as changed on every frame; the caption and experience then stop at
    // their own comparisons, while the property lines are written again.
    if (changed)
    {
        ShowCaption(creature, name);
        ShowExperience(creature);
        ShowProperties(creature);
    }

    if (creature == nullptr)
    {
        m_damage->SetText({});
        m_attackSpeed->SetText({});
        m_armor->SetText({});
        // The labels were just emptied, so the remembered figures no longer match them. Without
        // this, a next creature with equal ratings would be taken as already shown and its labels
        // would stay blank.
        m_ratings.valid = false;
        return;
    }
    if (!changed)
        return;
    // The name is moved from here, so nothing below may use it.
    ShowBiography(*creature, std::move(name), today);
    // Equipment changes come as data changes, so the armour follows them too.
    const std::int64_t attackSpeed = RoundHalfAway(static_cast<double>(creature->GetAttackRate()) * 60.0);
    // The comparison is made on the rounded figures: an attack rate going from 1.25 to 1.251 gives
    // 75 and 75.06, both shown as 75, and the labels are left alone.
    const std::int64_t armor = RoundHalfAway(creature->GetDefense());
    if (m_ratings.valid && m_ratings.attackSpeed == attackSpeed && m_ratings.armor == armor)
        return;
    m_attackSpeed->SetText(Int64ToWString(attackSpeed));
    m_armor->SetText(Int64ToWString(armor));
    m_ratings = {true, attackSpeed, armor};
}

// Moves the three change handlers from the old creature to the new one. Each subscription here
// needs its counterpart in the unsubscribe block, or a creature no longer shown would go on
// invalidating the sheet.
void StatsForm::Follow(Model::Creature* creature)
{
    // Returning early keeps the handlers from being subscribed again on every frame. Comparing
    // addresses is enough, since Trace roots the followed creature and its address cannot be
    // reused meanwhile.
    if (creature == m_followed)
        return;
    if (m_followed != nullptr)
    {
        m_followed->PropertyChanged().Unsubscribe<&StatsForm::OnCreatureChanged>(this);
        m_followed->AttackRateChanged().Unsubscribe<&StatsForm::OnCreatureChanged>(this);
        m_followed->DataChanged().Unsubscribe<&StatsForm::OnCreatureChanged>(this);
    }
    m_followed = creature;
    m_linesValid = false;
    if (creature != nullptr)
    {
        creature->PropertyChanged().Subscribe<&StatsForm::OnCreatureChanged>(this);
        creature->AttackRateChanged().Subscribe<&StatsForm::OnCreatureChanged>(this);
        creature->DataChanged().Subscribe<&StatsForm::OnCreatureChanged>(this);
    }
}

void StatsForm::OnCreatureChanged()
{
    // Only a flag is set, so several events between two updates cost a single redraw.
    m_linesValid = false;
}

void StatsForm::OnLanguageChanged()
{
    // An invalid caption is enough to make Show count as changed; the other flags make each part
    // get past its own comparison and write its text again.
    m_caption.valid = false;
    m_experience.valid = false;
    m_ratings.valid = false;
    m_biography.valid = false;
}

void StatsForm::ShowCaption(Model::Creature* creature, const std::u16string& name)
{
    static const std::string kLevel = "Level";
    const std::int32_t level = creature != nullptr ? creature->GetIntProperty(kLevel) : 1;
    if (m_caption.valid && m_caption.level == level && m_caption.name == name)
        return;
    std::u16string caption = m_form->GetManager()->Localize("@lang:Stat.WindowCaption");
    ReplacePlaceholder(caption, u"Name", name);
    ReplacePlaceholderInt(caption, u"Level", level);
    // The form lays itself out again on every caption it is given.
    if (Label* shown = m_form->GetCaptionLabel(); shown == nullptr || shown->GetText() != caption)
        m_form->SetText(caption);
    // Recorded even when the form already had this text, so the next call returns before
    // localizing anything.
    m_caption = {true, name, level};
}

void StatsForm::ShowExperience(Model::Creature* creature)
{
    static const std::string kExperience = "Experience";
    static const std::string kNeeded = "Experience to Next Level";
    const std::int32_t current = creature != nullptr ? creature->GetIntProperty(kExperience) : 0;
    // At least 1, so the division for the bar never has a zero divisor.
    const std::int32_t needed = std::max(1, creature != nullptr ? creature->GetIntProperty(kNeeded) : 1);
    if (m_experience.valid && m_experience.current == current && m_experience.needed == needed)
        return;
    std::u16string experience = m_form->GetManager()->Localize("@lang:Stat.ExpBar");
    ReplacePlaceholderGroupedInt(experience, u"Current", current);
    ReplacePlaceholderGroupedInt(experience, u"Needed", needed);
    m_expText->SetText(experience);
    // 250 of 1000 gives 0.25. Experience beyond the need, such as 1500 of 1000, is held at a full
    // bar, and a negative amount at an empty one.
    m_expBar->SetProgress(std::clamp(static_cast<float>(static_cast<double>(current) / needed), 0.0f, 1.0f));
    m_experience = {true, current, needed};
}

// Rewrites the parts that depend on properties alone. It keeps no comparison of its own and relies
// on Show to call it only when needed.
void StatsForm::ShowProperties(Model::Creature* creature)
{
    static const std::string kPointsLeft = "Stat Points Left";
    static const std::string kMinimumDamage = "Minimum Damage";
    static const std::string kMaximumDamage = "Maximum Damage";
    for (PropertyLine& line : m_lines)
        ShowPropertyLine(line, creature);

    const std::int32_t points = creature != nullptr ? creature->GetIntProperty(kPointsLeft) : 0;
    m_pointsLeftLabel->SetFlag(Element::Hidden, points < 1);
    m_pointsLeft->SetFlag(Element::Hidden, points < 1);
    ShowAddStatRows(points);

    Label* vitals[] = {m_health, m_mana, m_energy};
    for (std::size_t index = 0; index < std::size(vitals); ++index)
        vitals[index]->SetText(creature != nullptr ? VitalText(*creature, kVitals[index]) : std::u16string());
    // The damage label is not cleared here for a null creature; Show does that along with the
    // ratings.
    if (creature != nullptr)
    {
        std::u16string damage = IntToWString(creature->GetIntProperty(kMinimumDamage));
        damage += u"-";
        damage += IntToWString(creature->GetIntProperty(kMaximumDamage));
        m_damage->SetText(damage);
    }
    // Set last, once the lines match the creature. For null it stays false, so a creature that
    // appears later is drawn in full.
    m_linesValid = creature != nullptr;
}

// Writes the value, tints it by its relation to the base, and explains the difference in a
// tooltip.
void StatsForm::ShowPropertyLine(PropertyLine& line, Model::Creature* creature)
{
    if (creature == nullptr)
    {
        line.label->SetText({});
        SetToolTip(line, {});
        return;
    }
    const std::int32_t value = creature->GetIntProperty(line.property);
    // An absent base is the value itself.
    const std::int32_t base = creature->GetIntProperty(line.baseProperty, value);
    const char16_t* suffix = line.percent ? u"%" : u"";
    std::u16string text = IntToWString(value);
    text += suffix;
    line.label->SetText(text);
    line.label->SetBlitter(value > base ? m_aboveBase : value < base ? m_belowBase : m_atBase);
    // A base of 0 gets no tooltip, although a value of 5 over it is still tinted as above base.
    if (value == base || base == 0)
    {
        SetToolTip(line, {});
        return;
    }
    // Widened before subtracting, because two 32-bit values can lie further apart than 32 bits
    // hold: 2000000000 less -2000000000 is 4000000000.
    const std::int64_t change = static_cast<std::int64_t>(value) - base;
    std::u16string toolTip = IntToWString(base);
    toolTip += suffix;
    // A negative number brings its own minus sign, so only a rise needs a plus. For a percent line
    // with base 20, a value of 25 gives "20% +5%" and 15 gives "20% -5%".
    toolTip += change > 0 ? u" +" : u" ";
    toolTip += Int64ToWString(change);
    toolTip += suffix;
    SetToolTip(line, std::move(toolTip));
}

void StatsForm::SetToolTip(PropertyLine& line, std::u16string text)
{
    // Equal text is not enough to skip: the label must also have a tooltip source exactly when the
    // text is not empty. If the source was removed elsewhere, the tooltip is attached again.
    if (text == line.toolTip && (text.empty() == (line.label->GetToolTipSource() == nullptr)))
        return;
    ToolTip::Attach(line.label, text);
    line.toolTip = std::move(text);
}

// Shows or hides the buttons and fits each stat's label to the room that leaves. With the label at
// 10 and a button at 100 that is 20 wide, the label gets 100 - 10 - 3 = 87 while points remain,
// and 120 - 3 - 10 = 107 when the button is hidden.
void StatsForm::ShowAddStatRows(std::int32_t points)
{
    for (const AddStatButton& entry : m_buttons)
    {
        // A button without a line has no label to fit and is passed over entirely, its visibility
        // included.
        if (entry.line == kNoLine)
            continue;
        Label* label = m_lines[entry.line].label;
        entry.button->SetFlag(Element::Hidden, points < 1);
        const auto labelLeft = static_cast<std::int32_t>(label->GetX());
        const auto buttonLeft = static_cast<std::int32_t>(entry.button->GetX());
        const std::int32_t width =
            points > 0 ? buttonLeft - labelLeft - kButtonGap
                       : static_cast<std::int32_t>(entry.button->GetX() + entry.button->GetClientWidth()) -
                             kButtonGap - labelLeft;
        // Kept at 1 or more, as a button placed left of its label would give a negative width.
        const std::int32_t target = std::max(1, width);
        const auto present = std::max(0, static_cast<std::int32_t>(label->GetClientWidth()));
        if (present != target)
            label->SetClientSize(target, static_cast<std::int32_t>(label->GetClientHeight()));
    }
}

// Builds the birthday and age sentences. The creature's sex is the last part of both text keys, so
// each value it can take needs its own pair of texts in the language data.
void StatsForm::ShowBiography(Model::Creature& creature, std::u16string name, std::int32_t today)
{
    static const std::string kBirthDay = "Birth Day";
    std::string sex(creature.GetStorageObject()->GetString("Sex"));
    const std::int32_t birthDay = creature.GetIntProperty(kBirthDay);
    if (m_biography.valid && m_biography.birth == birthDay && m_biography.today == today && m_biography.sex == sex &&
        m_biography.name == name)
        return;
    GuiManager* manager = m_form->GetManager();
    const auto birth = static_cast<std::uint32_t>(birthDay);
    std::u16string birthday = manager->Localize("@lang:Bio.BirthDay." + sex);
    ReplacePlaceholder(birthday, u"Name", name);
    ReplacePlaceholderUtf8(birthday, u"Day", Calendar::FormatDate(GameDate(birth)));
    std::u16string age = manager->Localize("@lang:Bio.Age." + sex);
    ReplacePlaceholder(age, u"Name", name);
    ReplacePlaceholderUInt(age, u"Age",
                           GameDate::YearsBetween(GameDate(birth), GameDate(static_cast<std::uint32_t>(today))));
    m_bio->SetText(birthday + u" " + age);
    // The strings are moved only now, after their last use in the texts above.
    m_biography = {true, std::move(sex), std::move(name), birthDay, today};
}

void StatsForm::OnAddStat(Button* sender)
{
    const auto found = std::find_if(m_buttons.begin(), m_buttons.end(),
                                    [&](const AddStatButton& entry) { return entry.button == sender; });
    if (found == m_buttons.end())
        return;
    // Only the session is told. The sheet changes once the creature reports its new value through
    // the events set up in Follow.
    GetCurrentGameSession(m_form->GetManager())->RaiseStat(found->stat);
}

// Looks a line up by its property name, without the layout prefix; null when the layout has no
// such line.
Label* StatsForm::GetPropertyLine(std::string_view property) const
{
    for (const PropertyLine& line : m_lines)
        if (line.property == property)
            return line.label;
    return nullptr;
}

void StatsForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    GC::AddRoot(m_aboveBase);
    GC::AddRoot(m_atBase);
    GC::AddRoot(m_belowBase);
    for (Label* label : {m_health, m_mana, m_energy, m_damage, m_attackSpeed, m_armor, m_bio, m_expText,
                         m_pointsLeftLabel, m_pointsLeft})
        GC::AddRoot(label);
    GC::AddRoot(m_expBar);
    // A strong root, so the creature lives at least as long as it is followed, which the address
    // comparison in Follow depends on.
    GC::AddRoot(m_followed);
    for (const PropertyLine& line : m_lines)
        GC::AddRoot(line.label);
    for (const AddStatButton& entry : m_buttons)
        GC::AddRoot(entry.button);
}

Form* StatsMonitor::CreateWindow()
{
    Form* form = nullptr;
    m_controller = BuildWindow<StatsForm>(StatsForm::kLayoutPath, form);
    return form;
}

void StatsMonitor::OnClosed()
{
    // Drops the monitor's root, so from here on it no longer keeps the closed window's controller
    // alive.
    m_controller = nullptr;
}

void StatsMonitor::Trace()
{
    WindowMonitor::Trace();
    GC::AddRoot(m_controller);
}

StatsMonitor* GetStatsMonitor(GuiManager* manager)
{
    return WindowMonitor::Get<StatsMonitor>(manager, StatsMonitor::kWindowName);
}

} // namespace Corvanth
