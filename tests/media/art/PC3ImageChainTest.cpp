/*
 * Checks how the frames of an image chain are decoded into one shared surface and how failures
 * reach the caller. The fixture writes an archive with an index and chain members, and
 * FindImageChain then gives a chain that isn't loaded yet. Load decodes the frames, places their
 * boxes on the surface and builds the hit mask, whereas GetImageChain finds and loads in one call.
 * Asynchronous requests load elsewhere and deliver through the main thread's queue, so a test has
 * to drain that queue before it sees the result.
 */
#include "media/art/PC3ImageChain.h"

#include "core/CollectTestSupport.h"
#include "media/support/ArtTestSupport.h"
#include "core/Exceptions.h"
#include "data/zgf/ZgfTestArchive.h"
#include "media/art/PC3Archive.h"
#include "media/art/PC3Image.h"
#include "platform/image/ImageAlphaHitTest.h"
#include "support/ExpectThrowText.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ChainDelegate;
using Testing::PC3Index;
using Testing::Rgba;
using Members = std::vector<std::pair<std::string, std::string>>;

// Decoding only: these chains are loaded but never finished (finishing needs OpenGL).
class PC3ImageChainTest : public Testing::CollectingTest
{
protected:
    // Runs what earlier tests left in the main thread's queue, so that no stale delivery turns up
    // in the middle of this test.
    void SetUp() override { TaskQueue::GetMainThreadQueue()->RunPending(); }

    PC3Archive* Open(const PC3Index& index, const Members& chains, float artScale = 1.0f)
    {
        Members members = chains;
        // The index goes in after the chain members, so reading it must not depend on its being
        // the first member.
        members.emplace_back("index.pc3i", Testing::WriteIndex(index));
        const std::string path = "Art/chain" + std::to_string(m_count++) + ".pc3";
        data.dir.WriteFile(path, Testing::BuildContainer(members));
        // Each call makes a new manager, as the art scale is fixed when the manager is built. The
        // scale and the zoom in the index together decide the size of the pixels.
        manager = GC::New<ArtArchiveManager>(data.fileSystem, artScale);
        return static_cast<PC3Archive*>(manager->OpenArchive(path));
    }

    // Rows become the frame groups, which hold for the whole archive, and columns become the frame
    // count of the one chain. Zoom 1 at art scale 1.0 means one pixel for each unit.
    static PC3Index Index(std::uint16_t width, std::uint16_t height, std::uint16_t rows,
                          const std::string& chain, std::uint16_t columns, std::uint8_t zoom = 1)
    {
        PC3Index index;
        index.zoom = zoom;
        index.frameWidth = width;
        index.frameHeight = height;
        index.frameGroups = rows;
        index.chains = {{chain, columns}};
        return index;
    }

    // The surface pixel at a frame's origin plus (x, y).
    static std::uint32_t FramePixel(PC3ImageChain* chain, std::int32_t column, std::int32_t row,
                                    std::uint32_t x = 0, std::uint32_t y = 0)
    {
        Image* frame = chain->GetFrame(column, row);
        const std::vector<std::uint32_t> colors = Testing::ReadColors(*chain->GetSurface());
        // Pixels lie row by row, so the index is y times the surface width plus x. In a surface 8
        // pixels wide, a frame with its origin at (2, 2) has its pixel (3, 1) at 3 * 8 + 5 = 29.
        // The chain must be loaded, since there is no surface before that.
        return colors[(frame->GetOriginY() + y) * chain->GetSurface()->GetWidth() + frame->GetOriginX() + x];
    }

    Testing::DataFolder data;
    ArtArchiveManager* manager = nullptr;

private:
    int m_count = 0;
};

