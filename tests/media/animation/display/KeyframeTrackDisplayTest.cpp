/*
 * Checks how a keyframe track loads image chains for several layers and swaps them in as one set.
 * The fixture writes small archives into a data folder and opens a test window. Update only starts
 * a request; the chains are loaded on a worker, and the result appears when the tests run the
 * main-thread queue. That is why they pump the queue until a condition holds and check the shown
 * layers at every step. The facing angle of the test player picks the direction, and the colour
 * and name of a chain differ by direction.
 */
#include "core/CollectTestSupport.h"
#include "media/support/AnimationTestSupport.h"
#include "media/animation/AnimationPlayer.h"
#include "media/art/ImageChain.h"
#include "media/animation/KeyframeTrack.h"
#include "platform/gl/BlitManager.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/image/PixelFormat.h"
#include "support/gl/GLTestWindow.h"
#include "support/gl/TestBlitManager.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::GraphBuilder;
using Testing::Rgba;

// Lets a test turn the figure by setting a number. The tests use steps of 45 degrees: 0, 45, 90
// and 135 give directions 0 to 3.
class FacingPlayer : public AnimationPlayer
{
public:
    float GetFacingAngle() const override { return angle; }
    float angle = 0.0f;
};

// The player's chain as layer 0 and a cape from another archive as layer 1.
class LayeredTrack : public KeyframeTrack
{
public:
    // Runs once for each request the track makes, so the counter shows whether an Update started a
    // new one. The base fills in layer 0 first, then the cape is added under key 1; its value 7
    // comes back unchanged in the shown layer.
    void DescribeLayers(KeyframeEntries& entries, const std::string& imageChainName,
                        std::int32_t direction) override
    {
        ++requests;
        KeyframeTrack::DescribeLayers(entries, imageChainName, direction);
        entries[1] = KeyframeEntry{7, capePath, "Cape"};
    }

    std::string capePath = "Art/cape.pc3";
    int requests = 0;
};

// Two frames per direction 0 to 3, coloured by direction.
std::vector<std::pair<std::string, std::string>> ChainMembers(const std::string& chain, bool box)
{
    std::vector<std::pair<std::string, std::string>> members;
    for (std::uint32_t direction = 0; direction < 4; ++direction)
    {
        // The red part tells the directions apart: direction 2 gives 40 + 50 * 2 = 140, and the
        // largest, 190, still fits into a byte.
        const std::uint32_t color = Rgba(40 + 50 * direction, 200, 30, 255);
        std::string frames;
        // The frames of a chain are written one after the other into a single member. With box
        // set, a frame covers (1, 1) to (4, 3), which is 3 x 2 and needs the 6 pixels passed;
        // otherwise it is a small solid frame at the origin.
        for (int frame = 0; frame < 2; ++frame)
            frames += box ? Testing::WriteFrame(
                                Testing::EncodeFrame(1, 1, 4, 3, 1, std::vector<std::uint32_t>(6, color)))
                          : Testing::WriteFrame(Testing::SolidFrame(0, 0, color));
        members.emplace_back(chain + ".d" + std::to_string(direction) + ".pc3", frames);
    }
    return members;
}

class KeyframeTrackDisplayTest : public Testing::GLWindowTest
{
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        // Empties the main-thread queue first, so that tasks left by an earlier test don't run
        // while this one pumps.
        TaskQueue::GetMainThreadQueue()->RunPending();
        const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");
        Testing::TestBlitManager::Create(MakeRef<GLWindowBuffer>(200u, 200u, format), format);

        Testing::PC3Index body;
        body.frameWidth = 4;
        body.frameHeight = 3;
        body.chains = {{"Body", 2}};
        GraphBuilder graph;
        graph.Animation("walk", 2, 0.25f).Link("animate", "animate", {"walk"});
        // The hero archive holds both the animation graph and the chain members, while the cape
        // and rock archives below have only an index and chains.
        auto members = graph.Members(body);
        for (auto& member : ChainMembers("Body", true))
            members.push_back(member);
        data.dir.WriteFile("Art/hero.pc3", Testing::BuildContainer(members));

        Testing::PC3Index cape;
        cape.frameWidth = 6;
        cape.frameHeight = 2;
        cape.chains = {{"Cape", 2}};
        members = ChainMembers("Cape", false);
        members.emplace_back("index.pc3i", Testing::WriteIndex(cape));
        data.dir.WriteFile("Art/cape.pc3", Testing::BuildContainer(members));

