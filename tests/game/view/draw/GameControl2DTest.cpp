// The two-dimensional view's own bookkeeping: SetView and the view rectangle, the client
// rectangle that follows it, depth keys, the visible levels, the refresh registry, the phase and
// the pulse, and the queue of changed map rectangles.

#include "game/view/draw/ViewAnimated.h"
#include "game/view/support/ViewTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace Corvanth
{
namespace
{

// Counts the view's Resize and ViewChanged events.
class ViewEvents : public virtual GCObject
{
public:
    void OnResize() { ++resizes; }
    void OnViewChanged() { ++viewChanges; }
    int resizes = 0;
    int viewChanges = 0;
};

class GameControl2DTest : public Testing::ViewTest
{
protected:
    // The counters are subscribed before a test sets bounds or a view, so they include a test's
    // first change.
    GameControl2DTest()
    {
        view = NewView<GameControl2DIsometric>(m_sprites);
        events = GC::New<ViewEvents>();
        view->Resize().Subscribe<&ViewEvents::OnResize>(events);
        view->ViewChanged().Subscribe<&ViewEvents::OnViewChanged>(events);
    }

    GameControl2D* view = nullptr;
    ViewEvents* events = nullptr;
};

TEST_F(GameControl2DTest, SetViewChangesOnlyWhatMoved)
{
    view->SetBounds(RectF{0, 200, 0, 100});
    view->SetView(m_space, Vector3f{3, 1, 0});
    EXPECT_EQ(events->viewChanges, 1);
    // RectF lists left, right, top, bottom. The 200 by 100 bounds reach 100 and 50 pixels to
    // either side of (64, 64), giving -36 to 164 and 14 to 114.
    EXPECT_EQ(view->GetViewRectangle(), (RectF{-36, 164, 14, 114})) << "around (64, 64)";
    view->SetView(m_space, Vector3f{3, 1, 0});
    EXPECT_EQ(events->viewChanges, 1) << "the same space and position: nothing";

    view->SetView(m_space, Vector3f{3, 1, 0.5f});
    EXPECT_EQ(events->viewChanges, 2);
    EXPECT_EQ(view->GetViewLevel(), 0) << "the same level";
    // Half a level lifts the rectangle by 8 pixels, from 14 to 6, while the horizontal range
    // stays.
    EXPECT_EQ(view->GetViewRectangle(), (RectF{-36, 164, 6, 106})) << "raised by half a storey";
    EXPECT_TRUE(view->IsCeilingUpdateRequested());
    // The two results treat height differently: 1.5 gives view level 1, with the fraction dropped,
    // but centre cell level 2, rounded. In the same way x goes from 3.6 to 4.
    view->SetView(m_space, Vector3f{3.6f, 1, 1.5f});
    EXPECT_EQ(view->GetViewLevel(), 1);
    EXPECT_EQ(view->GetCentreCell(), (TilePosition{4, 1, 2})) << "rounded half away from zero";
}

TEST_F(GameControl2DTest, TheClientRectangleFollowsTheViewRectangle)
{
    view->SetView(m_space, Vector3f{3, 1, 0});
    view->SetBounds(RectF{10, 210, 20, 120});
    EXPECT_EQ(view->GetLocation(), (PointF{10, 20}));
    EXPECT_EQ(view->GetClientRectangle(), (RectF{-36, 164, 14, 114}));
    // Only the difference from here on matters, so the test does not depend on how many resizes
    // the set-up caused.
    const int resizes = events->resizes;
    EXPECT_TRUE(view->IsResyncRequested());
    view->SetBounds(RectF{10, 210, 20, 120});
    EXPECT_EQ(events->resizes, resizes) << "an unchanged rectangle runs no resize";
    view->SetView(m_space, Vector3f{4, 1, 0});
    // The bounds are the same as before, yet a resize is due because the view has moved since:
    // what counts is the resulting client rectangle, not just the argument.
    view->SetBounds(RectF{10, 210, 20, 120});
    EXPECT_EQ(events->resizes, resizes + 1) << "a one-tile scroll moves the client rectangle";
    // One tile along x is 32 pixels right and 16 down in this view: -36 becomes -4 and 14 becomes
    // 30.
    EXPECT_EQ(view->GetClientRectangle(), (RectF{-4, 196, 30, 130}));
}

TEST_F(GameControl2DTest, DepthKeysOrderCellsLevelsAndKinds)
{
    EXPECT_EQ(GameControl2D::DepthKey(3, 4, 1), 501856);
    EXPECT_EQ(GameControl2D::DepthKey(3, 4, 1) + 1, 501857) << "walls";
    EXPECT_EQ(GameControl2D::DepthKey(3, 4, 1) + 2, 501858) << "sprites";
    EXPECT_EQ(GameControl2D::DepthKey(4, 4, 0), 502048);
    // Even the sprites (+2) of a cell's levels 0 to 3 must sort before the next cell along x at
    // level 0. For z = 1 that is 501858 against 502048.
    for (int z = 0; z < 4; ++z)
        EXPECT_GT(GameControl2D::DepthKey(4, 4, 0), GameControl2D::DepthKey(3, 4, z) + 2) << z;
}

TEST_F(GameControl2DTest, VisibleLevels)
{
    struct Case
    {
        void (*show)(GameControl2D*);
        std::vector<int> visible;
    };
    const Case cases[] = {
        {[](GameControl2D* v) { v->ShowOnlyLevel(2); }, {2}},
        {[](GameControl2D* v) { v->ShowLevelsUpTo(2); }, {0, 1, 2}},
        {[](GameControl2D* v) { v->ShowAllLevels(); }, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    // The rows share one view, so each call must replace the previous choice: levels 0 and 1,
    // hidden by the first row, have to come back in the second.
    for (const Case& c : cases)
    {
        c.show(view);
        std::vector<int> visible;
        // Runs past both ends of the 16 levels, so -2, -1 and 16 to 19 must be reported as not
        // visible.
        for (int z = -2; z < 20; ++z)
            if (view->IsLevelVisible(z))
                visible.push_back(z);
        EXPECT_EQ(visible, c.visible);
    }
}

// Logs its refreshes and may unregister itself while refreshed.
class Animated final : public ViewAnimated
{
public:
    // The log is held by reference and must outlive the object's refreshes.
    Animated(GameControl2D* view, int id, std::vector<int>& log) : m_view(view), m_id(id), m_log(log) {}
    // Logs before leaving, so the refresh in which the object unregisters is counted too.
    void RefreshWithView(float) override
    {
        m_log.push_back(m_id);
        if (leaveWhenRefreshed)
            m_view->UnregisterAnimated(this);
    }
    bool leaveWhenRefreshed = false;

private:
    GameControl2D* m_view;
    int m_id;
    std::vector<int>& m_log;
};

TEST_F(GameControl2DTest, RegisteredObjectsAreRefreshedUntilTheyLeave)
{
    std::vector<int> log;
    auto* a = GC::New<Animated>(view, 1, log);
    auto* b = GC::New<Animated>(view, 2, log);
    view->RegisterAnimated(a);
    // Registrations are counted. The first refresh takes a from two to one, the second from one to
    // none, and the third no longer reaches it, hence two entries in the log.
    view->RegisterAnimated(a);
    view->RegisterAnimated(b);
    a->leaveWhenRefreshed = true;
    view->Refresh(0.1f);
    view->Refresh(0.1f);
    view->Refresh(0.1f);
    EXPECT_EQ(std::count(log.begin(), log.end(), 1), 2) << "counted: two unregistrations, one per refresh";
    EXPECT_EQ(std::count(log.begin(), log.end(), 2), 3);
    EXPECT_FALSE(view->IsAnimatedRegistered(a));
    // a is already gone here, so a surplus call must leave the registry working for b.
    view->UnregisterAnimated(a);
    view->UnregisterAnimated(b, true);
    view->RegisterAnimated(b);
    view->Refresh(0.1f);
    EXPECT_EQ(std::count(log.begin(), log.end(), 2), 4) << "registered again before the refresh: it stays";
}

TEST_F(GameControl2DTest, PhaseAndPulse)
{
    EXPECT_EQ(view->GetPulse(), 1.625f);
    // 4030 steps of 0.1 s make 403 s. The pulse falls by 1.25, from 1.625 to 0.375, in 403.2 s, so
    // it is still just above its low point.
    for (int i = 0; i < 4030; ++i)
        view->Refresh(0.1f);
    EXPECT_GT(view->GetPulse(), 0.375f) << "still going down after 403 s";
    view->Refresh(0.1f);
    view->Refresh(0.1f);
    // An exact comparison on purpose: the pulse must stop on the bound itself, whatever rounding
    // the 4032 steps have gathered.
    EXPECT_EQ(view->GetPulse(), 0.375f) << "reached after 403.2 s";
    view->Refresh(1.0f);
    EXPECT_GT(view->GetPulse(), 0.375f) << "and turned";
    EXPECT_GE(view->GetPhase(), 0.0f);
    EXPECT_LT(view->GetPhase(), 1.0f);
    // A new view starts its phase at zero. A turn takes 10 s, so 2.5 s gives 0.25, and 8 s more
    // gives 1.05, which wraps to 0.05.
    GameControl2D* fresh = NewView<GameControl2DTopDown>();
    fresh->Refresh(2.5f);
    EXPECT_FLOAT_EQ(fresh->GetPhase(), 0.25f);
    fresh->Refresh(8.0f);
    EXPECT_NEAR(fresh->GetPhase(), 0.05f, 1e-6f) << "past a whole turn";
}

TEST_F(GameControl2DTest, TileChangesAreQueuedUpTo64Cells)
{
    view->SetView(m_space, Vector3f{5, 5, 0});
    // The limit applies to the length of a side and not to the area: 64 by 2 is queued although it
    // covers 128 cells.
    SpaceEventArgs narrow(TileRectangle{0, 0, 64, 2});
    m_space->OnTileChanged(narrow);
    ASSERT_EQ(view->GetDirtyRectangles().size(), 1u);
    EXPECT_EQ(view->GetDirtyRectangles()[0], (TileRectangle{0, 0, 64, 2}));
    SpaceEventArgs wide(TileRectangle{0, 0, 65, 2});
    // Besides not being queued itself, the wide change drops the narrow one already waiting.
    m_space->OnTileChanged(wide);
    EXPECT_TRUE(view->GetDirtyRectangles().empty()) << "65 cells: everything is rebuilt instead";
    // Fills the queue again, so that the change of space below has something to clear.
    m_space->OnTileChanged(narrow);
    view->SetView(nullptr, Vector3f{5, 5, 0});
    EXPECT_TRUE(view->GetDirtyRectangles().empty()) << "a new space starts clean";
    m_space->OnTileChanged(narrow);
    EXPECT_TRUE(view->GetDirtyRectangles().empty()) << "the old space is no longer followed";
}

} // namespace
} // namespace Corvanth
