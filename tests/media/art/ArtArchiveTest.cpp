/*
 * Checks what ArtArchive builds on top of a format's own loaders: direction lookup, the caches for
 * image chains and animations, and the errors for missing names. The fake archive creates its
 * objects on request and counts the requests, which lets a test tell a cache hit from a second
 * load. Find calls and Has calls answer a miss with null or false, while Get calls throw. The
 * fakes override little, so the base behaviour of ArtAnimation and ImageChain is tested through
 * them as well.
 */
#include "media/art/ArtArchive.h"

#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "media/animation/AnimationGraph.h"
#include "media/art/ImageChain.h"
#include "media/animation/TransitionTable.h"
#include "platform/image/Image.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <tuple>

namespace Corvanth
{
namespace
{

class FakeChain final : public ImageChain
{
public:
    FakeChain(ArtArchive* archive, const std::string& name, std::int32_t direction)
        : ImageChain(archive, name, direction)
    {
        // Frames are 4 wide and 3 high in a grid of 2 columns and 2 rows. The grid test below
        // depends on these numbers.
        SetLayout(4, 3, 2, 2);
    }
    void Load() override { ++loads; }
    void Finish() override { ++finishes; }
    // Both counters are expected to stay at 1 however often the chain is looked up.
    int loads = 0;
    int finishes = 0;
};

class FakeAnimation final : public ArtAnimation
{
public:
    explicit FakeAnimation(const std::string& name) : ArtAnimation(name) {}
    // With 2 frames at 4 per second the duration comes to 2 / 4 = 0.5 seconds, the value tested
    // below.
    float GetFrameRate() const override { return 4.0f; }
    const std::string& GetImageChainName() const override { return m_chain; }
    std::uint32_t GetFrameCount() const override { return 2; }
    std::uint32_t GetFrameImage(std::uint32_t frame) const override { return frame; }

private:
    // A member because GetImageChainName returns a reference, which has to stay valid after the
    // call.
    std::string m_chain = "chain";
};

// An archive of a format that loads chains and animations by name on request.
class FakeArchive final : public ArtArchive
{
public:
    // The base class quotes this name in its "not found in 'fake.arc'" messages.
    explicit FakeArchive(std::uint32_t directions) : ArtArchive("fake.arc"), m_directions(directions) {}

    std::uint32_t GetDirectionCount() const override { return m_directions; }
    AnimationGraph* GetAnimationGraph() override { return nullptr; }
    TransitionTable* GetTransitionTable() override { return nullptr; }
    ArtAnimation* LoadAnimation(const std::string& name) override
    {
        ++animationLoads;
        // "walk" is the one animation this format has; null is how a loader reports a missing
        // name.
        return name == "walk" ? GC::New<FakeAnimation>(name) : nullptr;
    }
    ImageChain* LoadImageChain(const std::string& name, std::int32_t direction, std::int32_t season) override
    {
        // Counted before the name is tested, so failed requests show up too. The season is part of
        // the key here although the chain itself does not receive it.
        ++chainLoads[std::make_tuple(name, direction, season)];
        return name == "missing" ? nullptr : GC::New<FakeChain>(this, name, direction);
    }

