/*
 * Tests the life of the single blit manager through a test subclass: it can be reached once
 * created, and it is gone after a garbage collection that finds no root for it. Creation checks
 * its arguments first, and a refused creation must leave no current instance behind. The last test
 * follows the pulse value as time advances.
 */
#include "platform/gl/BlitManager.h"

#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "platform/image/MemoryImageBuffer.h"
#include "platform/image/PixelFormat.h"
#include "support/gl/TestBlitManager.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::TestBlitManager;

class BlitManagerTest : public Testing::CollectingTest
{
protected:
    RefPtr<ImageBuffer> windowBuffer = MemoryImageBuffer::Create(4, 4, 32);
};

TEST_F(BlitManagerTest, InstanceExistsOnlyBetweenCreationAndCollection)
{
    try
    {
        BlitManager::Instance();
        ADD_FAILURE() << "no exception";
    }
    catch (const InvalidOperationException& error)
    {
        EXPECT_STREQ(error.what(), "BlitManager instance not created.");
    }
    TestBlitManager* manager = TestBlitManager::Create(windowBuffer, PixelFormat::FromName("gl-rgba8"));
    EXPECT_EQ(&BlitManager::Instance(), manager);
    EXPECT_EQ(manager->initializations, 1);
    EXPECT_EQ(manager->GetPixelFormat().Get(), PixelFormat::FromName("gl-rgba8").Get());
    EXPECT_EQ(manager->GetWindowBuffer().Get(), windowBuffer.Get());
    EXPECT_EQ(manager->GetDefaultOperation(), nullptr);
    // No roots are passed, so the local pointer does not keep the manager alive and must not be
    // used after this call.
    Testing::CollectWithRoots();
    EXPECT_EQ(BlitManager::Current(), nullptr);
}

TEST_F(BlitManagerTest, CreationRefusesMissingAndNonOpenGLFormats)
{
    try
    {
        TestBlitManager::Create(windowBuffer, PixelFormat::FromName("rgba32"));
        ADD_FAILURE() << "no exception";
    }
    catch (const NotSupportedException& error)
    {
        EXPECT_STREQ(error.what(), "Format not supported.");
    }
    EXPECT_THROW(TestBlitManager::Create(nullptr, PixelFormat::FromName("gl-rgba8")), NullPointerException);
    EXPECT_THROW(TestBlitManager::Create(windowBuffer, nullptr), NullPointerException);
    // Runs after all three refusals, so a constructor that registered itself before checking its
    // arguments would be noticed.
    EXPECT_EQ(BlitManager::Current(), nullptr);
}

TEST_F(BlitManagerTest, PulseThrobsOnceEveryFourSeconds)
{
    TestBlitManager* manager = TestBlitManager::Create(windowBuffer, PixelFormat::FromName("gl-rgba8"));
    // A new manager reports 0, although phase 0 gives 0.5 once time has advanced.
    EXPECT_EQ(manager->GetPulse(), 0.0f);
    struct Step
    {
        float seconds;
        float phase;
        float pulse;
    };
    // Phase grows by seconds / 4 and wraps at 1, and the pulse is 0.5 + 0.5 sin(2 pi phase). The
    // fourth step wraps to 0 and gives 0.5; half a second more is phase 0.125, or 0.5 + 0.5 x
    // 0.7071 = 0.853553.
    const Step steps[] = {{1.0f, 0.25f, 1.0f},
                          {1.0f, 0.5f, 0.5f},
                          {1.0f, 0.75f, 0.0f},
                          {1.0f, 0.0f, 0.5f},
                          {0.5f, 0.125f, 0.853553f}};
    for (const Step& step : steps)
    {
        manager->AdvancePulse(step.seconds);
        EXPECT_NEAR(manager->GetPulsePhase(), step.phase, 1e-6);
        EXPECT_NEAR(manager->GetPulse(), step.pulse, 1e-5);
    }
}

} // namespace
} // namespace Corvanth
