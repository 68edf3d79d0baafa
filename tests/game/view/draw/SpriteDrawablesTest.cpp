// The creature and object drawables over real model creatures and map objects in a view: draw
// orders, title rows and their colours, the rows that do not exist, picking of the dead, minimum
// hit sizes, the bleeding rule under the "No Death Animations" control, the relation tags the
// view gives the session and the object titles switch.

#include "game/view/draw/AlignmentTagSource.h"
#include "game/view/draw/CreatureDrawable.h"
#include "game/view/draw/ObjectDrawable.h"
#include "game/view/support/ViewTestSupport.h"

#include "core/Exceptions.h"
#include "game/model/creatures/Creature.h"
#include "world/sprites/Object.h"

#include <cmath>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

// Drawables are built over real creatures and objects and then read back through their getters.
// Creatures come from one template file written by the constructor and share one top-down view.
// The random source and the two display switches are static state of the drawables, so the
// destructor puts them back for the tests that follow.
class SpriteDrawablesTest : public Testing::ViewTest
{
protected:
    SpriteDrawablesTest()
    {
        // The template must be in the folder before NewCreature asks the storage for it. It holds
        // nothing but the name, so a test sets whatever health, flags or reputation it depends on.
        m_folder.WriteFile("Data/Creatures/Templates/Beast.xml",
                           "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>\n"
                           "  <Strings>\n    <String Key=\"Name\" Value=\"Beast\" />\n  </Strings>\n</Object>\n");
        view = NewView<GameControl2DTopDown>();
    }
    ~SpriteDrawablesTest() override
    {
        // A test may have installed a lambda that refers to one of its own local variables.
        // Leaving it in place would let a later refresh write to a variable that is gone.
        CreatureDrawable::UniformSource() = m_uniform;
        CreatureDrawable::SetNoDeathAnimations(false);
        ObjectDrawable::SetTitlesShown(true);
    }

    Model::Creature* NewCreature(bool humanoid = false)
    {
        Model::Creature* creature =
            Model::Creature::CreateCreature(m_storage->Get("Data/Creatures/Templates/Beast.xml"));
        creature->GetStorageObject()->SetBoolean("Humanoid", humanoid);
        return creature;
    }

    CreatureDrawable* Draw(Model::Creature* creature) { return GC::New<CreatureDrawable>(creature, view); }

    GameControl2DTopDown* view = nullptr;

private:
    // The initializer runs before the constructor body and before the test, so this copy holds the
    // source that was in place beforehand.
    std::function<float()> m_uniform = CreatureDrawable::UniformSource();
};

TEST_F(SpriteDrawablesTest, ACreaturesOrderRowsAndPickingFollowItsState)
{
    Model::Creature* creature = NewCreature();
    CreatureDrawable* drawable = Draw(creature);
    EXPECT_EQ(drawable->GetDrawOrder(), 200);
    ASSERT_EQ(drawable->GetRowCount(), 1u);
    EXPECT_EQ(drawable->GetRowText(0), u"Beast");
    // A reputation of -625 brings green and blue down to one half. The red part is not checked
    // here.
    creature->SetIntProperty("Reputation", -625);
    const std::array<float, 4> color = drawable->GetRowColor(0);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    EXPECT_FLOAT_EQ(color[2], 0.5f);
    // With one row, index 1 is the first one past the end, and text and colour must refuse it
    // alike.
    ExpectThrowText<RuntimeException>([&] { drawable->GetRowText(1); }, "Invalid row.");
    ExpectThrowText<RuntimeException>([&] { drawable->GetRowColor(1); }, "Invalid row.");

    // Friendliness moves the creature from 200 down to 1, which is below the 50 of an object.
    creature->SetIntProperty("Locally Friendly", 1);
    EXPECT_EQ(drawable->GetDrawOrder(), 1);

    // Death outranks friendliness: the property is still 1, yet the order becomes 0. The row goes
    // as well, so index 0, valid a moment ago, now throws.
    creature->Die(true);
    EXPECT_EQ(drawable->GetDrawOrder(), 0);
    EXPECT_EQ(drawable->GetRowCount(), 0u);
    ExpectThrowText<RuntimeException>([&] { drawable->GetRowText(0); }, "Invalid row.");
    // Even a rectangle of 2000 by 2000 around the origin must miss the dead creature.
    EXPECT_FALSE(drawable->HitTest(RectI{-1000, 1000, -1000, 1000}));
}