TEST_F(PC3ImageChainTest, FramesAreReadRowByRowIntoOneSurface)
{
    // Two columns and three rows; frame i is solid in colour i.
    std::string member;
    // The left edge of the box changes with the column, so a swap of rows and columns would show
    // in the rectangle as well as in the colour. Frame 3 belongs at column 1, row 1, with red 40.
    for (std::uint32_t i = 0; i < 6; ++i)
        member += Testing::WriteFrame(
            Testing::SolidFrame(static_cast<std::uint16_t>(i % 2), 1, Rgba(10 * (i + 1), 0, 0, 255)));
    PC3Archive* archive = Open(Index(4, 3, 3, "Hero", 2), {{"Hero.d3.s2.pc3", member}});
    auto* chain = static_cast<PC3ImageChain*>(archive->FindImageChain("Hero", 3, 2));
    ASSERT_NE(chain, nullptr);
    // Finding a chain doesn't decode it; that is left to Load.
    EXPECT_FALSE(chain->IsLoaded());
    chain->Load();
    EXPECT_TRUE(chain->IsLoaded());
    ASSERT_NE(chain->GetSurface(), nullptr);
    EXPECT_EQ(chain->GetSurface()->GetFormat(), PixelFormat::FromName("gl-rgba8"));
    for (std::uint32_t i = 0; i < 6; ++i)
    {
        const std::int32_t column = static_cast<std::int32_t>(i % 2);
        const std::int32_t row = static_cast<std::int32_t>(i / 2);
        Image* frame = chain->GetFrame(column, row);
        ASSERT_NE(dynamic_cast<PC3Image*>(frame), nullptr);
        EXPECT_EQ(frame->GetWidth(), 4);
        EXPECT_EQ(frame->GetHeight(), 3);
        // The stored box is 2 units wide and 1 high inside the 4 x 3 frame. In column 1 it reaches
        // from (1, 1) to (3, 2), with the right and bottom edges exclusive.
        EXPECT_EQ(frame->GetInnerRectangle(),
                  (Image::InnerRectangle{float(column), 1, float(column + 2), 2}));
        EXPECT_EQ(FramePixel(chain, column, row), Rgba(10 * (i + 1), 0, 0, 255)) << i;
        EXPECT_EQ(FramePixel(chain, column, row, 1), Rgba(10 * (i + 1), 0, 0, 255)) << i;
        // One unit of border: the pixel before the origin belongs to no frame.
        EXPECT_TRUE(chain->GetHitMask()->GetBit(frame->GetOriginX(), frame->GetOriginY()));
        EXPECT_FALSE(chain->GetHitMask()->GetBit(frame->GetOriginX() - 1, frame->GetOriginY()));
    }
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The surface size that follows depends on how the boxes are packed and is left open.
    EXPECT_EQ(GetLastErrorMessage().rfind("LoadComplete - " + archive->GetName() +
                                              " - Hero - zoom 1 - chain width 4 "
                                              "height 3 - surface width ",
                                          0),
              0u)
        << GetLastErrorMessage();
    // A second load does nothing; the chain stays as it is.
    BufferImage* surface = chain->GetSurface();
    chain->Load();
    EXPECT_EQ(chain->GetSurface(), surface);
}

TEST_F(PC3ImageChainTest, AnEmptyFrameTakesTwoUnitsAndTheScaleMultipliesPositions)
{
    const std::string empty = Testing::WriteFrame(Testing::PC3FrameSections{});
    PC3Archive* archive = Open(Index(4, 4, 1, "Blank", 1), {{"Blank.d0.pc3", empty}});
    auto* blank = static_cast<PC3ImageChain*>(archive->FindImageChain("Blank", 0, 0));
    blank->Load();
    // An empty box still gets its border of one unit on each side, which makes 2 x 2 pixels at
    // scale 1 and puts the origin at (1, 1).
    EXPECT_EQ(blank->GetSurface()->GetWidth(), 2u);
    EXPECT_EQ(blank->GetSurface()->GetHeight(), 2u);
    EXPECT_EQ(blank->GetFrame(0, 0)->GetOriginX(), 1);

    // Stored at zoom 2 and shown at art scale 2.0: scale 2, no halving.
    const std::uint32_t color = Rgba(5, 6, 7, 255);
    // The box is 2 x 1 units at two pixels a unit, so 4 x 2 pixels and eight colours.
    const std::string frame =
        Testing::WriteFrame(Testing::EncodeFrame(0, 0, 2, 1, 2, std::vector<std::uint32_t>(8, color)));
    archive = Open(Index(2, 1, 1, "Big", 1, 2), {{"Big.d0.pc3", frame}}, 2.0f);
    ASSERT_EQ(archive->GetScale(), 2u);
    auto* big = static_cast<PC3ImageChain*>(archive->FindImageChain("Big", 0, 0));
    big->Load();
    Image* image = big->GetFrame(0, 0);
    EXPECT_EQ(image->GetOriginX(), 2) << "scale x (x + 1)";
    EXPECT_EQ(image->GetOriginY(), 2);
    EXPECT_EQ(image->GetZoom(), 2);
    EXPECT_EQ(image->GetWidth(), 2);
    // The frame stays 2 units wide for layout, while its outer width counts pixels: 2 * 2 = 4.
    EXPECT_EQ(image->GetOuterWidth(), 4);
    // Two units of box and two of border, times scale 2, give 8 pixels.
    EXPECT_EQ(big->GetSurface()->GetWidth(), 8u);
    // Pixel (3, 1) is the last of the 4 x 2 box, so the box was decoded at its full size.
    EXPECT_EQ(FramePixel(big, 0, 0, 3, 1), color);
}

