/*
 * Shows PC1 pictures through the art archive and a GL texture, once with and once without an art
 * database entry. The fixture writes the same picture under two names, of which only 5.pc1 has an
 * entry, then loads the database and installs the load-options hook before a test opens an
 * archive. The entry crops its picture to 40 x 50 and gives it an anchor, while the other picture
 * keeps its 48 x 60 pixels. Hook, database and working directory outlive a single test, so
 * TearDown has to undo all three.
 */
#include "core/CollectTestSupport.h"
#include "media/support/ArtTestSupport.h"
#include "media/art/ArtDatabase.h"
#include "media/art/ArtHooks.h"
#include "media/image/ImageCodec.h"
#include "media/art/PC1Archive.h"
#include "platform/gl/GLTextureBuffer.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/image/Image.h"
#include "support/ArtDatabaseFile.h"
#include "support/gl/GLTestWindow.h"
#include "support/gl/TestBlitManager.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Rgba;

// The two colours differ clearly in each channel, so a sampled pixel shows which part of the
// picture it comes from.
constexpr std::uint32_t kKept = Rgba(200, 40, 16, 255);
constexpr std::uint32_t kCropped = Rgba(16, 200, 248, 255);

// The picture is 48 x 60: its top-left 40 x 50 part in one colour, the rest in another, with a
// marker pixel at (39, 49) so that a crop off by one shows.
std::vector<std::uint32_t> PictureColors()
{
    std::vector<std::uint32_t> colors(48 * 60);
    for (std::uint32_t y = 0; y < 60; ++y)
        for (std::uint32_t x = 0; x < 48; ++x)
            colors[y * 48 + x] = x < 40 && y < 50 ? kKept : kCropped;
    // This is the last pixel a 40 x 50 crop keeps; a crop one row or column short loses it.
    colors[49 * 48 + 39] = Rgba(248, 252, 248, 255);
    return colors;
}

// Runs inside the data folder, which also holds "Data/Art.frc" for the load-options hook.
class PC1ArchiveDisplayTest : public Testing::GLWindowTest
{
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");
        Testing::TestBlitManager::Create(MakeRef<GLWindowBuffer>(200u, 200u, format), format);
        // Taken before the directory changes, since TearDown has to return there.
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(data.dir.Path());
        // The entry names the file and the 40 x 50 size to keep. It has to be on disk before Load
        // reads it.
        Testing::WriteArtDatabase(data.dir / "Data/Art.frc",
                                  "INSERT INTO entries VALUES (1, 3005, 'troll');"
                                  "INSERT INTO entry_files VALUES (1, 'ArtDir/3/5.pc1', 40, 50);");
        ArtDatabase::Load();
        SetPC1LoadOptionsHook(&PC1Archive::FillOptionsFromArtDatabase);
        std::filesystem::create_directories(data.dir / "ArtDir/3");
        // Both files get identical pixels, so a difference between the two tests stems from the
        // entry.
        for (const char* name : {"ArtDir/3/5.pc1", "ArtDir/3/9.pc1"})
            ImageCodec::ForExtension(name)->SaveFile(data.PathOf(name),
                                                     Testing::MakeImage("rgba32", 48, 60, PictureColors()));
        manager = GC::New<ArtArchiveManager>(data.fileSystem, 1.0f);
    }
    void TearDown() override
    {
        // The hook that draws on the database goes before the database does, and the data folder
        // is left while it still exists, as the fixture's members are destroyed only after
        // TearDown.
        SetPC1LoadOptionsHook(nullptr);
        ArtDatabase::Clear();
        std::filesystem::current_path(m_previous);
        GLWindowTest::TearDown();
    }

    Testing::DataFolder data;
    ArtArchiveManager* manager = nullptr;

private:
    std::filesystem::path m_previous;
};

