#include "world/spaces/Pathfinder.h"

#include "support/ExpectThrowText.h"
#include "support/GridTileMap.h"
#include "world/support/WorldTestSupport.h"
#include "world/spaces/GridSpace.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Route = std::list<TilePosition>;

// A grid map whose cost factors the test chooses per tile (1.0 elsewhere).
class CostTileMap : public Testing::GridTileMap
{
public:
    float GetCostFactor(const TilePosition& p) override
    {
        const auto found = costs.find({p.x, p.y});
        return found != costs.end() ? found->second : 1.0f;
    }

    std::map<std::pair<int, int>, float> costs;
};

std::string Describe(const Route& route)
{
    std::string text;
    for (const TilePosition& p : route)
        text += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + ")";
    return text;
}

// Every step of the route goes to one of the eight neighbours, starting next to the start.
bool IsWalk(const TilePosition& start, const Route& route)
{
    TilePosition at = start;
    for (const TilePosition& p : route)
    {
        if (std::abs(p.x - at.x) > 1 || std::abs(p.y - at.y) > 1 || p == at)
            return false;
        at = p;
    }
    return true;
}

class PathfinderTest : public Testing::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        map = GC::New<CostTileMap>();
        map->Reset({0, 0, 10, 10});
        space = GC::New<GridSpace>(map);
        space->Initialize(manager);
        mover = NewSprite();
    }

    // Lines of '#' (wall), '.' and digits k (cost factor 1 + 0.02 k), from y 0 down.
    void Draw(const std::vector<std::string>& rows)
    {
        map->Reset({0, 0, static_cast<std::int32_t>(rows[0].size()), static_cast<std::int32_t>(rows.size())});
        for (std::size_t y = 0; y < rows.size(); ++y)
            for (std::size_t x = 0; x < rows[y].size(); ++x)
            {
                const TilePosition p{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0};
                if (rows[y][x] == '#')
                    map->blocked.insert(p);
                else if (rows[y][x] >= '1' && rows[y][x] <= '9')
                    map->costs[{p.x, p.y}] = 1.0f + 0.02f * static_cast<float>(rows[y][x] - '0');
            }
    }

    Route Find(const TilePosition& goal, bool& found, float accept = 0.0f, bool sameLevel = true,
               std::uint32_t nodeLimit = 1000, bool ignoreSprites = true)
    {
        Route route;
        found =
            Pathfinder(mover).GetRoute(goal, space, route, 0.0f, accept, sameLevel, nodeLimit, ignoreSprites);
        return route;
    }

    CostTileMap* map = nullptr;
    GridSpace* space = nullptr;
    Testing::TestSprite* mover = nullptr;
};

TEST_F(PathfinderTest, RouteRunsFromTheFirstStepToTheGoal)
{
    mover->MoveTo({1, 1, 0}, space);
    bool found = false;
    EXPECT_EQ(Find({5, 1, 0}, found), (Route{{2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}}));
    EXPECT_TRUE(found);
    EXPECT_EQ(Find({1, 1, 0}, found), Route{});
    EXPECT_TRUE(found);
    // A diagonal step passes between two walls that meet at a corner.
    map->blocked = {{2, 1, 0}, {1, 2, 0}};
    EXPECT_EQ(Find({2, 2, 0}, found), (Route{{2, 2, 0}}));
    EXPECT_TRUE(found);
    ExpectThrowText<NullPointerException>([] { Pathfinder(nullptr); }, "mover: Must not be null.");
}

TEST_F(PathfinderTest, FailedPreconditionsEmptyTheRoute)
{
    auto* elsewhere = GC::New<GridSpace>(GC::New<Testing::GridTileMap>());
    elsewhere->Initialize(manager);
    mover->MoveTo({1, 1, 0}, space);
    struct Case
    {
        const char* name;
        TilePosition goal;
        SpriteSpace* space;
    };
    const Case cases[] = {
        {"goal right of the map", {10, 1, 0}, space},
        {"goal above the map", {1, -1, 0}, space},
        {"no space", {2, 2, 0}, nullptr},
        {"not the mover's space", {2, 2, 0}, elsewhere},
    };
    for (const Case& c : cases)
    {
        Route route{{7, 7, 0}};
        EXPECT_FALSE(Pathfinder(mover).GetRoute(c.goal, c.space, route, 0.0f, 2.0f, true, 1000, true))
            << c.name;
        EXPECT_TRUE(route.empty()) << c.name;
    }
}

