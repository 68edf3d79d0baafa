// The particles' second pass: its drawables in the order they joined, depth tested without depth
// writes while they draw, and the depth and point size each particle vertex gets.

#include "game/view/draw/SecondPassSet.h"

#include "core/GC.h"
#include "game/view/draw/GameControl2D.h"
#include "support/gl/GLTestWindow.h"

#include <array>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

// The three depth flags of the GL context as one value, so that a single EXPECT_EQ compares them
// together; the defaulted comparison goes member by member.
struct DepthState
{
    bool test = false;
    bool write = false;
    bool alpha = false;

    bool operator==(const DepthState&) const = default;
};

DepthState CurrentDepthState()
{
    DepthState state;
    GLContext::Require().GetDepthState(state.test, state.write, state.alpha);
    return state;
}

class RecordingDrawable : public SecondPassDrawable
{
public:
    RecordingDrawable(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}

    // Logs its name before anything else, so a drawable that goes on to throw is in the log too.
    // The depth state is checked here, inside the pass, because afterwards it has already been
    // changed again.
    void DrawSecondPass() override
    {
        m_log.push_back(m_name);
        EXPECT_EQ(CurrentDepthState(), (DepthState{true, false, false})) << m_name;
        if (throws)
            throw std::runtime_error("drawing failed");
    }

    bool throws = false;
    std::string_view GetTypeName() const override { return "RecordingDrawable"; }
    std::size_t GetSize() const override { return sizeof(RecordingDrawable); }

private:
    std::string m_name;
    // Held by reference: the log belongs to the test and has to outlive every draw.
    std::vector<std::string>& m_log;
};

class SecondPassSetTest : public Testing::GLWindowTest
{
};

TEST_F(SecondPassSetTest, DrawablesDrawInTheOrderTheyJoinedWithDepthTestedButNotWritten)
{
    std::vector<std::string> log;
    auto* set = GC::New<SecondPassSet>();
    auto* smoke = GC::New<RecordingDrawable>("smoke", log);
    auto* sparks = GC::New<RecordingDrawable>("sparks", log);
    auto* rain = GC::New<RecordingDrawable>("rain", log);

    // All three flags start on, so that an empty set which touched any of them would be noticed.
    GLContext::Require().SetDepthState(true, true, true);
    set->Draw();
    EXPECT_EQ(CurrentDepthState(), (DepthState{true, true, true})) << "an empty set changes nothing";

    // Sparks joins twice but draws once, at its first place, and rain leaves before the draw. The
    // order is that of joining, not of creation, where smoke came first.
    set->Add(sparks);
    set->Add(smoke);
    set->Add(rain);
    set->Add(sparks);
    set->Remove(rain);
    set->Draw();
    EXPECT_EQ(log, (std::vector<std::string>{"sparks", "smoke"}));
    // The pass ends with all three flags off; it does not go back to the state set before it,
    // which was all on.
    EXPECT_EQ(CurrentDepthState(), (DepthState{false, false, false}));

    log.clear();
    sparks->throws = true;
    EXPECT_THROW(set->Draw(), std::runtime_error);
    EXPECT_EQ(CurrentDepthState(), (DepthState{false, false, false})) << "restored after a failure";
}

TEST(ParticleVertexTest, AParticleLiesJustAboveTheSpritesOfTheCellItRoundsUpInto)
{
    struct Case
    {
        float x, y, z;
        std::int32_t cellX, cellY, cellZ;
    };
    // Fractions go up to the next whole cell: 1.5 gives 2, -0.5 gives 0 and -1.5 gives -1, while
    // whole coordinates such as 3 stay.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0, 0, 0},    {0.2f, 1.5f, 0.1f, 1, 2, 1},   {3.0f, 4.0f, 2.0f, 3, 4, 2},
        {-0.5f, -0.5f, 0.0f, 0, 0, 0},  {-1.5f, 2.0f, 0.0f, -1, 2, 0}, {100.9f, 200.1f, 3.5f, 101, 201, 4},
    };
    for (const Case& c : cases)
    {
        // The sprites of a cell are drawn at its key + 2; particles at + 4.
        const float expected = static_cast<float>(GameControl2D::DepthKey(c.cellX, c.cellY, c.cellZ) + 4) * 0.000001f;
        EXPECT_FLOAT_EQ(SecondPassSet::ParticleDepth(c.x, c.y, c.z), expected) << c.x << ", " << c.y << ", " << c.z;
    }
    const std::array<float, 3> vertex =
        SecondPassSet::ParticleVertex(PointF{100.0f, 50.0f}, PointF{10.0f, 20.0f}, 16.0f, 0.2f, 1.5f, 0.1f);
    // Across, 100 + 10 = 110; down, 50 + 20 - 16 / 2 = 62. The world position is that of the
    // second case above, cell (1, 2, 1), whose key + 4 is 500836.
    EXPECT_EQ(vertex[0], 110.0f);
    EXPECT_EQ(vertex[1], 62.0f) << "up by half the image height";
    EXPECT_FLOAT_EQ(vertex[2], 0.500836f);
    EXPECT_EQ(SecondPassSet::ParticlePointSize(3.0f, 1.5f), 4.5f);
}

} // namespace
} // namespace Corvanth
