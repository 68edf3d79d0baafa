/*
 * Loads a PC2 chain of three frames and checks that its atlas becomes one GL texture, whichever
 * thread asked for it. The fixture compresses single-colour frames, writes them into an archive
 * file and creates a manager for it. A request on the main thread decodes and uploads in one go;
 * one on the worker leaves a surface in memory, and the upload waits until the main thread drains
 * its queue. ExpectUploaded is the common last check and holds only after that upload.
 */
#include "core/CollectTestSupport.h"
#include "media/support/ArtTestSupport.h"
#include "core/TaskQueue.h"
#include "media/image/PC1CompressRunner.h"
#include "media/art/PC2Archive.h"
#include "media/art/PC2ImageChain.h"
#include "platform/gl/GLTextureBuffer.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/image/Image.h"
#include "support/PC2File.h"
#include "support/gl/GLTestWindow.h"
#include "support/gl/TestBlitManager.h"
#include "support/RunTask.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Rgba;
using Testing::RunTask;

// Frame i: a (4 + i) x 3 box at (1, 1) of an 8 x 6 frame, in its own colour.
std::uint32_t FrameColor(std::uint32_t frame)
{
    // Frames 0 to 2 get the reds 40, 120 and 200 and the greens 200, 140 and 80. A frame 3 would
    // need red 280, which does not fit a byte.
    return Rgba(40 + 80 * frame, 200 - 60 * frame, 96, 255);
}

Testing::PC2FrameData Frame(std::uint32_t index)
{
    const std::uint32_t width = 4 + index;
    std::vector<std::uint32_t> pixels(width * 3, FrameColor(index));
    // The last two numbers are the box's size, not its far corner: frame 2 is 6 wide and ends at
    // column 1 + 6 = 7 of 8.
    Testing::PC2FrameData frame{1, 1, static_cast<std::uint16_t>(width), 3, {}};
    // The pitch is in bytes, four to a pixel, and the compressed result goes into the frame's
    // tokens.
    PC1::CompressRunner::Compress(width, 3, reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                  static_cast<std::ptrdiff_t>(width * 4), frame.tokens);
    return frame;
}

class PC2ChainDisplayTest : public Testing::GLWindowTest
{
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        // Tasks left over from before run out here, so that they do not mix with this test's
        // uploads and deliveries.
        TaskQueue::GetMainThreadQueue()->RunPending();
        const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");
        Testing::TestBlitManager::Create(MakeRef<GLWindowBuffer>(200u, 200u, format), format);
        const std::string walk = Testing::PC2ChainPayload(8, 6, {Frame(0), Frame(1), Frame(2)});
        Testing::PC2File file;
        // One payload serves two directions. The worker test asks for direction 1 and the others
        // for 0, and the same colours are expected from both.
        file.sections = {{"walkDIR0", walk}, {"walkDIR1", walk}};
        data.dir.WriteFile("Art/hero.pc2", file.Bytes());
        manager = GC::New<ArtArchiveManager>(data.fileSystem, 1.0f);
    }

    // Every frame holds the one texture, whose pixels at each frame's origin are that frame's.
    void ExpectUploaded(ImageChain* chain)
    {
        // A failed ASSERT returns from this helper only; the test that called it goes on.
        BufferImage* texture = chain->GetFrame(0, 0)->GetBufferImage();
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(dynamic_cast<GLTextureBuffer*>(texture->GetBuffer().Get()), nullptr);
        // The upload gives up the atlas in memory, so a surface that is still there means the
        // chain was not finished.
        EXPECT_EQ(static_cast<PC2ImageChain*>(chain)->GetSurface(), nullptr);
        const std::vector<std::uint32_t> colors = Testing::ReadColors(*texture);
        for (std::int32_t column = 0; column < 3; ++column)
        {
            Image* frame = chain->GetFrame(column, 0);
            EXPECT_EQ(frame->GetBufferImage(), texture);
            // Pixels are counted from the frame's origin in the atlas, over the box's full width:
            // frame 2 is compared over 6 columns.
            for (std::int32_t y = 0; y < 3; ++y)
                for (std::int32_t x = 0; x < 4 + column; ++x)
                    EXPECT_EQ(
                        colors[(frame->GetOriginY() + y) * texture->GetWidth() + frame->GetOriginX() + x],
                        FrameColor(static_cast<std::uint32_t>(column)))
                        << column;
            EXPECT_TRUE(frame->HitTest(frame->GetOriginX(), frame->GetOriginY(), 1, 1));
        }
    }

    Testing::DataFolder data;
    ArtArchiveManager* manager = nullptr;
};

