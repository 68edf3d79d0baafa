/*
 * Covers what the image codecs share: choosing one from a file name, reporting load failures, and
 * keeping saved files inside the data folder. ForExtension turns a name into a fresh codec or
 * throws, and LoadFile or SaveFile then works on a Path, which joins a file system and a name. The
 * tests compare exact error texts, so rewording a message means changing it here too. SaveFile
 * confines names to the mounted root unless the caller passes SaveTarget::Trusted.
 */
#include "media/image/ImageCodec.h"

#include "media/support/MediaTestSupport.h"
#include "core/Exceptions.h"
#include "media/image/BmpCodec.h"
#include "media/image/FsaCodec.h"
#include "media/image/PC1Codec.h"
#include "media/image/PngCodec.h"
#include "media/movie/VideoCodec.h"
#include "platform/support/ImageTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::DataFolder;
using Testing::ExpectThrowText;
using Testing::MakeImage;
using Testing::ReadColors;
using Testing::Rgba;

// One value per outcome of ForExtension. The two PNG kinds share a class and differ in a flag;
// None marks names for which the call must throw.
enum class Kind
{
    Bmp,
    Fsa,
    PC1,
    Png,
    PngPremultiplied,
    Video,
    None,
};

// Tries one dynamic_cast after another. A null codec fails each cast and so comes out as None.
Kind KindOf(const RefPtr<ImageCodec>& codec)
{
    if (dynamic_cast<BmpCodec*>(codec.Get()))
        return Kind::Bmp;
    if (dynamic_cast<FsaCodec*>(codec.Get()))
        return Kind::Fsa;
    if (dynamic_cast<PC1Codec*>(codec.Get()))
        return Kind::PC1;
    if (dynamic_cast<VideoCodec*>(codec.Get()))
        return Kind::Video;
    if (auto* png = dynamic_cast<PngCodec*>(codec.Get()))
        return png->IsPremultiplied() ? Kind::PngPremultiplied : Kind::Png;
    return Kind::None;
}

TEST(ImageCodecTest, ForExtensionPicksTheCodecWithoutRegardToCase)
{
    // The last dot decides: "dir.v2/x.PnG" is a PNG in spite of the dot in its folder, while
    // "x.png.txt" is not an image.
    const struct
    {
        const char* name;
        Kind kind;
    } cases[] = {
        {"Gui/Art/a.bmp", Kind::Bmp},
        {"shot.FSA", Kind::Fsa},
        {"x.png", Kind::Png},
        {"dir.v2/x.PnG", Kind::Png},
        {"x.pngp", Kind::PngPremultiplied},
        {"X.PNGP", Kind::PngPremultiplied},
        {"x", Kind::None},
        {"x.", Kind::None},
        {"x.jpg", Kind::None},
        {"x.png.txt", Kind::None},
        {"ArtDir/3/5.pc1", Kind::PC1},
        {"ART.PC1", Kind::PC1},
        {"Gui/Art/Login Wallpaper.AVI", Kind::Video},
        {"archive.pc3", Kind::None},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An unsupported name throws instead of giving a null codec, so these cases must leave the
        // loop before KindOf.
        if (c.kind == Kind::None)
        {
            ExpectThrowText<NotSupportedException>([&] { ImageCodec::ForExtension(c.name); },
                                                   "Image format not supported.");
            continue;
        }
        const RefPtr<ImageCodec> codec = ImageCodec::ForExtension(c.name);
        EXPECT_EQ(KindOf(codec), c.kind);
        EXPECT_EQ(codec->IsVideo(), c.kind == Kind::Video);
        // Every call makes a codec of its own.
        EXPECT_NE(ImageCodec::ForExtension(c.name).Get(), codec.Get());
    }
}

TEST(ImageCodecTest, ExtensionIsTheTextAfterTheLastDotAndOnlyLowerCaseAviIsVideo)
{
    // Folders are not split off first, so "dir.d/file" yields "d/file". GetFileExtension keeps the
    // case and IsVideoFile compares it exactly, so "LOGIN.AVI" is no video here even though
    // ForExtension ignores case.
    const struct
    {
        const char* path;
        const char* extension;
        bool video;
    } cases[] = {
        {"a.b.c", "c", false},
        {"noext", "", false},
        {"trailing.", "", false},
        {"dir.d/file", "d/file", false},
        {"Gui/Art/Login Wallpaper.avi", "avi", true},
        {"LOGIN.AVI", "AVI", false},
        {"x.Avi", "Avi", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ImageCodec::GetFileExtension(c.path), c.extension);
        EXPECT_EQ(ImageCodec::IsVideoFile(c.path), c.video);
    }
}