        Testing::PC3Index rock;
        rock.frameWidth = 4;
        rock.frameHeight = 3;
        // Two chains are listed but only Rock has a member, so the still image test can pass only
        // if the first one is asked for.
        rock.chains = {{"Rock", 1}, {"Pebble", 1}};
        members = {{"index.pc3i", Testing::WriteIndex(rock)},
                   {"Rock.d0.pc3", Testing::WriteFrame(Testing::SolidFrame(0, 0, Rgba(9, 9, 9, 255)))}};
        data.dir.WriteFile("Art/rock.pc3", Testing::BuildContainer(members));

        // An archive whose index can't be opened, for the test of a failing layer.
        Testing::PC3Index bad;
        bad.version = 5;
        bad.zoom = 0;
        data.dir.WriteFile("Art/bad.pc3",
                           Testing::BuildContainer({{"index.pc3i", Testing::WriteIndex(bad)}}));

        manager = GC::New<ArtArchiveManager>(data.fileSystem, 1.0f);
        player = GC::New<FacingPlayer>();
        player->SetArchiveManager(manager);
        track = GC::New<LayeredTrack>();
        track->SetPlayer(player);
    }

    void TearDown() override
    {
        // The collection names no roots and comes before the base class tears down its part of the
        // fixture.
        Testing::CollectWithRoots();
        GLWindowTest::TearDown();
    }

    void PlayHero()
    {
        // The archive opens asynchronously, so the helper pumps the queue until the player has it;
        // an Update before that would find no archive. A failed ASSERT here leaves only this
        // helper, and the calling test goes on.
        player->SetAnimation("Art/hero.pc3", "animate");
        ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return player->GetArchive() != nullptr; }));
    }

    // The directions of the shown layers' chains.
    std::set<std::int32_t> ShownDirections() const
    {
        // A set folds layers with the same direction into one entry: one entry means that the
        // layers agree, two mean a mixed set, and none means that nothing is shown.
        std::set<std::int32_t> directions;
        for (const auto& [key, layer] : track->GetLayers())
            directions.insert(layer.chain->GetDirection());
        return directions;
    }

    // Runs main-thread tasks until the track shows the direction; after every step the track
    // shows either nothing or a whole set of one direction from the allowed ones.
    void PumpUntilShown(std::int32_t direction, const std::set<std::int32_t>& allowed)
    {
        const bool shown = Testing::DrainMainThreadUntil(
            [&]
            {
                const std::set<std::int32_t> directions = ShownDirections();
                EXPECT_TRUE(track->GetLayers().empty() || track->GetLayers().size() == 2u);
                EXPECT_LE(directions.size(), 1u);
                for (const std::int32_t shownDirection : directions)
                    EXPECT_TRUE(allowed.count(shownDirection)) << shownDirection;
                // The pending check matters when the wanted direction is already on screen, as
                // after a forced update: without it the wait would end at once, before the new
                // request is done.
                return directions == std::set<std::int32_t>{direction} && !track->HasPendingRequest();
            });
        ASSERT_TRUE(shown) << direction;
    }

    Testing::DataFolder data;
    ArtArchiveManager* manager = nullptr;
    FacingPlayer* player = nullptr;
    LayeredTrack* track = nullptr;
};

TEST_F(KeyframeTrackDisplayTest, EveryLayerArrivesBeforeTheSetIsShown)
{
    PlayHero();
    track->Update();
    EXPECT_TRUE(track->HasPendingRequest());
    EXPECT_TRUE(track->GetLayers().empty()) << "the chains were not loaded on the worker";
    // The request in flight survives a collection; only the track holds it.
    Testing::CollectWithRoots(manager, track, &window->Context(), BlitManager::Current());
    PumpUntilShown(0, {0});

    const KeyframeLayers& layers = track->GetLayers();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers.at(0).chain->GetName(), "Body");
    EXPECT_EQ(layers.at(0).value, 0);
    EXPECT_EQ(layers.at(1).chain->GetName(), "Cape");
    EXPECT_EQ(layers.at(1).value, 7);
    EXPECT_EQ(layers.at(1).chain->GetArchive()->GetName(), "Art/cape.pc3");
    // The body's box (1, 1)-(4, 3) and the cape's (0, 0)-(2, 1); frames of 4 x 3 and 6 x 2.
    const RectF frame = track->GetFrameRectangle();
    // The rectangle is the union of both boxes: left and top come from the cape, right and bottom
    // from the body.
    EXPECT_EQ(frame.left, 0.0f);
    EXPECT_EQ(frame.right, 4.0f);
    EXPECT_EQ(frame.top, 0.0f);
    EXPECT_EQ(frame.bottom, 3.0f);
    // The size takes the larger value on each axis: width 6 from the cape and height 3 from the
    // body.
    const RectI size = track->GetFrameSizeRectangle();
    EXPECT_EQ(size.right, 6);
    EXPECT_EQ(size.bottom, 3);
    // The animation sets no colour matrix, so the default operation is enough.
    EXPECT_EQ(track->GetRenderOperation(), BlitManager::Instance().GetDefaultOperation());

    // Turning to direction 1: the old set stays until the whole new one is there.
    player->angle = 45.0f;
    track->Update();
    EXPECT_EQ(ShownDirections(), std::set<std::int32_t>{0});
    PumpUntilShown(1, {0, 1});
    // One request for direction 0 and one for direction 1; pumping the queue makes none, as only
    // Update asks for chains.
    EXPECT_EQ(track->requests, 2);
}