TEST_F(PathfinderTest, BlockedGoalEndsOnTheNearestCheapestNeighbour)
{
    // The diagonal neighbour (3, 3) is the cheapest to reach, the straight ones (3, 4) and (4, 3)
    // are walls, (5, 4) is dear and (4, 5) cheap: the route ends on (4, 5).
    Draw({"..........", "..........", "..........", "....#.....", "...##.....", "..........", "..........",
          ".........."});
    map->blocked.insert({4, 4, 0});
    map->costs[{5, 4}] = 6.0f;
    mover->MoveTo({0, 0, 0}, space);
    bool found = false;
    const Route route = Find({4, 4, 0}, found, 2.0f);
    ASSERT_TRUE(found);
    EXPECT_EQ(route.back(), (TilePosition{4, 5, 0})) << Describe(route);
    EXPECT_TRUE(IsWalk({0, 0, 0}, route)) << Describe(route);

    // Without the straight neighbour below, the right one wins despite its cost.
    map->blocked.insert({4, 5, 0});
    EXPECT_EQ(Find({4, 4, 0}, found, 2.0f).back(), (TilePosition{5, 4, 0}));
    // With only the diagonals free, a diagonal.
    map->blocked.insert({5, 4, 0});
    const TilePosition end = Find({4, 4, 0}, found, 2.0f).back();
    EXPECT_EQ(std::abs(end.x - 4) + std::abs(end.y - 4), 2) << end.x << "," << end.y;
    // Within no accept distance there is nothing to end on.
    EXPECT_TRUE(Find({4, 4, 0}, found, 0.5f).empty());
    EXPECT_FALSE(found);
}

TEST_F(PathfinderTest, NodeLimitZeroClosesOnlyTheStart)
{
    mover->MoveTo({3, 3, 0}, space);
    bool found = false;
    EXPECT_TRUE(Find({4, 4, 0}, found, 2.0f, true, 0).empty());
    EXPECT_TRUE(found);
    EXPECT_TRUE(Find({6, 3, 0}, found, 2.0f, true, 0).empty());
    EXPECT_FALSE(found);
    EXPECT_EQ(Find({5, 3, 0}, found, 2.0f, true, 1), (Route{{4, 3, 0}}));
    EXPECT_TRUE(found);
}

TEST_F(PathfinderTest, CreatureMidStepStartsFromItsNextTile)
{
    auto* creature = NewSprite<Testing::StubCreature>();
    creature->MoveTo({1, 1, 0}, space);
    creature->nextTile = {2, 1, 0};
    Route route;
    ASSERT_TRUE(Pathfinder(creature).GetRoute({5, 1, 0}, space, route, 0.0f, 0.0f, true, 1000, true));
    EXPECT_EQ(route, (Route{{3, 1, 0}, {4, 1, 0}, {5, 1, 0}}));
}

TEST_F(PathfinderTest, CheapTilesCostTheirLengthAndDearTilesMore)
{
    // A fast lane along the top would be a shortcut if factors below 1 made steps cheaper.
    Draw({"..........", "..........", "..........", ".........."});
    for (int x = 0; x < 10; ++x)
        map->costs[{x, 0}] = 0.1f;
    mover->MoveTo({0, 2, 0}, space);
    bool found = false;
    Route route = Find({9, 2, 0}, found);
    ASSERT_TRUE(found);
    EXPECT_EQ(route.size(), 9u) << Describe(route);
    for (const TilePosition& p : route)
        EXPECT_EQ(p.y, 2) << Describe(route);

    // Dear tiles on the straight way are walked around.
    for (int x = 3; x <= 6; ++x)
        map->costs[{x, 2}] = 4.0f;
    route = Find({9, 2, 0}, found);
    ASSERT_TRUE(found);
    EXPECT_TRUE(IsWalk({0, 2, 0}, route)) << Describe(route);
    for (const TilePosition& p : route)
        EXPECT_FALSE(p.y == 2 && p.x >= 3 && p.x <= 6) << Describe(route);
}

