/*
 * Tests the loader that joins a file system with the codecs, its garbage-collected link to an art
 * archive manager, and the rule for how often art is halved. LoadImage and SaveImage take plain
 * names and resolve them in whichever file system the loader holds at that moment, so
 * SetFileSystem redirects later calls. The last test needs no loader: it calls ArtScaleReduction
 * directly and swaps the process-wide creature test that the function consults.
 */
#include "media/image/ImageLoader.h"

#include "media/support/MediaTestSupport.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "media/art/ArtArchiveManager.h"
#include "media/art/ArtHooks.h"
#include "platform/support/ImageTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::CollectWithRoots;
using Testing::DataFolder;
using Testing::ExpectThrowText;
using Testing::MakeImage;
using Testing::ReadColors;
using Testing::Rgba;

// The loader and the manager are made with GC::New, so their tests run on the collecting fixture.
class ImageLoaderTest : public Testing::CollectingTest
{
};

TEST_F(ImageLoaderTest, LoadsAndSavesThroughItsFileSystemUntilPointedElsewhere)
{
    DataFolder first;
    DataFolder second;
    // The second colour is already premultiplied: no channel exceeds its alpha of 64. That lets it
    // come back unchanged in the premultiplied mode checked below.
    const std::vector<std::uint32_t> colors{Rgba(10, 20, 30, 255), Rgba(0, 0, 64, 64)};
    ImageLoader* loader = GC::New<ImageLoader>(first.fileSystem);
    std::filesystem::create_directories(first.dir / "Gui/Art");
    loader->SaveImage("Gui/Art/Pic.PNG", MakeImage("rgba32", 2, 1, colors));
    EXPECT_TRUE(std::filesystem::exists(first.dir / "Gui/Art/Pic.PNG"));

    RefPtr<BufferImage> image;
    std::int32_t alpha = -1;
    loader->LoadImage("Gui/Art/Pic.PNG", image, {}, alpha);
    EXPECT_EQ(ReadColors(*image), colors);
    EXPECT_EQ(alpha, ImageCodec::kAlphaPremultiplied);

    // The second folder is empty, so the same name must now fail; an image or path remembered from
    // the first folder would show up here.
    loader->SetFileSystem(second.fileSystem, nullptr);
    ExpectThrowText<FileNotFoundException>([&] { loader->LoadImage("Gui/Art/Pic.PNG", image, {}, alpha); },
                                           "File 'Gui/Art/Pic.PNG' was not found.");
    // This file does not exist either, yet the error is about the format: the codec is chosen
    // before the file is looked up.
    ExpectThrowText<NotSupportedException>([&] { loader->LoadImage("Gui/Art/Pic", image, {}, alpha); },
                                           "Image format not supported.");
    ExpectThrowText<FileException>([&] { loader->SaveImage("../Pic.png", MakeImage("rgba32", 1, 1, {0})); },
                                   "Image file name leaves the data folder: '../Pic.png'.");
}

TEST_F(ImageLoaderTest, NullArgumentsAreRefused)
{
    DataFolder folder;
    EXPECT_THROW(GC::New<ImageLoader>(nullptr), NullPointerException);
    ImageLoader* loader = GC::New<ImageLoader>(folder.fileSystem);
    EXPECT_THROW(loader->SetFileSystem(nullptr, nullptr), NullPointerException);
    // A refused call leaves the previous file system in place.
    EXPECT_EQ(loader->GetFileSystem(), folder.fileSystem);
    EXPECT_THROW(loader->SaveImage("a.png", nullptr), NullPointerException);
    EXPECT_FALSE(std::filesystem::exists(folder.dir / "a.png"));
}

TEST_F(ImageLoaderTest, LoaderKeepsItsArtArchiveManagerAlive)
{
    DataFolder folder;
    auto* manager = GC::New<ArtArchiveManager>(folder.fileSystem, 2.0f);
    ImageLoader* loader = GC::New<ImageLoader>(folder.fileSystem, manager);
    // The loader is the one root passed in, so the manager survives only if the loader reports its
    // reference to the collector.
    CollectWithRoots(loader);
    EXPECT_EQ(GC::GetCollectedCount("art archive manager"), 0u);
    EXPECT_EQ(loader->GetArtArchiveManager()->GetArtScale(), 2.0f);

    // Passing null drops the manager along with the old file system, and the next collection must
    // free it.
    loader->SetFileSystem(folder.fileSystem, nullptr);
    CollectWithRoots(loader);
    EXPECT_EQ(GC::GetCollectedCount("art archive manager"), 1u);
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test that
// does not scan the rest of the path.
bool StartsWithCreatures(const std::string& path)
{
    return path.rfind("Art/Creatures/", 0) == 0;
}

// The expected halvings follow factor / scale: a quotient of 4 gives two, 2 gives one and the
// others give none, even 8 / 1 or 4 / 1.5. Creature art gets one halving fewer, but never less
// than zero.
TEST(ArtScaleReductionTest, HalvingsFollowFactorScaleAndCreatureArt)
{
    const struct
    {
        int factor;
        float scale;
        int plain;
        int creature;
    } cases[] = {
        {4, 1.0f, 2, 1}, {4, 2.0f, 1, 0},  {4, 1.5f, 0, 0}, {4, 3.0f, 0, 0}, {2, 1.0f, 1, 0},
        {2, 2.0f, 0, 0}, {2, 1.25f, 0, 0}, {1, 1.0f, 0, 0}, {3, 1.0f, 0, 0}, {8, 1.0f, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.factor << " at " << c.scale);
        // Without a test installed no path counts as creature art, so the wolf must get the plain
        // result.
        SetCreatureArtTest(nullptr);
        EXPECT_FALSE(IsCreatureArt("Art/Creatures/wolf.pc3"));
        EXPECT_EQ(ArtScaleReduction(c.factor, c.scale, "Art/Creatures/wolf.pc3"), c.plain);

        SetCreatureArtTest(StartsWithCreatures);
        EXPECT_EQ(ArtScaleReduction(c.factor, c.scale, "Art/Creatures/wolf.pc3"), c.creature);
        EXPECT_EQ(ArtScaleReduction(c.factor, c.scale, "Art/Items/sword.pc3"), c.plain);
    }
    // The installed test outlives this function, so it is removed to keep later tests independent
    // of it.
    SetCreatureArtTest(nullptr);
}

} // namespace
} // namespace Corvanth