TEST_F(PC3ImageChainTest, SurfacesPastTheTextureLimitAreRefused)
{
    // 20000 units at scale 2 is more than 32768 pixels; the sections are empty, so only the box counts.
    Testing::PC3FrameSections wide{0, 0, 20000, 1, "", "", "", ""};
    // With the border the width is (20000 + 2) * 2 = 40004 pixels, past the limit on width alone.
    PC3Archive* archive =
        Open(Index(20000, 1, 1, "Wide", 1, 2), {{"Wide.d0.pc3", Testing::WriteFrame(wide)}}, 2.0f);
    Testing::ExpectThrowText<FileException>([&] { archive->GetImageChain("Wide", 0, 0); },
                                            "Image chain is larger than the texture limit.");
}

// An archive of a few kilobytes: one 16000 x 16000 box stored at zoom 2 and shown at art scale
// 2.0, so scale 2. Each side of its surface (32004 pixels) fits a texture, but the surface would
// take 4 GiB, zero-filled before a pixel is decoded. Refused before anything is allocated, it
// fails the same way with little address space.
TEST_F(PC3ImageChainTest, ASurfacePastTheDecodedSurfaceBudgetIsRefusedBeforeItIsAllocated)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#else
    // Every one of the 32000 rows ends with a command (end of row, 3), four commands a byte.
    Testing::PC3FrameSections huge{0, 0, 16000, 16000, std::string(8000, '\xFF'), "", "", ""};
    PC3Archive* archive =
        Open(Index(16000, 16000, 1, "Huge", 1, 2), {{"Huge.d0.pc3", Testing::WriteFrame(huge)}}, 2.0f);
    ASSERT_EQ(archive->GetScale(), 2u);
    ImageChain* chain = archive->FindImageChain("Huge", 0, 0);
    ASSERT_NE(chain, nullptr);
    // Each side is (16000 + 2) * 2 = 32004 pixels. At 4 bytes a pixel that is 4,097,024,064 bytes,
    // about 3907.2 MiB, which the message rounds up to 3908.
    const std::string expected = "PC3 image chain 'Huge' d0 of '" + archive->GetName() +
                                 "' is too large: 32004 x 32004 pixels of 4 bytes take 3908 MiB, more "
                                 "than the 1024 MiB that one decoded surface may take.";
    // In this style the child process starts the test program afresh and runs this test up to the
    // statement below. The lowered address space limit applies to the child, so the other tests
    // keep theirs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = 2048ull << 20;
            setrlimit(RLIMIT_AS, &limit);
            try
            {
                // With 2048 MiB of address space a surface of 3908 MiB can't be allocated, so a
                // check that came too late would show as bad_alloc.
                chain->Load();
            }
            catch (const BadImageFormatException& error)
            {
                std::fprintf(stderr, "%s\n", error.what());
                // The exit codes tell the outcomes apart: 0 for the expected message, 1 for
                // another text, 2 for a failed allocation and 3 for a load that didn't throw.
                std::_Exit(error.what() == expected ? 0 : 1);
            }
            catch (const std::bad_alloc&)
            {
                std::_Exit(2);
            }
            std::_Exit(3);
        },
        testing::ExitedWithCode(0), "");