TEST_F(PathfinderTest, HasRoutePassesSpritesAndLeavesNoTrace)
{
    // A one-tile gap in a wall, held by a creature.
    Draw({"....#.....", "....#.....", "..........", "....#.....", "....#....."});
    mover->MoveTo({1, 2, 0}, space);
    auto* guard = NewSprite<Testing::StubCreature>();
    guard->MoveTo({4, 2, 0}, space);
    bool found = false;
    EXPECT_TRUE(Find({8, 2, 0}, found, 0.0f, true, 1000, false).empty());
    EXPECT_FALSE(found);
    Route route = Find({8, 2, 0}, found, 0.0f, true, 1000, true);
    EXPECT_TRUE(found);
    EXPECT_TRUE(IsWalk({1, 2, 0}, route));

    const Route before = route;
    Pathfinder finder(mover);
    EXPECT_TRUE(finder.HasRoute({8, 2, 0}, space, 0.0f, 0.0f, 1000));
    EXPECT_FALSE(finder.HasRoute({4, 0, 0}, space, 0.0f, 0.0f, 1000));
    EXPECT_EQ(route, before);
}

TEST_F(PathfinderTest, WalkBackFollowsAParentThatACheaperWayOpenedAgain)
{
    // The last tile expanded before the node limit finds a cheaper way to a tile on the way to the
    // nearest tile, which is then open again and not closed when the search ends.
    Draw({".......#2.....", "....#...8..#.1", "..1178#6..1...", "..4....3#...#1", "#....#..4.....",
          ".....#...###.#", "...43...#.#.8.", "..6.....33#5#.", "7.....1.#...#.", "....2....6#..#",
          "....#.....#.#.", "....3...7.....", "3.2..4...#.9..", "7.....#...3..#", ".95...#.2.5...",
          "....2.885.8...", ".....3.2#...2.", "......#..71..5", "..#5..4#14.#.#"});
    mover->MoveTo({1, 15, 0}, space);
    bool found = false;
    const Route route = Find({12, 9, 0}, found, 1000.0f, true, 15);
    ASSERT_TRUE(found);
    EXPECT_EQ(
        route,
        (Route{
            {2, 15, 0}, {3, 14, 0}, {4, 13, 0}, {5, 12, 0}, {6, 11, 0}, {7, 11, 0}, {8, 10, 0}, {9, 10, 0}}))
        << Describe(route);
    EXPECT_TRUE(IsWalk({1, 15, 0}, route));
}

// A tile map that runs a search of its own from inside the blocked test, as a map whose blocked
// test asked the route of another walker would.
class SearchingTileMap : public Testing::GridTileMap
{
public:
    bool IsBlocked(const TilePosition& p, Sprite* viewer) override
    {
        if (innerMover != nullptr && innerRoutes.size() < 3)
        {
            Route route;
            Pathfinder(innerMover).GetRoute({1, 4, 0}, innerSpace, route, 0.0f, 0.0f, true, 1000, true);
            innerRoutes.push_back(route);
        }
        return GridTileMap::IsBlocked(p, viewer);
    }

    Sprite* innerMover = nullptr;
    GridSpace* innerSpace = nullptr;
    std::vector<Route> innerRoutes;
};

TEST_F(PathfinderTest, ASearchRunFromInsideASearchLeavesItIntact)
{
    auto* outerMap = GC::New<SearchingTileMap>();
    outerMap->Reset({0, 0, 10, 10});
    auto* outerSpace = GC::New<GridSpace>(outerMap);
    outerSpace->Initialize(manager);
    mover->MoveTo({1, 1, 0}, outerSpace);
    map->blocked = {{2, 2, 0}, {2, 3, 0}};
    auto* innerMover = NewSprite();
    innerMover->MoveTo({4, 4, 0}, space);
    outerMap->innerMover = innerMover;
    outerMap->innerSpace = space;

    Route route;
    ASSERT_TRUE(Pathfinder(mover).GetRoute({6, 1, 0}, outerSpace, route, 0.0f, 0.0f, true, 1000, true));
    EXPECT_EQ(route, (Route{{2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}, {6, 1, 0}})) << Describe(route);
    ASSERT_EQ(outerMap->innerRoutes.size(), 3u);
    for (const Route& inner : outerMap->innerRoutes)
        EXPECT_EQ(inner, (Route{{3, 4, 0}, {2, 4, 0}, {1, 4, 0}})) << Describe(inner);
}