TEST_F(PC2ChainDisplayTest, AChainAskedForOnTheMainThreadIsUploadedThere)
{
    ArtArchive* archive = manager->OpenArchive("Art/hero.pc2");
    ImageChain* chain = archive->GetImageChain("walk", 0, 0);
    ExpectUploaded(chain);

    // Finishing again changes nothing.
    BufferImage* texture = chain->GetFrame(0, 0)->GetBufferImage();
    chain->Finish();
    EXPECT_EQ(chain->GetFrame(2, 0)->GetBufferImage(), texture);

    // The atlas eight times enlarged, for a look by eye as well.
    window->PushPixelProjection();
    window->Context().ClearTransparent();
    auto* gl = static_cast<GLTextureBuffer*>(texture->GetBuffer().Get());
    gl->BindTexture();
    const float w = static_cast<float>(texture->GetWidth() * 8);
    const float h = static_cast<float>(texture->GetHeight() * 8);
    Testing::GLTestWindow::DrawTexturedQuad(0, 0, w, h, 1.0f, 1.0f);
    gl->UnbindTexture();
    window->DumpFrame();
    Image* frame = chain->GetFrame(1, 0);
    // At eight times the size, offset 12 is the middle of the box's second pixel in both
    // directions, as 12 / 8 = 1.5.
    EXPECT_EQ(window->ReadPixelFromTop(frame->GetOriginX() * 8 + 12, frame->GetOriginY() * 8 + 12),
              FrameColor(1));
}

TEST_F(PC2ChainDisplayTest, AChainBuiltOnTheWorkerIsDecodedThereAndUploadedOnTheMainThread)
{
    ArtArchive* archive = manager->OpenArchive("Art/hero.pc2");
    // Setting this is the lambda's last step on both of its paths. The main thread reads the
    // failure text only after seeing it set, which is what lets that text be a plain string.
    std::atomic<ImageChain*> loaded{nullptr};
    std::atomic<bool> decodedOnWorker{false};
    std::string failure;
    TaskQueue::GetWorker()->Post(GC::New<RunTask>(
        [&]
        {
            try
            {
                ImageChain* chain = archive->GetImageChain("walk", 1, 0);
                // Looked at on the worker, before the main thread is given the chain and can
                // upload it, which drops the surface.
                decodedOnWorker = static_cast<PC2ImageChain*>(chain)->GetSurface() != nullptr;
                loaded = chain;
            }
            catch (const std::exception& error)
            {
                failure = error.what();
                // A chain is handed over after a failure too, so that the wait below ends and the
                // error's text shows in the check that follows.
                loaded = archive->FindImageChain("walk", 1, 0);
            }
        }));
    ASSERT_TRUE(Testing::WaitFor([&] { return loaded.load() != nullptr; }));
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(decodedOnWorker.load()) << "the worker made the atlas in memory";
    // The test has not drained the main queue up to here, so the upload must still be pending.
    EXPECT_EQ(loaded.load()->GetFrame(0, 0)->GetBufferImage(), nullptr) << "uploaded off the main thread";
    ASSERT_TRUE(Testing::DrainMainThreadUntil(
        [&] { return loaded.load()->GetFrame(0, 0)->GetBufferImage() != nullptr; }));
    ExpectUploaded(loaded.load());
}

TEST_F(PC2ChainDisplayTest, AnAsynchronousRequestIsDeliveredUploadedOnTheMainThread)
{
    ArtArchive* archive = manager->OpenArchive("Art/hero.pc2");
    auto* requester = GC::New<Testing::ArtRequester>();
    archive->GetImageChainAsync("walk", 0, 0, Testing::ChainDelegate(requester));
    // The delivery is made on the main thread, so the test has to keep running that thread's queue
    // until it arrives.
    ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return !requester->deliveries.empty(); }));
    EXPECT_EQ(requester->deliveries[0].thread, std::this_thread::get_id());
    auto* chain = dynamic_cast<ImageChain*>(requester->deliveries[0].result);
    ASSERT_NE(chain, nullptr);
    // There is no further draining here: a chain has to be uploaded by the time it is delivered.
    ExpectUploaded(chain);
}

} // namespace
} // namespace Corvanth
