// The sprite viewer's private view, the spell and skill quick-access items with their pictures
// and tool tips, and the spellbook binding that keeps a collection equal to a creature's spells
// of one school.

#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/creatures/Creature.h"
#include "game/view/controls/ActionQuickAccessItem.h"
#include "game/view/controls/ItemControlsTestSupport.h"
#include "game/view/controls/ObjectQuickAccessItem.h"
#include "gui/controls/Container.h"
#include "game/view/controls/SpellListBinding.h"
#include "game/view/controls/SpriteViewer.h"
#include "game/view/frame/GameControlBase.h"
#include "game/view/frame/SpriteFollowController.h"
#include "gui/controls/Label.h"
#include "gui/controls/QuickAccessCollection.h"
#include "gui/controls/SBorder.h"
#include "gui/controls/ToolTip.h"
#include "platform/image/Image.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

// Tests controls that show a creature or its spells and skills, using small spell files that the
// fixture writes itself. A spell's path is the link between the parts: it names the storage file,
// keys the creature's spell entry and is the name by which a quick-access item is recognized. Tool
// tips are checked by creating one and then collecting the label texts of the manager's active
// tip. The binding tests change a creature's spells and compare the collection afterwards,
// including whether icons already there are the same objects as before. The last test needs no
// spell files and covers the scale of the pictures.
class SpellsAndViewerDisplayTest : public Testing::ItemControlsTest
{
protected:
    void SetUp() override
    {
        ItemControlsTest::SetUp();
        // The two sizes tell the pictures apart: a width of 16 means that the "Icon" entry was
        // used, and 64 the "Art" entry.
        WriteImage("Art/Spells/Small.png", 16, 16, Testing::Rgb(255, 0, 0));
        WriteImage("Art/Spells/Large.png", 64, 64, Testing::Rgb(0, 255, 0));
        // Names and numbers sort differently on purpose: by name the Fire spells run Ash, Blaze,
        // Cinder, Fireball, which is 15, 12, 14, 11. Frost is the one spell of another school.
        WriteSpell(11, "Fireball", "Fire");
        WriteSpell(12, "Blaze", "Fire");
        WriteSpell(13, "Frost", "Water");
        WriteSpell(14, "Cinder", "Fire");
        WriteSpell(15, "Ash", "Fire");
    }

    void WriteSpell(int number, const std::string& name, const std::string& school)
    {
        std::filesystem::create_directories(data / "Data/Spells");
        std::ofstream file(data / ("Data/Spells/" + std::to_string(number) + ".xml"));
        // Name and school go into the XML as they are, so they must not hold characters such as
        // quotes or ampersands.
        file << "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object><Strings>"
             << "<String Key=\"Art\" Value=\"Art/Spells/Large.png\" />"
             << "<String Key=\"Description\" Value=\"Burns.\" />"
             << "<String Key=\"Icon\" Value=\"Art/Spells/Small.png\" />"
             << "<String Key=\"Name\" Value=\"" << name << "\" />"
             << "<String Key=\"Skill\" Value=\"" << school << "\" />"
             << "</Strings></Object>\n";
    }
    // The same relative path that WriteSpell writes to, without the data folder in front.
    static std::string Spell(int number) { return "Data/Spells/" + std::to_string(number) + ".xml"; }

    Model::Creature* NewCreature()
    {
        StorageObject* creatureTemplate = manager->GetObjectStorage()->Get(Model::CreatureTemplatePath());
        Model::Creature* creature = Model::Creature::CreateCreature(creatureTemplate);
        creature->Initialize(sprites);
        return creature;
    }
    std::vector<std::string> Shown(QuickAccessCollection* collection) const
    {
        std::vector<std::string> names;
        for (std::size_t index = 0; index < collection->GetIconCount(); ++index)
            names.push_back(dynamic_cast<ActionQuickAccessItem*>(collection->GetIconItem(index))->GetName());
        return names;
    }
    // The texts of the active tool tip's labels.
    std::vector<std::u16string> ToolTipLines() const
    {
        std::vector<std::u16string> lines;
        ToolTip* active = ToolTip::GetActive(manager);
        if (!active)
            return lines;
        // Walks the tip's elements depth first with an explicit stack, starting from its frame.
        std::vector<Element*> open{active->GetFrame()};
        while (!open.empty())
        {
            Element* element = open.back();
            open.pop_back();
            if (auto* label = dynamic_cast<Label*>(element))
                lines.push_back(label->GetText());
            // Children are pushed last to first, so the first one is taken off the stack first and
            // the lines come out in child order. With three children the index runs 2, 1, 0; with
            // none the loop does not start.
            for (std::size_t index = element->GetChildCount(); index-- > 0;)
                open.push_back(element->GetChild(index));
        }
        return lines;
    }
};