// A grid map whose blocked test fails once at a chosen tile, as a map whose data could not be
// read would.
class FailingTileMap : public Testing::GridTileMap
{
public:
    bool IsBlocked(const TilePosition& p, Sprite* viewer) override
    {
        if (p == failAt)
        {
            failAt = {-1, -1, -1};
            throw std::runtime_error("unreadable tile");
        }
        return GridTileMap::IsBlocked(p, viewer);
    }

    TilePosition failAt{-1, -1, -1};
};

TEST_F(PathfinderTest, ASearchThatFailsLeavesTheNextOneIntact)
{
    auto* failing = GC::New<FailingTileMap>();
    failing->Reset({0, 0, 10, 10});
    failing->blocked = {{4, 0, 0}, {4, 1, 0}, {4, 2, 0}};
    auto* failingSpace = GC::New<GridSpace>(failing);
    failingSpace->Initialize(manager);
    mover->MoveTo({1, 1, 0}, failingSpace);
    Route expected;
    ASSERT_TRUE(Pathfinder(mover).GetRoute({7, 1, 0}, failingSpace, expected, 0.0f, 0.0f, true, 1000, true));
    ASSERT_TRUE(IsWalk({1, 1, 0}, expected)) << Describe(expected);

    // A search the other way fails part-way; the next one finds the same route as before.
    failing->failAt = {1, 5, 0};
    Route route;
    EXPECT_THROW(Pathfinder(mover).GetRoute({1, 8, 0}, failingSpace, route, 0.0f, 0.0f, true, 1000, true),
                 std::runtime_error);
    ASSERT_TRUE(Pathfinder(mover).GetRoute({7, 1, 0}, failingSpace, route, 0.0f, 0.0f, true, 1000, true));
    EXPECT_EQ(route, expected) << Describe(route);
}

TEST_F(PathfinderTest, ARouteLeavesTheTilesAroundItsStartOnAWideMap)
{
    // A corridor along y 1 of a map far wider than the tiles a search keeps at hand around its start.
    constexpr std::int32_t kWidth = 2040;
    map->Reset({0, 0, kWidth, 3});
    for (std::int32_t x = 0; x < kWidth; ++x)
    {
        map->blocked.insert({x, 0, 0});
        map->blocked.insert({x, 2, 0});
    }
    for (const std::int32_t startX : {5, 1300, 2030})
    {
        mover->MoveTo({startX, 1, 0}, space);
        for (const std::int32_t goalX : {0, 1200, kWidth - 1})
        {
            bool found = false;
            const Route route = Find({goalX, 1, 0}, found, 0.0f, true, 3000);
            ASSERT_TRUE(found) << startX << " to " << goalX;
            ASSERT_EQ(route.size(), static_cast<std::size_t>(std::abs(goalX - startX)));
            std::int32_t x = startX;
            for (const TilePosition& p : route)
            {
                x += goalX > startX ? 1 : -1;
                ASSERT_EQ(p, (TilePosition{x, 1, 0})) << startX << " to " << goalX;
            }
        }
    }
}

// A map on which a straight step east climbs to level 1 and any other step comes down to level 0,
// so that a search reaches many tiles on both levels.
class ClimbingTileMap : public Testing::GridTileMap
{
public:
    bool CanEnter(const TilePosition& p, std::int32_t dx, std::int32_t dy, TilePosition& out) override
    {
        if (!GridTileMap::CanEnter(p, dx, dy, out))
            return false;
        out.z = dx == 1 && dy == 0 ? 1 : 0;
        return true;
    }
};