    int animationLoads = 0;
    std::map<std::tuple<std::string, std::int32_t, std::int32_t>, int> chainLoads;

private:
    std::uint32_t m_directions;
};

// An image with a size and no pixels, which is enough for the size check in SetFrame.
class SizedImage final : public Image
{
public:
    SizedImage(std::int32_t width, std::int32_t height) { SetWholeGeometry(width, height); }
    int GetAlphaMode() const override { return AlphaMode::Premultiplied; }
    BufferImage* GetBufferImage() override { return nullptr; }
};

using ArtArchiveTest = Testing::CollectingTest;

TEST_F(ArtArchiveTest, DirectionsAreSectorsCentredOnMultiplesOfTheStep)
{
    struct Case
    {
        std::uint32_t directions;
        float angle;
        std::int32_t index;
    };
    // With 8 directions the step is 45 degrees and sector 0 reaches 22.5 to either side, so 22.4
    // gives 0 and 22.6 gives 1. Angles wrap first: -400 is the same as 320, which lies nearest to
    // 315 = 7 * 45 and gives 7. With 16 directions the border is at 11.25, so 11.3 gives 1. Zero
    // directions give index 0 instead of a division by zero.
    const Case cases[] = {
        {8, 0.0f, 0},    {8, 22.4f, 0},  {8, 22.6f, 1},   {8, 359.0f, 0},   {8, -30.0f, 7},
        {8, 45.0f, 1},   {8, 180.0f, 4}, {8, -22.4f, 0},  {8, 337.6f, 0},   {8, 720.0f, 0},
        {8, -400.0f, 7}, {4, 44.0f, 0},  {4, 46.0f, 1},   {4, 270.0f, 3},   {1, 123.0f, 0},
        {16, 11.3f, 1},  {0, 90.0f, 0},  {8, 1.0e30f, 0}, {8, -1.0e30f, 0},
    };
    for (const Case& c : cases)
    {
        auto* archive = GC::New<FakeArchive>(c.directions);
        const std::int32_t index = archive->GetDirectionIndex(c.angle);
        // At this size neighbouring floats lie much further apart than a full turn, so no
        // particular sector is right. The index only has to be usable for the 8 directions of
        // these rows, and their expected value is not compared.
        if (c.angle > 1.0e20f || c.angle < -1.0e20f)
            EXPECT_TRUE(index >= 0 && index < 8) << c.angle;
        else
            EXPECT_EQ(index, c.index) << c.directions << " directions, " << c.angle;
    }
}

TEST_F(ArtArchiveTest, ChainsAreLoadedOncePerNameDirectionAndSeason)
{
    auto* archive = GC::New<FakeArchive>(8);
    // The same two numbers are used in swapped places, so a cache key that mixed up direction and
    // season would return one chain for both requests.
    ImageChain* d2s0 = archive->FindImageChain("walk", 2, 0);
    ImageChain* d0s2 = archive->FindImageChain("walk", 0, 2);
    EXPECT_NE(d2s0, d0s2);
    EXPECT_EQ(archive->FindImageChain("walk", 2, 0), d2s0);
    EXPECT_EQ(archive->FindImageChain("walk", 0, 2), d0s2);
    EXPECT_EQ((archive->chainLoads[{"walk", 2, 0}]), 1);
    EXPECT_EQ((archive->chainLoads[{"walk", 0, 2}]), 1);

    // The cast is valid because FakeArchive creates no other kind of chain. Two Find calls and
    // this Get call together must have run Load and Finish once.
    auto* chain = static_cast<FakeChain*>(archive->GetImageChain("walk", 2, 0));
    EXPECT_EQ(chain, d2s0);
    EXPECT_EQ(chain->loads, 1);
    EXPECT_EQ(chain->finishes, 1);

    // A missing chain is asked for again each time and never cached.
    EXPECT_EQ(archive->FindImageChain("missing", 0, 0), nullptr);
    Testing::ExpectThrowText<InvalidOperationException>(
        [&] { archive->GetImageChain("missing", 0, 0); },
        "Requested image chain 'missing' not found in 'fake.arc'.");
    // One request came from Find and one from Get. The count is read before HasImageChain asks for
    // the chain as well.
    EXPECT_EQ((archive->chainLoads[{"missing", 0, 0}]), 2);
    EXPECT_FALSE(archive->HasImageChain("missing"));
    EXPECT_TRUE(archive->HasImageChain("idle"));
    EXPECT_EQ(static_cast<FakeChain*>(archive->FindImageChain("idle", 0, 0))->finishes, 1)
        << "the default test loads and finishes the chain";

    // The caches keep their entries alive as long as the archive.
    Testing::CollectWithRoots(archive);
    EXPECT_EQ(archive->FindImageChain("walk", 2, 0), d2s0);
}

TEST_F(ArtArchiveTest, AnimationsAreLoadedOnceAndMissingOnesReported)
{
    auto* archive = GC::New<FakeArchive>(8);
    ArtAnimation* walk = archive->GetAnimation("walk");
    EXPECT_EQ(archive->GetAnimation("walk"), walk);
    EXPECT_EQ(archive->animationLoads, 1);
    EXPECT_FLOAT_EQ(walk->GetDuration(), 0.5f);
    // FakeAnimation overrides neither the matrix nor the event, so these are the defaults of the
    // base class: the identity and an empty text.
    EXPECT_EQ(walk->GetFrameMatrix(0).m, Matrix4::Identity().m);
    EXPECT_EQ(walk->GetFrameEvent(1), "");
    Testing::ExpectThrowText<InvalidOperationException>([&] { archive->GetAnimation("run"); },
                                                        "Requested animation 'run' not found in 'fake.arc'.");
    EXPECT_FALSE(archive->HasAnimation("run"));
    EXPECT_TRUE(archive->HasAnimation("walk"));

    // The name passed here is the key, not the animation's own name, so "run" now finds an
    // animation called "other". The failed lookups of "run" above must not have left a remembered
    // miss.
    archive->AddAnimation(GC::New<FakeAnimation>("other"), "run");
    EXPECT_EQ(archive->GetAnimation("run")->GetName(), "other");
    EXPECT_THROW(archive->AddAnimation(nullptr, "x"), NullPointerException);
    // Defaults for a format that overrides nothing. The count is -1 even though two animations are
    // cached by now, so it must not be used as a loop bound without a check.
    EXPECT_EQ(archive->GetAnimationCount(), -1);
    EXPECT_EQ(archive->GetSeasonForDay(100), 0u);
    EXPECT_EQ(archive->GetFrameGroupCount(), 1u);
}

TEST_F(ArtArchiveTest, ChainFramesMustMatchTheChainsSizeAndLieInItsGrid)
{
    auto* archive = GC::New<FakeArchive>(8);
    ImageChain* chain = archive->FindImageChain("walk", 1, 0);
    auto* frame = GC::New<SizedImage>(4, 3);
    // The last cell of the grid; the first index is the column and the second the row.
    chain->SetFrame(frame, 1, 1);
    EXPECT_EQ(chain->GetFrame(1, 1), frame);
    // An empty cell inside the grid and a position outside it both read as null, so a null result
    // does not tell the two apart.
    EXPECT_EQ(chain->GetFrame(0, 1), nullptr);
    EXPECT_EQ(chain->GetFrame(2, 0), nullptr) << "column equal to the column count";
    EXPECT_EQ(chain->GetFrame(0, 2), nullptr);
    EXPECT_TRUE(chain->HasRow(1));
    EXPECT_FALSE(chain->HasRow(2));
    // One pixel too high for the 4 by 3 chain; the refusal is a std::invalid_argument, unlike the
    // one for null.
    Testing::ExpectThrowText<std::invalid_argument>([&] { chain->SetFrame(GC::New<SizedImage>(4, 4), 0, 0); },
                                                    "frame: Size does not match the image chain's.");
    EXPECT_THROW(chain->SetFrame(nullptr, 0, 0), NullPointerException);
    EXPECT_THROW(GC::New<FakeChain>(nullptr, "x", 0), NullPointerException);
}

} // namespace
} // namespace Corvanth