TEST_F(SpellsAndViewerDisplayTest, AViewerSizesItsViewWithRoomAboveIt)
{
    auto* viewer = GC::New<SpriteViewer>(desktop);
    EXPECT_EQ(viewer->GetTypeName(), "SpriteViewer");
    EXPECT_FALSE(viewer->HasFlag(Element::AcceptsFocus));
    ASSERT_NE(viewer->GetView(), nullptr);
    EXPECT_TRUE(viewer->GetView()->HasFlag(Element::Transparent));
    viewer->SetClientSize(100, 80);
    const RectF view = viewer->GetView()->GetClientRectangle();
    EXPECT_EQ(view.left, 0.0f);
    EXPECT_EQ(view.right, 100.0f);
    // The view begins 70 above the viewer's own top edge, so a client size of 100 by 80 gives a
    // view 150 high.
    EXPECT_EQ(view.top, -70.0f);
    EXPECT_EQ(view.bottom, 80.0f);
    Model::Creature* creature = NewCreature();
    viewer->SetSprite(creature);
    EXPECT_EQ(viewer->GetSprite(), creature);

    // The viewer finds its sprites by this name in the manager. This stays at the end, since no
    // further viewer can be made on this desktop afterwards.
    manager->GetNamedObjects().erase("Sprites");
    EXPECT_THROW(GC::New<SpriteViewer>(desktop), NullPointerException);
}

TEST_F(SpellsAndViewerDisplayTest, SpellAndSkillToolTipsNameTheLevelAndValue)
{
    struct Case
    {
        std::int32_t base;
        std::int32_t current;
        std::u16string text;
    };
    // The text is the base level followed by the signed difference to the current one: 5 and 7
    // give "5 +2", 5 and 4 give "5 -1". A base of 0 is left out, a difference of 0 as well, and if
    // both are 0 the text is empty.
    for (const Case& c : {Case{5, 7, u"5 +2"}, Case{5, 4, u"5 -1"}, Case{0, 2, u"+2"}, Case{5, 5, u"5"},
                          Case{0, 0, u""}})
        EXPECT_EQ(SpellQuickAccessItem::LevelText(c.base, c.current), c.text) << c.base << " " << c.current;
    EXPECT_EQ(SkillQuickAccessItem::DetailText(12.5f, u""), u"12.50");
    EXPECT_EQ(SkillQuickAccessItem::DetailText(12.5f, u"Adept"), u"12.50 (Adept)");

    Model::Creature* creature = NewCreature();
    // Base level 5 and current level 7, which the tool tip below must show as "Level 5 +2".
    creature->SetSpellEntry(Spell(11), 5, 7);
    auto* owner = GC::New<Container>(desktop);
    auto* spell = GC::New<SpellQuickAccessItem>(manager, creature, Spell(11));
    EXPECT_EQ(spell->GetImageScale(), 1.0f);
    Image* icon = spell->GetImage();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetWidth(), 16);
    // Creating the tip also makes it the active one, which is where ToolTipLines looks.
    ASSERT_NE(spell->CreateToolTip(owner), nullptr);
    EXPECT_EQ(ToolTipLines(), (std::vector<std::u16string>{u"Fireball", u"Level 5 +2", u"Burns."}));
    // Without a level there is no detail line.
    auto* unknown = GC::New<SpellQuickAccessItem>(manager, creature, Spell(12));
    // The creature has no entry for this spell. The new tip also takes over as the active one, so
    // no line of Fireball's is left.
    unknown->CreateToolTip(owner);
    EXPECT_EQ(ToolTipLines(), (std::vector<std::u16string>{u"Blaze", u"Burns."}));

    auto* skill = GC::New<SkillQuickAccessItem>(manager, creature, Spell(13));
    // The value is set after the item was made, so the item has to read it from the creature when
    // the tip is created.
    creature->SetSkill(Spell(13), 12.5f);
    skill->CreateToolTip(owner);
    const std::vector<std::u16string> lines = ToolTipLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"Frost");
    // Only the number is compared, because DetailText may add a title in brackets after it.
    EXPECT_EQ(lines[1].substr(0, 5), u"12.50");
    EXPECT_EQ(AsObject(spell), nullptr);

    // A missing icon is said once and drawn without.
    std::ofstream(data / "Data/Spells/16.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object><Strings>"
           "<String Key=\"Icon\" Value=\"Art/Spells/Gone.png\" /></Strings></Object>\n";
    auto* lost = GC::New<SpellQuickAccessItem>(manager, creature, Spell(16));
    testing::internal::CaptureStderr();
    // Asked twice, so that the message count below shows whether the second request reports the
    // missing file again.
    EXPECT_EQ(lost->GetImage(), nullptr);
    EXPECT_EQ(lost->GetImage(), nullptr);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Action icon Art/Spells/Gone.png not found"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Action icon"), errors.rfind("Action icon")) << errors;
}

