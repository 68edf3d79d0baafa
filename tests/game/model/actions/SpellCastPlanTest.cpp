/*
 * Casts a spell and a skill through plans and checks the animation request, the effect, the turn
 * toward the target and the announcement to a listener. For a spell the casting animation is
 * requested first, and only if that is granted is the cast announced; a handler can then still
 * refuse it, which fails the plan. The fixture writes both data files, makes their folder the
 * current one and loads the art, all of which has to be in place before a cast. Caster then
 * supplies a creature with a fresh listener attached.
 */
#include "game/model/actions/SpellCastPlan.h"

#include "core/Exceptions.h"
#include "game/model/actions/AnimationRequestAction.h"
#include "game/model/actions/CastSpellAction.h"
#include "game/model/support/OrderTestSupport.h"
#include "media/art/ArtDatabase.h"
#include "support/ArtDatabaseFile.h"
#include "support/ExpectThrowText.h"
#include "world/sprites/SpellEventArgs.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

using Model::ActionResult;
using Model::Creature;
using Model::SpellCastPlan;

// Records the casts and selections a creature announces; refuses them when told to.
class CastListener : public virtual GCObject
{
public:
    // The cast is recorded before it is refused, so refused casts appear in the list as well. The
    // target stays null if the event carries none or one that is no ActionTarget.
    void OnCast(SpellEventArgs& args)
    {
        casts.push_back(args.GetSpellName());
        target = dynamic_cast<ActionTarget*>(args.GetTarget());
        if (refuse)
            args.SetRefused(1);
    }
    // Setting the failed mark takes the selection over: CreateSelectedAction then returns no plan
    // and reports a failure.
    void OnSelected(Model::SelectedActionEventArgs& args)
    {
        selected.push_back(args.GetActionName());
        if (takeOver)
            args.SetFailed();
    }

    std::vector<std::string> casts;
    std::vector<std::string> selected;
    // Holds just the target of the latest cast, while the two lists keep growing.
    ActionTarget* target = nullptr;
    bool refuse = false;
    bool takeOver = false;
};

class SpellCastPlanTest : public OrderTest
{
protected:
    // The casting effect has art in the art database of the data folder.
    SpellCastPlanTest() : m_previous(std::filesystem::current_path())
    {
        // The spell plays the casting effect and the skill does not, which gives the tests one
        // case of each.
        WriteObject("Data/Spells/Fire.xml", DocumentBody().String("Class", "Spell"));
        WriteObject("Data/Skills/Hide.xml", DocumentBody().String("Class", "Skill"));
        // Load takes no path, so the folder has to be current before the call. The old one was
        // saved in the initializer list, ahead of this change.
        std::filesystem::current_path(Folder().Path());
        // The entry carries 30004, the number that the casting effect reports and that the tests
        // look up with FindEffect.
        WriteArtDatabase(Folder() / "Data/Art.frc",
                         "INSERT INTO entries VALUES (1, 30004, 'casting');"
                         "INSERT INTO entry_files VALUES (1, 'fake/casting.pc3', 1, 1);");
        ArtDatabase::Load();
    }
    ~SpellCastPlanTest() override
    {
        // The loaded art and the current folder belong to the whole process, so both are undone
        // here or later tests would inherit them.
        ArtDatabase::Clear();
        std::filesystem::current_path(m_previous);
    }

    // Every call makes a new creature and a new listener, and m_listener points to the newest one.
    // A loop that calls this in each round therefore starts with empty lists.
    Creature* Caster()
    {
        Creature* caster = PlaceOnGrid({5, 5, 0});
        m_listener = GC::New<CastListener>();
        caster->SpellCastRequested().Subscribe<&CastListener::OnCast>(m_listener);
        caster->SelectedActionRequested().Subscribe<&CastListener::OnSelected>(m_listener);
        caster->SetFacing(0.0f);
        return caster;
    }

    CastListener* m_listener = nullptr;
    std::filesystem::path m_previous;
};

TEST_F(SpellCastPlanTest, ASpellPlaysCastingFacesOnTheNextFrameAndIsAnnounced)
{
    struct Case
    {
        const char* spell;
        bool casting;
    };
    for (const Case& c : {Case{"Data/Spells/Fire.xml", true}, Case{"Data/Skills/Hide.xml", false}})
    {
        Creature* caster = Caster();
        auto* target = GC::New<ActionTarget>(TilePosition{5, 9, 0}, m_grid);
        StartWatched(caster, GC::New<SpellCastPlan>(target, c.spell));
        EXPECT_EQ(m_log->Last(), ActionResult::Succeeded) << c.spell;
        EXPECT_EQ(m_listener->casts, std::vector<std::string>{c.spell});
        EXPECT_EQ(m_listener->target, target);
        EXPECT_EQ(caster->HasAnimationRequests(), c.casting) << c.spell;
        EXPECT_EQ(caster->FindEffect(Model::CastEffectAction::kCastingEffect) != nullptr, c.casting)
            << c.spell;
        if (c.casting)
        {
            EXPECT_EQ(caster->GetAnimationRequests().front().state, "casting");
            EXPECT_EQ(caster->GetAnimationRequests().front().kind, 1);
        }
        // The start alone does not turn the caster: it still has direction 1 from its facing of 0.
        // A frame of zero length is enough to turn it to direction 3, toward the tile four steps
        // along y.
        EXPECT_EQ(caster->GetFacingDirection(), 1);
        caster->Animate(0.0f);
        EXPECT_EQ(caster->GetFacingDirection(), 3);
    }
    EXPECT_EQ(GC::New<Model::CastEffectAction>()->GetEffectNumber(), 30004);
}