TEST_F(PC1ArchiveDisplayTest, CreatureArtIsCroppedAndAnchoredFromItsArtEntry)
{
    auto* archive = dynamic_cast<PC1Archive*>(manager->OpenArchive("ArtDir/3/5.pc1"));
    ASSERT_NE(archive, nullptr);
    ImageChain* chain = archive->GetImageChain("bitmap", 0, 0);
    EXPECT_EQ(std::make_tuple(chain->GetWidth(), chain->GetHeight(), chain->GetColumns(), chain->GetRows()),
              std::make_tuple(40, 50, 1, 1));
    Image* frame = chain->GetFrame(0, 0);
    ASSERT_NE(frame, nullptr);
    BufferImage* texture = frame->GetBufferImage();
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(dynamic_cast<GLTextureBuffer*>(texture->GetBuffer().Get()), nullptr);
    const std::vector<std::uint32_t> colors = Testing::ReadColors(*texture);
    // The texture may be wider than the picture, so rows are found by the texture's own width.
    ASSERT_GE(texture->GetWidth(), 40u);
    EXPECT_EQ(colors[0], kKept);
    EXPECT_EQ(colors[49 * texture->GetWidth() + 39], Rgba(248, 252, 248, 255));
    std::int32_t x = 0;
    std::int32_t y = 0;
    ASSERT_TRUE(archive->GetAnimationOffset("ul", x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));
    // The offset depends on the key: this one lies at the crop's full width of 40 and at row 34 of
    // its 50.
    ASSERT_TRUE(archive->GetAnimationOffset("dr", x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(40, 34));

    // Each request reads the picture again and replaces the frame.
    EXPECT_EQ(archive->GetImageChain("bitmap", 0, 0), chain);
    EXPECT_NE(chain->GetFrame(0, 0), nullptr);

    window->PushPixelProjection();
    window->Context().ClearTransparent();
    // Fetched from the chain anew, because the second request replaced the frame; the earlier
    // frame and texture pointers are no longer the chain's.
    auto* gl = static_cast<GLTextureBuffer*>(chain->GetFrame(0, 0)->GetBufferImage()->GetBuffer().Get());
    gl->BindTexture();
    // These coordinates end with the picture and leave out what the texture holds beyond 40 x 50.
    const float u = 40.0f / static_cast<float>(gl->GetWidth());
    const float v = 50.0f / static_cast<float>(gl->GetHeight());
    // The picture is drawn four times enlarged, so window point (80, 100) shows picture pixel (20,
    // 25), inside the kept part.
    Testing::GLTestWindow::DrawTexturedQuad(0, 0, 160, 200, u, v);
    gl->UnbindTexture();
    window->DumpFrame();
    EXPECT_EQ(window->ReadPixelFromTop(10, 10), kKept);
    EXPECT_EQ(window->ReadPixelFromTop(80, 100), kKept);
}

TEST_F(PC1ArchiveDisplayTest, OtherPicturesAreShownWholeWithoutAnAnchorAndAnsweredAtOnce)
{
    ArtArchive* archive = manager->OpenArchive("ArtDir/3/9.pc1");
    auto* requester = GC::New<Testing::ArtRequester>();
    archive->GetImageChainAsync("bitmap", 0, 0, Testing::ChainDelegate(requester));
    // Checked without draining a task queue: the delivery has to happen inside the request.
    ASSERT_EQ(requester->deliveries.size(), 1u);
    auto* chain = dynamic_cast<ImageChain*>(requester->deliveries[0].result);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(std::make_pair(chain->GetWidth(), chain->GetHeight()), std::make_pair(48, 60));
    const std::vector<std::uint32_t> colors = Testing::ReadColors(*chain->GetFrame(0, 0)->GetBufferImage());
    // Pixel (47, 59) is the last one of the whole picture and lies outside the 40 x 50 part, so it
    // is there only if nothing was cropped.
    EXPECT_EQ(colors[59 * chain->GetFrame(0, 0)->GetBufferImage()->GetWidth() + 47], kCropped);
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Without an entry there is no anchor, and the answer is false.
    EXPECT_FALSE(archive->GetAnimationOffset("dr", x, y));
}

} // namespace
} // namespace Corvanth