#endif
}

TEST_F(PC3ImageChainTest, AFailedChainIsNotCachedAndItsErrorStaysWithIt)
{
    std::string broken = Testing::WriteFrame(Testing::SolidFrame(0, 0, Rgba(1, 1, 1, 255)));
    // Two bytes less leave the frame incomplete, so the chain is found but its decoding runs out
    // of data.
    broken.resize(broken.size() - 2);
    PC3Archive* archive = Open(Index(2, 1, 1, "Bad", 1), {{"Bad.d0.pc3", broken}});
    // This puts the chain in the cache before it is loaded, so the GetImageChain call below loads
    // and fails on this same object.
    ImageChain* first = archive->FindImageChain("Bad", 0, 0);
    Testing::ExpectThrowText<FileException>([&] { archive->GetImageChain("Bad", 0, 0); },
                                            "Unable to completely read.");
    // Whoever still holds the failed chain hears the same error again.
    Testing::ExpectThrowText<FileException>([&] { first->Load(); }, "Unable to completely read.");
    // The failure took the chain out of the cache, so the next search makes a new one, which can
    // be tried afresh.
    ImageChain* second = archive->FindImageChain("Bad", 0, 0);
    EXPECT_NE(second, first) << "the failed chain stayed in the cache";
    EXPECT_FALSE(second->IsLoaded());
}

TEST_F(PC3ImageChainTest, AFailedAsynchronousChainIsDeliveredAsNullOnTheMainThread)
{
    std::string broken = Testing::WriteFrame(Testing::SolidFrame(0, 0, Rgba(1, 1, 1, 255)));
    broken.resize(broken.size() - 2);
    PC3Archive* archive = Open(Index(2, 1, 1, "Bad", 1), {{"Bad.d1.pc3", broken}});
    auto* requester = GC::New<Testing::ArtRequester>();
    // The loader reports the reason on stderr, as the delegate gets a null chain and no error
    // text.
    testing::internal::CaptureStderr();
    archive->GetImageChainAsync("Bad", 1, 0, ChainDelegate(requester));
    // Deliveries wait in the main thread's queue, which isn't run before the drain below, so even
    // a fast failure can't arrive inside the call.
    EXPECT_TRUE(requester->deliveries.empty());
    ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return !requester->deliveries.empty(); }));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Async loader failed on Bad in " + archive->GetName()), std::string::npos)
        << errors;
    ASSERT_EQ(requester->deliveries.size(), 1u);
    EXPECT_EQ(requester->deliveries[0].result, nullptr);
    EXPECT_EQ(requester->deliveries[0].name, "Bad");
    EXPECT_EQ(requester->deliveries[0].sender, archive);
    // The delivery has to run on the thread that drains the queue, not on the one that did the
    // loading.
    EXPECT_EQ(requester->deliveries[0].thread, std::this_thread::get_id());

    // Missing chains are answered at once.
    archive->GetImageChainAsync("Nothing", 0, 0, ChainDelegate(requester));
    // There is no drain before this check, so the answer must have come during the call itself.
    ASSERT_EQ(requester->deliveries.size(), 2u);
    EXPECT_EQ(requester->deliveries[1].result, nullptr);
    EXPECT_EQ(requester->deliveries[1].name, "Nothing");
}

TEST_F(PC3ImageChainTest, NullArgumentsAreRefused)
{
    // The archive has an index but no chain member, because the chains below are constructed
    // directly. The first lacks its stream and the second its archive.
    PC3Archive* archive = Open(Index(2, 1, 1, "Hero", 1), {});
    EXPECT_THROW(GC::New<PC3ImageChain>("Hero", nullptr, 0, 2, 1, 1, 1, archive), NullPointerException);
    EXPECT_THROW(
        GC::New<PC3ImageChain>("Hero", RefPtr<Stream>(Testing::StreamOver("x")), 0, 2, 1, 1, 1, nullptr),
        NullPointerException);
}

} // namespace
} // namespace Corvanth