TEST_F(SpellCastPlanTest, TheCastEffectStartsOnTheActorAndSucceedsAtOnce)
{
    auto* effect = GC::New<Model::CastEffectAction>();
    m_log->Watch(effect);
    // The check comes before any change: nothing is logged and the order is not marked as started,
    // so the same object can be started properly below.
    ExpectThrowText<NullPointerException>([&] { effect->Start(nullptr); }, "##variable: Must not be null.");
    EXPECT_TRUE(m_log->results.empty());
    EXPECT_FALSE(effect->IsStarted());

    Creature* caster = Caster();
    // Makes sure that the effect found afterwards comes from this start.
    ASSERT_EQ(caster->FindEffect(30004), nullptr);
    effect->Start(caster);
    EXPECT_EQ(m_log->results, std::vector<ActionResult>{ActionResult::Succeeded});
    EXPECT_EQ(effect->GetActor(), caster);
    // The order ends within Start, so it already reads as finished and no longer as started.
    EXPECT_FALSE(effect->IsStarted());
    EXPECT_TRUE(effect->IsFinished());
    ASSERT_EQ(caster->GetEffects().size(), 1u);
    EXPECT_EQ(caster->GetEffects().front(), caster->FindEffect(30004));
}

TEST_F(SpellCastPlanTest, ARefusalOrAWaitingCastFailsThePlan)
{
    Creature* caster = Caster();
    // Uses the skill on purpose: it needs no casting animation, so only the handler's refusal can
    // fail the plan.
    m_listener->refuse = true;
    StartWatched(caster, GC::New<SpellCastPlan>(GC::New<RouteTarget>(), "Data/Skills/Hide.xml"));
    EXPECT_EQ(m_log->Last(), ActionResult::Failed);

    m_listener->refuse = false;
    // The refused cast was recorded too. With the list emptied, finding it empty again shows that
    // the second plan failed before it announced anything.
    m_listener->casts.clear();
    // Takes "casting" with kind 1 beforehand, so the plan's own request for it is turned down.
    ASSERT_TRUE(caster->RequestAnimation("casting", 1));
    StartWatched(caster, GC::New<SpellCastPlan>(GC::New<RouteTarget>(), "Data/Spells/Fire.xml"));
    EXPECT_EQ(m_log->Last(), ActionResult::Failed);
    EXPECT_TRUE(m_listener->casts.empty());

    // A spell the data lacks fails the plan with one line of its own (after the file system's)
    // instead of throwing; a name that leaves the data folder is not even looked up.
    testing::internal::CaptureStderr();
    StartWatched(caster, GC::New<SpellCastPlan>(nullptr, "Data/Spells/Missing.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "File not found! Data/Spells/Missing.xml\nSpell not found: Data/Spells/Missing.xml\n");
    EXPECT_EQ(m_log->Last(), ActionResult::Failed);
    testing::internal::CaptureStderr();
    StartWatched(caster, GC::New<SpellCastPlan>(nullptr, "../Fire.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Spell not found: ../Fire.xml\n");
    EXPECT_EQ(m_log->Last(), ActionResult::Failed);
    // A plan may be created without a target, but starting it without an actor throws.
    EXPECT_THROW(GC::New<SpellCastPlan>(nullptr, "Data/Spells/Fire.xml")->Start(nullptr),
                 NullPointerException);
}

TEST_F(SpellCastPlanTest, AnEmptyTargetIsAnnouncedAsAnEmptyRouteTarget)
{
    Creature* caster = Caster();
    // A null target is not handed on as null. The order puts an empty RouteTarget in its place, so
    // a handler can ask IsTargeting without a null check, and GetTarget returns that same object.
    auto* cast = StartWatched(caster, GC::New<Model::CastSpellAction>(nullptr, "Data/Spells/Fire.xml"));
    EXPECT_EQ(m_log->Last(), ActionResult::Succeeded);
    ASSERT_NE(dynamic_cast<RouteTarget*>(m_listener->target), nullptr);
    EXPECT_FALSE(m_listener->target->IsTargeting());
    EXPECT_EQ(cast->GetTarget(), m_listener->target);
}

TEST_F(SpellCastPlanTest, TheSelectedActionBecomesAPlanUnlessAHandlerTakesItOver)
{
    Creature* caster = Caster();
    auto* target = GC::New<ActionTarget>(TilePosition{5, 9, 0}, m_grid);
    // Begins as true so that the false below shows that the call itself writes the flag.
    bool failed = true;
    // With no action selected the result is null but not a failure, which lets a caller tell this
    // case from a selection that a handler took over.
    EXPECT_EQ(caster->CreateSelectedAction(target, failed), nullptr);
    EXPECT_FALSE(failed);

    caster->SetStringProperty("Selected Action", u"Data/Spells/Fire.xml");
    auto* plan = dynamic_cast<SpellCastPlan*>(caster->CreateSelectedAction(target, failed));
    ASSERT_NE(plan, nullptr);
    EXPECT_FALSE(failed);
    EXPECT_EQ(plan->GetSpellName(), "Data/Spells/Fire.xml");
    EXPECT_EQ(plan->GetTarget(), target);

    m_listener->takeOver = true;
    EXPECT_EQ(caster->CreateSelectedAction(target, failed), nullptr);
    EXPECT_TRUE(failed);
    // Each of the three calls announced its selection, even the first one, whose name was still
    // empty.
    EXPECT_EQ(m_listener->selected,
              (std::vector<std::string>{"", "Data/Spells/Fire.xml", "Data/Spells/Fire.xml"}));
}

} // namespace
} // namespace Corvanth::Testing