TEST_F(PathfinderTest, TilesOnTwoLevelsAreTwoNodes)
{
    auto* climbing = GC::New<ClimbingTileMap>();
    climbing->Reset({0, 0, 12, 6});
    climbing->blocked = {{4, 1, 0}, {4, 2, 1}, {5, 3, 0}, {6, 2, 1}, {6, 1, 0}, {3, 3, 1}};
    auto* levels = GC::New<GridSpace>(climbing);
    levels->Initialize(manager);
    mover->MoveTo({1, 2, 0}, levels);
    Route route;
    ASSERT_TRUE(Pathfinder(mover).GetRoute({9, 2, 0}, levels, route, 0.0f, 0.0f, true, 1000, true));
    EXPECT_EQ(route,
              (Route{{2, 1, 0}, {3, 1, 1}, {4, 1, 1}, {5, 1, 1}, {6, 1, 1}, {7, 1, 1}, {8, 1, 1}, {9, 2, 0}}))
        << Describe(route);
}

TEST_F(PathfinderTest, WaitingNodesOfEqualTotalAreAllKept)
{
    // From S the two sides are mirror images, so (1, 0) and (3, 0), and (1, 1) and (3, 1), reach
    // equal totals; the left ones come first and lead nowhere. Keeping only one node per total
    // would drop the right side, the only way down to G, and find no route.
    Draw({
        "#...#",
        "#.#.#",
        "###.#",
        "#...#",
        "#...#",
    });
    mover->MoveTo({2, 0, 0}, space);
    bool found = false;
    const Route route = Find({2, 4, 0}, found);
    ASSERT_TRUE(found);
    EXPECT_TRUE(IsWalk({2, 0, 0}, route)) << Describe(route);
    EXPECT_EQ(route.front(), (TilePosition{3, 1, 0})) << Describe(route);
    EXPECT_EQ(route.back(), (TilePosition{2, 4, 0})) << Describe(route);
    EXPECT_EQ(route.size(), 4u) << Describe(route);
}

TEST_F(PathfinderTest, StraightRouteListsEveryStepAfterTheStart)
{
    mover->MoveTo({0, 0, 0}, space);
    bool found = false;
    EXPECT_EQ(Find({3, 0, 0}, found), (Route{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
    EXPECT_TRUE(found);
}

TEST(TilePositionTest, TilesOrderByXThenYThenLevel)
{
    struct Case
    {
        TilePosition first;
        TilePosition second;
    };
    const Case cases[] = {
        {{1, 9, 0}, {2, 0, 0}},
        {{1, 2, 3}, {1, 2, 4}},
        {{-1, 5, 5}, {0, -5, -5}},
        {{3, -2, 7}, {3, -1, 0}},
    };
    for (const Case& c : cases)
    {
        EXPECT_LT(c.first, c.second);
        EXPECT_FALSE(c.second < c.first);
    }
}

TEST(GridLineTest, StepsTheShorterAxisAsLateAsPossible)
{
    struct Case
    {
        int fromX, fromY, toX, toY;
        std::vector<std::pair<int, int>> passed;
    };
    const Case cases[] = {
        {0, 0, 3, 1, {{1, 0}, {2, 0}}},
        {2, 2, 2, 2, {}},
        {0, 0, 1, 3, {{0, 1}, {0, 2}}},
        {3, 3, 0, 0, {{2, 2}, {1, 1}}},
        {5, 0, 1, -2, {{4, 0}, {3, -1}, {2, -1}}},
        {0, 0, 0, 4, {{0, 1}, {0, 2}, {0, 3}}},
    };
    for (const Case& c : cases)
    {
        GridLine line;
        line.Begin(c.fromX, c.fromY, c.toX, c.toY);
        std::vector<std::pair<int, int>> passed;
        while (line.Step())
        {
            passed.emplace_back(line.GetX(), line.GetY());
            ASSERT_LT(passed.size(), 20u);
        }
        EXPECT_EQ(passed, c.passed) << c.fromX << "," << c.fromY << " to " << c.toX << "," << c.toY;
        if (c.fromX != c.toX || c.fromY != c.toY)
        {
            EXPECT_EQ(std::make_pair(line.GetX(), line.GetY()), std::make_pair(c.toX, c.toY));
        }
    }
}

} // namespace
} // namespace Corvanth