TEST_F(SpellsAndViewerDisplayTest, ABindingShowsOneSchoolSortedAndFollowsItsCreature)
{
    auto* collection = GC::New<QuickAccessCollection>(desktop);
    collection->CreateParts();
    auto* binding = GC::New<SpellListBinding>(collection, "Fire");
    Model::Creature* mage = NewCreature();
    // Learned in an order that is not sorted, with a Water spell in between, so both sorting and
    // filtering are needed to get Blaze and then Fireball.
    for (int number : {11, 13, 12})
        mage->SetSpellEntry(Spell(number), 1, 1);
    binding->SetCreature(mage, false);
    EXPECT_EQ(Shown(collection), (std::vector<std::string>{Spell(12), Spell(11)}));
    // Kept to compare pointers later: a binding that rebuilt its list would show the right names
    // but with new items.
    QuickAccessItem* blaze = collection->GetIconItem(0);
    QuickAccessItem* fireball = collection->GetIconItem(1);

    // Learning one inserts exactly one icon in its place.
    mage->SetSpellEntry(Spell(14), 1, 1);
    // Cinder belongs between Blaze and Fireball, so the insertion falls in the middle and not at
    // either end.
    EXPECT_EQ(Shown(collection), (std::vector<std::string>{Spell(12), Spell(14), Spell(11)}));
    EXPECT_EQ(collection->GetIconItem(0), blaze);
    EXPECT_EQ(collection->GetIconItem(2), fireball);

    // Another creature empties the collection and fills it with its own.
    Model::Creature* apprentice = NewCreature();
    apprentice->SetSpellEntry(Spell(15), 1, 1);
    apprentice->SetSpellEntry(Spell(13), 1, 1);
    binding->SetCreature(apprentice, false);
    // The apprentice also knows Frost, which is Water and therefore stays out.
    EXPECT_EQ(Shown(collection), (std::vector<std::string>{Spell(15)}));
    EXPECT_NE(collection->GetIconItem(0), blaze);
    // The old creature is no longer followed.
    mage->SetSpellEntry(Spell(15), 1, 1);
    // The mage has just learned Ash too. Were he still followed, his change could bring his own
    // spells into the list; it must stay at the apprentice's single icon.
    EXPECT_EQ(Shown(collection), (std::vector<std::string>{Spell(15)}));
    // With no creature the binding leaves the collection empty, but it remains usable and does not
    // throw; only a null collection does.
    binding->SetCreature(nullptr, false);
    EXPECT_EQ(collection->GetIconCount(), 0u);
    EXPECT_THROW(GC::New<SpellListBinding>(nullptr, ""), NullPointerException);
}

TEST(ActionItemScaleTest, LargePicturesOnScreensScaledTwoOrMore)
{
    Testing::TempDir folder;
    auto* large = GC::New<GuiManager>(RectI{0, 0, 200, 200}, 2.0f);
    auto* plain = GC::New<GuiManager>(RectI{0, 0, 200, 200}, 1.5f);
    // A GUI scale of 2 gives an image scale of 4, the same factor that lies between the 16 and 64
    // pixel pictures of the fixture above. The creature may be null, as the scale does not depend
    // on it.
    EXPECT_EQ(GC::New<SpellQuickAccessItem>(large, nullptr, "x")->GetImageScale(), 4.0f);
    EXPECT_EQ(GC::New<SkillQuickAccessItem>(large, nullptr, "x")->GetImageScale(), 4.0f);
    // A scale of 1.5 is below the limit, so the image scale stays at 1 and is not raised in part.
    EXPECT_EQ(GC::New<SpellQuickAccessItem>(plain, nullptr, "x")->GetImageScale(), 1.0f);
    // The creature is gone: no picture, no tool tip.
    EXPECT_EQ(GC::New<SpellQuickAccessItem>(plain, nullptr, "x")->GetImage(), nullptr);
}

} // namespace
} // namespace Corvanth
