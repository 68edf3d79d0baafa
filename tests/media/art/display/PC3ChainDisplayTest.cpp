/*
 * Takes PC3 chains from an archive file to a GL texture and reads the result back. The fixture
 * builds a container from an index and three Walk members with the same frames. Loading a chain
 * decodes its frames into a surface in memory; finishing it turns that surface into one texture
 * shared by the frames and drops the surface. Loading may run on the worker, while finishing waits
 * for the main thread. The tests cover both kinds of request, picking a frame by a reference
 * string, and a window in sRGB mode.
 */
#include "core/CollectTestSupport.h"
#include "media/support/ArtTestSupport.h"
#include "core/Exceptions.h"
#include "media/image/ImageLoader.h"
#include "media/art/PC3Archive.h"
#include "media/art/PC3Image.h"
#include "media/art/PC3ImageChain.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLTextureBuffer.h"
#include "platform/gl/GLWindowBuffer.h"
#include "support/ExpectThrowText.h"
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

using Testing::ChainDelegate;
using Testing::Rgba;
using Testing::RunTask;

// The colour of frame (column, row): distinct per frame, translucent in column 2.
std::uint32_t FrameColor(std::uint32_t column, std::uint32_t row)
{
    // Column 2 keeps its channels below its alpha of 128, as premultiplied colour requires, so its
    // frames do not count as additive. Frame (1, 1) comes out as (120, 110, 200, 255).
    return column == 2 ? Rgba(20, 40 * row, 60, 128) : Rgba(60 + 60 * column, 40 + 70 * row, 200, 255);
}

class PC3ChainDisplayTest : public Testing::GLWindowTest
{
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        // Runs out what was queued before, so that the drains in the tests see only their own
        // work.
        TaskQueue::GetMainThreadQueue()->RunPending();
        const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");
        Testing::TestBlitManager::Create(MakeRef<GLWindowBuffer>(200u, 200u, format), format);

        // "Walk": 3 columns, 2 rows of 4 x 3 frames, each with a 3 x 2 box at (1, 1) in its colour.
        Testing::PC3Index index;
        // This is the outer size of a frame, larger than the box that holds its pixels; the frame
        // groups are the rows of a chain.
        index.frameWidth = 4;
        index.frameHeight = 3;
        index.frameGroups = 2;
        // Walk has to come first, because a reference that leaves out the chain's name picks the
        // first one. Idle is only listed; the container gets no frames for it.
        index.chains = {{"Walk", 3}, {"Idle", 1}};
        std::string walk;
        // Frames are stored row by row with the column running fastest. The six pixels of each
        // fill the box from (1, 1) to the exclusive corner (4, 3).
        for (std::uint32_t row = 0; row < 2; ++row)
            for (std::uint32_t column = 0; column < 3; ++column)
                walk += Testing::WriteFrame(Testing::EncodeFrame(
                    1, 1, 4, 3, 1, std::vector<std::uint32_t>(6, FrameColor(column, row))));
        // The member names carry direction and season: d2 is direction 2, s1 is season 1, and a
        // name without the s part is season 0.
        data.dir.WriteFile("Art/hero.pc3",
                           Testing::BuildContainer({{"index.pc3i", Testing::WriteIndex(index)},
                                                    {"Walk.d2.pc3", walk},
                                                    {"Walk.d0.s1.pc3", walk},
                                                    {"Walk.d0.pc3", walk}}));
        manager = GC::New<ArtArchiveManager>(data.fileSystem, 1.0f);
    }

    // Every frame holds the same texture, whose pixels at each frame's origin are that frame's.
    void ExpectFinished(ImageChain* chain)
    {
        // A failed ASSERT leaves this helper, not the test that called it.
        BufferImage* texture = chain->GetFrame(0, 0)->GetBufferImage();
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(dynamic_cast<GLTextureBuffer*>(texture->GetBuffer().Get()), nullptr);
        // Once the texture exists the surface must be gone, or the atlas would be held twice.
        EXPECT_EQ(static_cast<PC3ImageChain*>(chain)->GetSurface(), nullptr);
        const std::vector<std::uint32_t> colors = Testing::ReadColors(*texture);
        for (std::int32_t row = 0; row < 2; ++row)
            for (std::int32_t column = 0; column < 3; ++column)
            {
                Image* frame = chain->GetFrame(column, row);
                EXPECT_EQ(frame->GetBufferImage(), texture);
                for (std::int32_t y = 0; y < 2; ++y)
                    for (std::int32_t x = 0; x < 3; ++x)
                        EXPECT_EQ(
                            colors[(frame->GetOriginY() + y) * texture->GetWidth() + frame->GetOriginX() + x],
                            FrameColor(column, row))
                            << column << "," << row;
                // Origin plus (2, 1) is the far corner pixel of the 3 x 2 box. It counts as a hit
                // in column 2 as well, where alpha is only 128.
                EXPECT_TRUE(frame->HitTest(frame->GetOriginX() + 2, frame->GetOriginY() + 1, 1, 1));
            }
    }

    Testing::DataFolder data;
    ArtArchiveManager* manager = nullptr;
};