TEST_F(SpriteDrawablesTest, HumanoidsAreHitByTheirPixelsOtherCreaturesAndObjectsWithinAMinimumBox)
{
    EXPECT_EQ(Draw(NewCreature(true))->GetMinimumHitSize(), (PointI{0, 0}));
    EXPECT_EQ(Draw(NewCreature(false))->GetMinimumHitSize(), (PointI{40, 40}));
    EXPECT_EQ(GC::New<ObjectDrawable>(GC::New<Object>(), view)->GetMinimumHitSize(), (PointI{24, 24}));
}

TEST_F(SpriteDrawablesTest, OnlyALivingCreatureThatBleedsDrawsForBloodAndNotUnderTheControl)
{
    std::int32_t draws = 0;
    // The source counts its calls, so the test sees whether a number was asked for at all. Its
    // value of 0.99 keeps blood from appearing.
    CreatureDrawable::UniformSource() = [&draws] {
        ++draws;
        return 0.99f;
    };
    Model::Creature* creature = NewCreature();
    // 20 of 100 is below a third, so the missing flag is what prevents the first draw.
    creature->SetIntProperty("Current Health", 20);
    creature->SetIntProperty("Max Health", 100);
    CreatureDrawable* drawable = Draw(creature);
    drawable->Refresh(0.1f);
    EXPECT_EQ(draws, 0) << "without \"Bleeds\"";
    creature->GetStorageObject()->SetBoolean("Bleeds", true);
    drawable->Refresh(0.1f);
    EXPECT_EQ(draws, 1) << "one draw, above the chance of 0.3555: no blood";
    // Nothing but the control has changed since the refresh that drew, so an unchanged count shows
    // that it stops the draw itself and not just the blood.
    CreatureDrawable::SetNoDeathAnimations(true);
    drawable->Refresh(0.1f);
    EXPECT_EQ(draws, 1);
    // The control goes off before the health rises, which leaves 40 of 100 as the reason for the
    // missing draw.
    CreatureDrawable::SetNoDeathAnimations(false);
    creature->SetIntProperty("Current Health", 40);
    drawable->Refresh(0.1f);
    EXPECT_EQ(draws, 1) << "above a third of its health";
    // Health returns to the value that drew before, so that death is the one difference.
    creature->SetIntProperty("Current Health", 20);
    creature->Die(true);
    drawable->Refresh(0.1f);
    EXPECT_EQ(draws, 1) << "the dead do not bleed";
}