TEST_F(KeyframeTrackDisplayTest, APendingRequestIsNotMadeAgainAndANewerOneSilencesIt)
{
    PlayHero();
    player->angle = 45.0f;
    track->Update();
    PumpUntilShown(1, {1});
    ASSERT_EQ(track->requests, 1);

    // Direction 2 is asked for once, however often the track is updated meanwhile.
    player->angle = 90.0f;
    track->Update();
    track->Update();
    EXPECT_EQ(track->requests, 2);
    // GetDirection follows the set on screen, not the one asked for, so it stays at 1 while
    // direction 2 is loading.
    EXPECT_EQ(track->GetDirection(), 1);

    // Direction 3 before 2 arrived: direction 2 is never shown.
    player->angle = 135.0f;
    track->Update();
    EXPECT_EQ(track->requests, 3);
    // Direction 1 is allowed because the old set stays until the new one is whole. Direction 2 is
    // left out of the set, so even a short appearance fails the test.
    PumpUntilShown(3, {1, 3});
    // Nothing of direction 2 arrives later either.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The pause gives the worker time to post a late result for direction 2, and running the queue
    // then delivers it. The track must ignore it, because a newer request has taken its place.
    TaskQueue::GetMainThreadQueue()->RunPending();
    EXPECT_EQ(ShownDirections(), std::set<std::int32_t>{3});
    EXPECT_EQ(track->GetDirection(), 3);

    // Forced, the same key is requested again.
    track->Update(true);
    // Direction 3 is already shown, so a plain Update would have no reason to ask; the argument
    // true makes the request anyway.
    EXPECT_EQ(track->requests, 4);
    PumpUntilShown(3, {3});
}

TEST_F(KeyframeTrackDisplayTest, AStillImageArchiveShowsItsFirstChain)
{
    // A plain track is used, since LayeredTrack would add the cape to the still image.
    auto* still = GC::New<KeyframeTrack>();
    still->SetPlayer(player);
    player->SetAnimation("Art/rock.pc3", "");
    ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return player->GetArchive() != nullptr; }));
    ASSERT_TRUE(player->IsStillImage());
    still->Update();
    ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return !still->GetLayers().empty(); }));
    EXPECT_EQ(still->GetLayers().at(0).chain->GetName(), "Rock");
    EXPECT_EQ(still->GetAnimation(), nullptr);
    // The size comes from the frame width of 4 in the index, while the rectangle covers only the
    // pixels of the solid frame and ends at 2.
    EXPECT_EQ(still->GetFrameSizeRectangle().right, 4);
    EXPECT_EQ(still->GetFrameRectangle().right, 2.0f);
}

TEST_F(KeyframeTrackDisplayTest, ALayerWhoseArchiveFailsToOpenIsDropped)
{
    PlayHero();
    // The path has to be set before Update, because DescribeLayers reads it when the request is
    // made.
    track->capePath = "Art/bad.pc3";
    // Capturing starts after the hero archive is open and before the request, so the text compared
    // below holds only what this request writes.
    testing::internal::CaptureStderr();
    track->Update();
    ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return !track->GetLayers().empty(); }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Async loader failed on Art/bad.pc3.\n");
    // The failed layer counts as answered: the request ends and the body is shown alone instead of
    // waiting for a cape that never comes.
    EXPECT_FALSE(track->HasPendingRequest());
    ASSERT_EQ(track->GetLayers().size(), 1u);
    EXPECT_EQ(track->GetLayers().at(0).chain->GetName(), "Body");
}

} // namespace
} // namespace Corvanth