TEST_F(PC3ChainDisplayTest, AnAsynchronousChainIsDecodedOnTheWorkerAndUploadedOnTheMainThread)
{
    ArtArchive* archive = manager->OpenArchive("Art/hero.pc3");
    auto* requester = GC::New<Testing::ArtRequester>();
    archive->GetImageChainAsync("Walk", 2, 0, ChainDelegate(requester));
    // Nothing may arrive during the call itself: the chain is not loaded yet, and its delivery
    // needs the main queue to run.
    EXPECT_TRUE(requester->deliveries.empty());
    ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return !requester->deliveries.empty(); }));
    auto* chain = dynamic_cast<PC3ImageChain*>(requester->deliveries[0].result);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(requester->deliveries[0].thread, std::this_thread::get_id());
    EXPECT_EQ(requester->deliveries[0].name, "Walk");
    ExpectFinished(chain);
    // The frame's colour (20, 40, 60) under alpha 128 is translucent but must not be taken for
    // additive.
    EXPECT_EQ(chain->GetFrame(2, 1)->GetAlphaMode(), AlphaMode::Premultiplied);

    // Loaded and cached: answered at once; finishing twice changes nothing.
    BufferImage* texture = chain->GetFrame(0, 0)->GetBufferImage();
    archive->GetImageChainAsync("Walk", 2, 0, ChainDelegate(requester));
    // There is no draining between request and check, since a loaded chain is delivered inside the
    // call.
    ASSERT_EQ(requester->deliveries.size(), 2u);
    EXPECT_EQ(requester->deliveries[1].result, chain);
    EXPECT_EQ(chain->GetFrame(1, 1)->GetBufferImage(), texture);

    // Shown eight times enlarged, for a look by eye as well.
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
    // At eight times the size, offset 4 is the middle of the box's first pixel.
    EXPECT_EQ(window->ReadPixelFromTop(frame->GetOriginX() * 8 + 4, frame->GetOriginY() * 8 + 4),
              FrameColor(1, 0));
}

TEST_F(PC3ChainDisplayTest, AChainLoadedSynchronouslyOnTheWorkerIsUploadedOnTheMainThread)
{
    ArtArchive* archive = manager->OpenArchive("Art/hero.pc3");
    // Set last on either path of the lambda, this is the signal the main thread waits for; the
    // failure text is read only after it.
    std::atomic<ImageChain*> loaded{nullptr};
    std::string failure;
    TaskQueue::GetWorker()->Post(GC::New<RunTask>(
        [&]
        {
            try
            {
                // Off the main thread this returns a decoded chain that has no texture yet.
                loaded = archive->GetImageChain("Walk", 0, 1);
            }
            catch (const std::exception& error)
            {
                failure = error.what();
                // With no chain stored, the wait below would run to its limit and hide the error's
                // text.
                loaded = archive->FindImageChain("Walk", 0, 1);
            }
        }));
    ASSERT_TRUE(Testing::WaitFor([&] { return loaded.load() != nullptr; }));
    EXPECT_EQ(failure, "");
    EXPECT_EQ(loaded.load()->GetFrame(0, 0)->GetBufferImage(), nullptr) << "uploaded off the main thread";
    // Running the main queue lets the pending upload happen.
    ASSERT_TRUE(
        Testing::DrainMainThreadUntil([&] { return loaded.load()->GetFrame(0, 0)->GetBufferImage(); }));
    ExpectFinished(loaded.load());
}