TEST_F(SpriteDrawablesTest, AFlyingCreatureBobsOverTheGroundAndSinksAsItDies)
{
    Model::Creature* walker = NewCreature();
    CreatureDrawable* still = Draw(walker);
    still->Refresh(0.5f);
    EXPECT_FALSE(still->IsHovering());
    EXPECT_EQ(still->GetVerticalOffset(), 0.0f) << "on the ground of its level";
    EXPECT_EQ(still->GetBobAngle(), 0.0f);

    Model::Creature* bat = NewCreature();
    bat->GetStorageObject()->SetBoolean("Flying", true);
    CreatureDrawable* flying = Draw(bat);
    const float zOffset = static_cast<float>(view->GetZOffset());
    // The sine of 0 is 0, so just the constant share of 0.479 remains. A negative offset lifts the
    // sprite off the ground.
    EXPECT_EQ(flying->GetVerticalOffset(), -std::round(0.479f * zOffset)) << "at angle 0, snapped to pixels";
    flying->Refresh(0.5f);
    // Half a second adds 1.1 radians, a rate of 2.2 per second.
    EXPECT_FLOAT_EQ(flying->GetBobAngle(), 1.1f);
    EXPECT_EQ(flying->GetVerticalOffset(), -std::round((std::sin(1.1f) * 0.156f + 0.479f) * zOffset));
    EXPECT_EQ(flying->GetEffectOffset().y, flying->GetVerticalOffset()) << "its effects bob with it";
    // Six more steps make 3.5 seconds or 7.7 radians. That is past a full turn of about 6.283, so
    // the angle has to come back to about 1.417.
    for (int step = 0; step < 6; ++step)
        flying->Refresh(0.5f);
    EXPECT_GE(flying->GetBobAngle(), 0.0f);
    EXPECT_LT(flying->GetBobAngle(), 6.2831853f) << "wrapped";

    bat->Die(true);
    // A quarter of a second gives 0.4, so the fade grows by 1.6 per second. The whole second after
    // it would reach 2.0 and is capped at 1.
    flying->Refresh(0.25f);
    EXPECT_FLOAT_EQ(flying->GetDeathFade(), 0.4f);
    flying->Refresh(1.0f);
    EXPECT_EQ(flying->GetDeathFade(), 1.0f);
    EXPECT_EQ(flying->GetVerticalOffset(), 0.0f) << "a dead flyer lies on the ground";
}

TEST_F(SpriteDrawablesTest, TheViewGivesTheSessionTheAlignmentTagsOfACreature)
{
    AlignmentTagSource* source = GC::New<AlignmentTagSource>();
    Model::Creature* creature = NewCreature();
    creature->SetIntProperty("Internal Velmor Alignment Byte", 0x9D);
    std::vector<std::string> tags;
    // One property value yields several tags. Comparing whole vectors fixes their order too, not
    // just their presence.
    source->GetRelationTags(creature, NewCreature(), tags);
    EXPECT_EQ(tags, (std::vector<std::string>{"Crime/Villain", "Guilds/Ally", "Religion/Believer", "Crime/Bot"}));
    // This overload takes the list by pointer, so the creature and the list can both be null and
    // both are checked.
    ExpectThrowText<NullPointerException>([&] { source->GetRelationTags(nullptr, &tags); }, "##variable: Must not be null.");
    ExpectThrowText<NullPointerException>([&] { source->GetRelationTags(creature, nullptr); }, "##variable: Must not be null.");
}

TEST_F(SpriteDrawablesTest, AnObjectWithoutValidItemDataShowsNoRowAndNoTitle)
{
    ObjectDrawable* drawable = GC::New<ObjectDrawable>(GC::New<Object>(), view);
    EXPECT_EQ(drawable->GetDrawOrder(), 50);
    EXPECT_EQ(drawable->GetRowCount(), 0u);
    ExpectThrowText<RuntimeException>([&] { drawable->GetRowText(0); }, "Invalid row.");
    // Drawing is the step that could register an overlay for the title. With no row to show, the
    // view must hold none afterwards.
    drawable->Draw(PointF{100.0f, 100.0f}, GameControl2D::DepthKey(1, 1, 0) + 2);
    EXPECT_FALSE(drawable->IsTitleShown());
    EXPECT_FALSE(view->IsOverlayRegistered(drawable));
    // The switch is on, so the missing title comes from the object and not from the setting.
    EXPECT_TRUE(ObjectDrawable::AreTitlesShown());
}

TEST_F(SpriteDrawablesTest, ANullSpriteOrAForeignOneIsRefused)
{
    ExpectThrowText<NullPointerException>([&] { GC::New<CreatureDrawable>(nullptr, view); }, "##variable: Must not be null.");
    // A sprite of the wrong class gets the same exception and text as null, so the message does
    // not tell the two cases apart.
    ExpectThrowText<NullPointerException>([&] { GC::New<CreatureDrawable>(GC::New<Object>(), view); }, "##variable: Must not be null.");
    ExpectThrowText<NullPointerException>([&] { GC::New<ObjectDrawable>(NewCreature(), view); }, "##variable: Must not be null.");
}

} // namespace
} // namespace Corvanth
