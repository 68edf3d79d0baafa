// The action items' selected state, shared by every item of one action through the creature's
// "Selected Action", and the titled tool tip's lines: a bold title over a detail line and a
// description, each 240 wide.

#include "core/GC.h"
#include "core/Text.h"
#include "data/storage/ObjectStorage.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/creatures/Creature.h"
#include "game/view/controls/ActionQuickAccessItem.h"
#include "game/view/controls/ItemControlsTestSupport.h"
#include "game/view/controls/TitledToolTip.h"
#include "gui/controls/Container.h"
#include "gui/controls/Label.h"
#include "gui/controls/SBorder.h"
#include "gui/controls/ToolTip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

// Checks action items and titled tool tips through their public state, without painting a frame.
// Items are built straight on the manager with a creature and an action path; Use writes the path
// to the creature's property, and IsSelected is then asked of the other items that share that
// creature. For the tool tips, Lines walks the built frame and collects its labels, so the checks
// do not depend on how the labels are nested.
class ActionQuickAccessItemDisplayTest : public Testing::ItemControlsTest
{
protected:
    Model::Creature* NewCreature()
    {
        // Each call makes a separate creature from the shared template, so one creature's selected
        // action does not show on another.
        StorageObject* creatureTemplate = manager->GetObjectStorage()->Get(Model::CreatureTemplatePath());
        Model::Creature* creature = Model::Creature::CreateCreature(creatureTemplate);
        creature->Initialize(sprites);
        return creature;
    }
    // The labels of the owner's tool tip, in their order.
    static std::vector<Label*> Lines(ToolTip* toolTip)
    {
        std::vector<Label*> lines;
        // A depth-first walk with its own stack instead of recursion.
        std::vector<Element*> open{toolTip->GetFrame()};
        while (!open.empty())
        {
            Element* element = open.back();
            open.pop_back();
            if (auto* label = dynamic_cast<Label*>(element))
                lines.push_back(label);
            // Children are pushed last to first, so the first child is popped first and the labels
            // come out in reading order.
            for (std::size_t index = element->GetChildCount(); index-- > 0;)
                open.push_back(element->GetChild(index));
        }
        return lines;
    }
};

TEST_F(ActionQuickAccessItemDisplayTest, TwoItemsOfOneActionAreSelectedTogether)
{
    Model::Creature* creature = NewCreature();
    const std::string heal = "Data/Spells/1.xml";
    auto* first = GC::New<SpellQuickAccessItem>(manager, creature, heal);
    // Same creature and same path as the first item, but a separate object: the selection has to
    // come from the creature, not from the item that was used.
    auto* second = GC::New<SpellQuickAccessItem>(manager, creature, heal);
    auto* other = GC::New<SkillQuickAccessItem>(manager, creature, "Data/Skills/1.xml");
    EXPECT_FALSE(first->IsSelected());

    first->Use();
    EXPECT_EQ(creature->GetStringProperty("Selected Action"), u"Data/Spells/1.xml");
    EXPECT_TRUE(first->IsSelected());
    EXPECT_TRUE(second->IsSelected());
    EXPECT_FALSE(other->IsSelected());

    // One property holds one path, so using another action replaces the first and deselects both
    // of its items at once.
    other->Use();
    EXPECT_FALSE(first->IsSelected());
    EXPECT_FALSE(second->IsSelected());
    EXPECT_TRUE(other->IsSelected());

    // An item of another creature's action is not selected by this one's.
    auto* stranger = GC::New<SkillQuickAccessItem>(manager, NewCreature(), "Data/Skills/1.xml");
    // It has the path that is selected right now, yet on a fresh creature, so comparing paths
    // alone would fail here.
    EXPECT_FALSE(stranger->IsSelected());
    // The creature gone: never selected, and selecting does nothing.
    auto* orphan = GC::New<SpellQuickAccessItem>(manager, nullptr, heal);
    EXPECT_FALSE(orphan->IsSelected());
    orphan->Use();
    // The orphan's Use must not disturb the selection that the living creature holds.
    EXPECT_TRUE(other->IsSelected());
}

TEST_F(ActionQuickAccessItemDisplayTest, TitledToolTipsHaveABoldTitleAndLinesOfTheSameWidth)
{
    struct Case
    {
        std::u16string detail;
        std::u16string description;
        std::vector<std::u16string> texts;
        std::vector<float> topMargins;
    };
    // An empty detail or description gives no line, not a blank one. The margins belong to the
    // kind of line: the description keeps 20 above it whether or not a detail comes before it.
    const Case cases[] = {
        {u"Level 5", u"Burns.", {u"Fireball", u"Level 5", u"Burns."}, {0.0f, 2.0f, 20.0f}},
        {u"", u"Burns.", {u"Fireball", u"Burns."}, {0.0f, 20.0f}},
        {u"Level 5", u"", {u"Fireball", u"Level 5"}, {0.0f, 2.0f}},
        {u"", u"", {u"Fireball"}, {0.0f}},
    };
    // Fonts are compared by pointer below, which relies on the manager giving the same object for
    // the same size and style.
    FontSize* bold = manager->GetFont(16, "Bold");
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(ToUtf8(entry.detail + u"|" + entry.description));
        // A new owner for each case, so a tool tip built for an earlier case cannot be picked up.
        auto* owner = GC::New<Container>(desktop);
        ToolTip* toolTip = BuildTitledToolTip(entry.detail, entry.description, owner, u"Fireball");
        ASSERT_NE(toolTip, nullptr);
        const std::vector<Label*> lines = Lines(toolTip);
        // Stops the test here on a mismatch, since the loop indexes the expected texts and margins
        // by the label's position.
        ASSERT_EQ(lines.size(), entry.texts.size());
        for (std::size_t index = 0; index < lines.size(); ++index)
        {
            EXPECT_EQ(lines[index]->GetText(), entry.texts[index]);
            EXPECT_EQ(lines[index]->GetWidth(), 240.0f);
            EXPECT_EQ(lines[index]->GetMargin(), (Thickness{entry.topMargins[index], 0.0f, 0.0f, 0.0f}));
            // The lines measure as wide as their width, whatever their text.
            lines[index]->Measure(SizeF{1000.0f, 1000.0f});
            EXPECT_EQ(lines[index]->GetDesiredSize().width, 240.0f);
        }
        EXPECT_EQ(lines[0]->GetFont(), bold);
        for (std::size_t index = 1; index < lines.size(); ++index)
            EXPECT_NE(lines[index]->GetFont(), bold);
    }
}

} // namespace
} // namespace Corvanth