TEST_F(PC3ChainDisplayTest, ArtReferencesNameAFrameOfAChain)
{
    auto* loader = GC::New<ImageLoader>(data.fileSystem, manager);
    ArtArchive* archive = manager->OpenArchive("Art/hero.pc3");
    // The parts are row, column, direction, chain name, season and path. GetFrame takes the column
    // first, so row 1 and column 2 become (2, 1).
    Image* image = loader->LoadNamedImage(ImageLoadOptions{}, "1;2;0;Walk;1;Art/hero.pc3");
    EXPECT_EQ(image, archive->GetImageChain("Walk", 0, 1)->GetFrame(2, 1));
    ExpectFinished(archive->GetImageChain("Walk", 0, 1));
    // The archive alone: row 0, column 0 of the first chain, direction 0, season 0.
    EXPECT_EQ(loader->LoadNamedImage(ImageLoadOptions{}, "Art/hero.pc3"),
              archive->GetImageChain("Walk", 0, 0)->GetFrame(0, 0));
    // A single part before the path is the row.
    EXPECT_EQ(loader->LoadNamedImage(ImageLoadOptions{}, "1;Art/hero.pc3"),
              archive->GetImageChain("Walk", 0, 0)->GetFrame(0, 1));
    // The empty name picks the first chain, and the season that was left out counts as 0.
    EXPECT_EQ(loader->LoadNamedImage(ImageLoadOptions{}, "0;1;2;;Art/hero.pc3"),
              archive->GetImageChain("Walk", 2, 0)->GetFrame(1, 0));

    // Columns run from 0 to 2 and rows from 0 to 1, so column 3 and row 2 are each one too far.
    for (const char* name : {"0;3;0;Walk;0;Art/hero.pc3", "2;0;0;Walk;0;Art/hero.pc3"})
        Testing::ExpectThrowText<FileException>([&] { loader->LoadNamedImage(ImageLoadOptions{}, name); },
                                                "Failed to load image.");
    // The index lists the chain, but no member holds direction 5, so this fails on the chain and
    // not on the frame.
    Testing::ExpectThrowText<InvalidOperationException>(
        [&] { loader->LoadNamedImage(ImageLoadOptions{}, "0;0;5;Walk;0;Art/hero.pc3"); },
        "Requested image chain 'Walk' not found in 'Art/hero.pc3'.");
    EXPECT_THROW(loader->LoadNamedImage(ImageLoadOptions{}, "x;Art/hero.pc3"), std::invalid_argument);
    // A path that ends in capitals is not taken for a PC3 archive.
    Testing::ExpectThrowText<NotSupportedException>(
        [&] { loader->LoadNamedImage(ImageLoadOptions{}, "0;Art/hero.PC3"); }, "Image format not supported.");
}

TEST_F(PC3ChainDisplayTest, AnSrgbWindowGetsAnSrgbSurface)
{
    if (!window->Context().SupportsSrgb())
        GTEST_SKIP() << "no sRGB frame buffers on this driver";
    // This has to precede Load, which picks the surface's format by the window's mode.
    window->Context().SetSrgb(true);
    ArtArchive* archive = manager->OpenArchive("Art/hero.pc3");
    // FindImageChain hands the chain over without loading it, and Load leaves it unfinished, so
    // its surface can be examined. GetImageChain would finish it on this thread and drop the
    // surface.
    auto* chain = static_cast<PC3ImageChain*>(archive->FindImageChain("Walk", 0, 0));
    chain->Load();
    EXPECT_EQ(chain->GetSurface()->GetFormat(), PixelFormat::FromName("gl-srgba8"));
    // Opaque pixels stay as they are; the translucent ones are corrected.
    const std::vector<std::uint32_t> colors = Testing::ReadColors(*chain->GetSurface());
    Image* opaque = chain->GetFrame(0, 0);
    EXPECT_EQ(colors[opaque->GetOriginY() * chain->GetSurface()->GetWidth() + opaque->GetOriginX()],
              FrameColor(0, 0));
    Image* glass = chain->GetFrame(2, 0);
    EXPECT_NE(colors[glass->GetOriginY() * chain->GetSurface()->GetWidth() + glass->GetOriginX()],
              FrameColor(2, 0));
    // Finishing drops the surface, so the checks that read it stand above.
    chain->Finish();
    // The mode is put back before the last check; the finished texture must keep its sRGB format
    // all the same.
    window->Context().SetSrgb(false);
    EXPECT_EQ(chain->GetFrame(0, 0)->GetBufferImage()->GetFormat(), PixelFormat::FromName("gl-srgba8"));
}

} // namespace
} // namespace Corvanth