TEST(ImageCodecTest, LoadFileReportsMissingFilesAndNullPaths)
{
    DataFolder folder;
    RefPtr<BufferImage> image = MakeImage("rgba32", 1, 1, {0});
    std::int32_t alpha = -1;
    // The text names the path as the caller gave it, without the temporary folder in front.
    ExpectThrowText<FileNotFoundException>(
        [&] { ImageCodec::ForExtension("a.png")->LoadFile(folder.PathOf("missing.png"), image, {}, alpha); },
        "File 'missing.png' was not found.");
    EXPECT_THROW(ImageCodec::ForExtension("a.png")->LoadFile(nullptr, image, {}, alpha),
                 NullPointerException);
}

TEST(ImageCodecTest, FailedLoadLeavesNoImage)
{
    DataFolder folder;
    folder.dir.WriteFile("bad.bmp", std::string(60, 'x'));
    // The image starts out set, so finding it empty afterwards proves that the failed load cleared
    // it.
    RefPtr<BufferImage> image = MakeImage("rgba32", 1, 1, {0});
    std::int32_t alpha = -1;
    EXPECT_THROW(ImageCodec::ForExtension("bad.bmp")->LoadFile(folder.PathOf("bad.bmp"), image, {}, alpha),
                 BadImageFormatException);
    EXPECT_FALSE(image);
}

TEST(ImageCodecTest, FileOfFourGibibytesIsRefusedBeforeReading)
{
    DataFolder folder;
    const auto big = folder.dir / "big.png";
    // Writing one byte creates the file, and the temporary stream closes at the end of the
    // statement, before the file is resized.
    std::ofstream(big).put('\x89');
    // A sparse file: no disk space is used.
    std::filesystem::resize_file(big, ImageCodec::kMaxFileSize);
    RefPtr<BufferImage> image;
    std::int32_t alpha = -1;
    // A file of exactly kMaxFileSize bytes is already refused, so the largest loadable size is
    // below it.
    ExpectThrowText<FileException>(
        [&] { ImageCodec::ForExtension("big.png")->LoadFile(folder.PathOf("big.png"), image, {}, alpha); },
        "File is too big to fit in memory on this platform.");
}

TEST(ImageCodecTest, SaveFileKeepsUntrustedNamesInsideTheRoot)
{
    DataFolder folder;
    // The root is a folder inside the temporary one, so a name that escapes would land at
    // outside.png, where the test can look for it.
    std::filesystem::create_directories(folder.dir / "root");
    auto fileSystem = MakeRef<VirtualFileSystem>();
    fileSystem->Mount(MakeRef<NativeFileSystem>((folder.dir / "root").string()));
    const RefPtr<BufferImage> image = MakeImage("rgba32", 2, 2, {Rgba(1, 2, 3, 255), 0, 0, 0});
    const std::string outside = (folder.dir / "outside.png").string();
    // The ways out tried are a parent step, an absolute path, a parent step hidden behind a
    // subfolder, a drive prefix and a backslash. Each ends in ".png", so ForExtension succeeds and
    // the refusal must come from SaveFile.
    for (const std::string& name :
         {std::string("../outside.png"), outside, std::string("sub/../../outside.png"),
          std::string("c:outside.png"), std::string("..\\outside.png")})
    {
        SCOPED_TRACE(name);
        ExpectThrowText<FileException>(
            [&] { ImageCodec::ForExtension(name)->SaveFile(MakeRef<Path>(fileSystem, name), image); },
            "Image file name leaves the data folder: '" + name + "'.");
        EXPECT_FALSE(std::filesystem::exists(outside));
    }

    // A plain name still saves, which shows that the refusals above are not caused by the mount or
    // the image.
    ImageCodec::ForExtension("in.png")->SaveFile(MakeRef<Path>(fileSystem, "in.png"), image);
    EXPECT_TRUE(std::filesystem::exists(folder.dir / "root" / "in.png"));

    // The screenshot folder is chosen by the program itself and may lie anywhere.
    ImageCodec::ForExtension(outside)->SaveFile(MakeRef<Path>(fileSystem, outside), image,
                                                SaveTarget::Trusted);
    RefPtr<BufferImage> loaded;
    std::int32_t alpha = -1;
    // Reading back through the other file system, rooted one level higher, proves that the trusted
    // save wrote a complete image at the absolute path.
    ImageCodec::ForExtension(outside)->LoadFile(folder.PathOf("outside.png"), loaded, {}, alpha);
    EXPECT_EQ(ReadColors(*loaded), ReadColors(*image));
}

TEST(ImageCodecTest, SaveFileRefusesNullArguments)
{
    DataFolder folder;
    const RefPtr<BufferImage> image = MakeImage("rgba32", 1, 1, {0});
    EXPECT_THROW(ImageCodec::ForExtension("a.png")->SaveFile(nullptr, image), NullPointerException);
    EXPECT_THROW(ImageCodec::ForExtension("a.png")->SaveFile(folder.PathOf("a.png"), nullptr),
                 NullPointerException);
    // A null image must be noticed before the file is created.
    EXPECT_FALSE(std::filesystem::exists(folder.dir / "a.png"));
}

} // namespace
} // namespace Corvanth
