/*
 * Checks how fonts are opened, sized, cached and freed, using installed DejaVu fonts, generated
 * bitmap fonts and a text file that is no font. The fixture puts them in a temporary folder and
 * mounts it in a virtual file system; a manager opens faces from there by name, and a face gives
 * sizes with their pixel metrics. Managers are garbage-collected and held by plain pointers, so
 * whatever must survive a collection has to be rooted for it. The choice of a bitmap strike is
 * tested on its own, without any font file.
 */
#include "platform/FontManager.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/NativeFileSystem.h"
#include "data/VirtualFileSystem.h"
#include "platform/FontFace.h"
#include "platform/FontSize.h"
#include "platform/FreeTypeLibrary.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::TempDir;

const char* const kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// Collects with the given object as an extra root, or with none for null. A root added here counts
// for this collection only, which is why a later call with null frees what an earlier one kept.
void CollectWithRoot(GCObject* root)
{
    GC::RequestPause(false);
    TaskQueue::AddSharedQueuesAsRoots();
    GC::AddRoot(root);
    GC::Collect();
}

// A bitmap-only BDF font with one strike of the given pixel height and one glyph ("A").
std::string MakeBdfFont(int ascent, int descent)
{
    // For ascent 10 and descent 3 the height is 13 and the box reads "8 13 0 -3": its lower edge
    // lies 3 pixels below the baseline.
    int height = ascent + descent;
    std::string font =
        "STARTFONT 2.1\nFONT -test-strike-medium-r-normal--" + std::to_string(height) +
        "-0-75-75-c-80-iso10646-1\nSIZE " + std::to_string(height) + " 75 75\n" + "FONTBOUNDINGBOX 8 " +
        std::to_string(height) + " 0 -" + std::to_string(descent) + "\nSTARTPROPERTIES 3\nPIXEL_SIZE " +
        std::to_string(height) + "\nFONT_ASCENT " + std::to_string(ascent) + "\nFONT_DESCENT " +
        std::to_string(descent) +
        "\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 " +
        std::to_string(height) + " 0 -" + std::to_string(descent) + "\nBITMAP\n";
    // Must give as many rows as the box is high. A row is 8 pixels wide, thus one byte in two hex
    // digits.
    for (int row = 0; row < height; ++row)
        font += row % 2 ? "81\n" : "FF\n";
    return font + "ENDCHAR\nENDFONT\n";
}

class FontManagerTest : public testing::Test
{
protected:
    FontManagerTest() : m_fileSystem(MakeRef<VirtualFileSystem>())
    {
        m_folder.WriteFile("Fonts/Strike13.bdf", MakeBdfFont(10, 3));
        // At 200 pixels this strike is over the limit of 160, which leaves the font without a
        // usable size.
        m_folder.WriteFile("Fonts/Strike200.bdf", MakeBdfFont(160, 40));
        m_folder.WriteFile("Fonts/NotAFont.ttf", "plain text, not a font\n");
        // The DejaVu fonts stay at their installed path; the folder links to them.
        for (const char* name :
             {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf", "DejaVuSans-Bold.ttf"})
            std::filesystem::create_symlink(std::filesystem::path(kDejaVuFolder) / name, m_folder / name);
        m_fileSystem->Mount(MakeRef<NativeFileSystem>(m_folder.Path().string()));
    }
    // Frees the test's managers while the file system and the folder still exist, since the
    // members are destroyed only after this body.
    ~FontManagerTest() override { CollectWithRoot(nullptr); }

    TempDir m_folder;
    RefPtr<VirtualFileSystem> m_fileSystem;
};

TEST_F(FontManagerTest, FacesAreNamedWithoutLetterCaseAndAFailedOpenGivesItsIdBack)
{
    FontManager* manager = GC::New<FontManager>(m_fileSystem, 1.0f);
    FontFace* sans = manager->GetFace("DejaVuSans.ttf");
    EXPECT_EQ(sans->GetFaceId(), 0u);
    EXPECT_EQ(manager->GetFace("dejavusans.TTF"), sans);
    EXPECT_GE(sans->GetCharMapIndex(), 0);

    // A missing file, a file that is no font and a folder must all fail with the same exception
    // and text.
    for (const char* broken : {"Missing.ttf", "Fonts/NotAFont.ttf", "Fonts"})
    {
        try
        {
            manager->GetFace(broken);
            ADD_FAILURE() << broken << ": no exception";
        }
        catch (const BadImageFormatException& error)
        {
            EXPECT_STREQ(error.what(), "Unable to load font face.") << broken;
        }
    }
    FontFace* serif = manager->GetFace("DejaVuSerif.ttf");
    // Three opens have failed since id 0 was given out. The next good face still gets 1, so a
    // failed open uses up no id.
    EXPECT_EQ(serif->GetFaceId(), 1u);
    EXPECT_NE(serif, sans);
}

TEST_F(FontManagerTest, PointSizesAreScaledThenTruncatedAndLimitedTo160Pixels)
{
    struct Case
    {
        float scale;
        unsigned points;
        int pixelSize; // 0: refused
    };
    // Scaling comes first, then truncation, then the limits: 107 points at 1.5 are 160.5, cut to
    // 160 and accepted, while 108 give 162. One point at 0.5 is cut to 0 and refused. The
    // four-billion case must not wrap round into the valid range.
    const Case cases[] = {
        {1.5f, 12, 18}, {1.5f, 107, 160}, {1.5f, 108, 0}, {1.0f, 160, 160}, {1.0f, 161, 0},
        {1.0f, 1, 1},   {1.0f, 0, 0},     {0.5f, 1, 0},   {0.5f, 3, 1},     {2.0f, 4000000000u, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.points) + " points at scale " + std::to_string(c.scale));
        FontManager* manager = GC::New<FontManager>(m_fileSystem, c.scale);
        FontFace* face = manager->GetFace("DejaVuSans.ttf");
        if (c.pixelSize == 0)
        {
            try
            {
                face->GetSize(c.points);
                ADD_FAILURE() << "no exception";
            }
            catch (const std::invalid_argument& error)
            {
                EXPECT_STREQ(error.what(), "size: Font size must be between 1 and 160 point.");
            }
            continue;
        }
        FontSize* size = face->GetSize(c.points);
        EXPECT_EQ(size->GetPixelSize(), c.pixelSize);
        // Asking again must give the same object, not an equal one.
        EXPECT_EQ(face->GetSize(c.points), size);
    }
}

TEST_F(FontManagerTest, SizeMetricsAreWholePixels)
{
    FontManager* manager = GC::New<FontManager>(m_fileSystem, 1.5f);
    FontSize* size = manager->GetFace("DejaVuSans.ttf")->GetSize(12);
    // DejaVu Sans: ascender 1901, descender -483, line height 2384 of 2048 units, at 18 pixels.
    EXPECT_NEAR(size->GetAscender(), 1901.0 * 18 / 2048, 1.0);
    // About -4.2 pixels before rounding. The tolerance of one pixel leaves open which way the
    // value is rounded.
    EXPECT_NEAR(size->GetDescender(), -483.0 * 18 / 2048, 1.0);
    EXPECT_NEAR(size->GetLineAdvance(), 2384.0 * 18 / 2048, 1.0);
    EXPECT_LE(size->GetDescender(), 0);

    const FontLineMetrics& metrics = size->GetMetrics();
    // Lines are counted from zero, so this is the third line: two advances down, plus the
    // ascender.
    EXPECT_EQ(metrics.GetBaseline(2), 2 * size->GetLineAdvance() + size->GetAscender());
    EXPECT_FLOAT_EQ(size->GetLogicalLineAdvance(), size->GetLineAdvance() / 1.5f);
    int tightOne = size->GetAscender() - size->GetDescender();
    // Zero lines are as high as one, so empty text still has a height. The tight form measures
    // from ascender to descender and leaves out the extra line spacing.
    EXPECT_EQ(size->GetTextHeight(0, true), tightOne);
    EXPECT_EQ(size->GetTextHeight(1, true), tightOne);
    EXPECT_EQ(size->GetTextHeight(3, true), 2 * size->GetLineAdvance() + tightOne);
    EXPECT_EQ(size->GetTextHeight(0, false), size->GetLineAdvance());
    EXPECT_EQ(size->GetTextHeight(3, false), 3 * size->GetLineAdvance());
    EXPECT_FLOAT_EQ(size->GetLogicalTextHeight(3, false), 3 * size->GetLineAdvance() / 1.5f);
}

TEST_F(FontManagerTest, BitmapFaceGivesItsNearestStrikeUnscaled)
{
    FontManager* manager = GC::New<FontManager>(m_fileSystem, 2.0f);
    FontFace* face = manager->GetFace("Fonts/Strike13.bdf");
    // 6 points at scale 2 ask for 12 pixels. The font has only its 13-pixel strike, which is given
    // as it is.
    FontSize* strike = face->GetSize(6);
    EXPECT_EQ(strike->GetPixelSize(), 13);
    EXPECT_EQ(strike->GetAscender(), 10);
    EXPECT_EQ(strike->GetDescender(), -3);
    EXPECT_EQ(face->GetSize(40), strike) << "80 pixels: the only strike is still the nearest";

    try
    {
        // Asks for 20 pixels, but the only strike is too large to be used and a bitmap font can't
        // be scaled.
        manager->GetFace("Fonts/Strike200.bdf")->GetSize(10);
        ADD_FAILURE() << "no exception";
    }
    catch (const BadImageFormatException& error)
    {
        EXPECT_STREQ(error.what(), "Font face contains no useable sizes, and isn't scalable.");
    }
}

TEST(FontStrikeTest, NearestUsableStrikeWinsAndTheEarlierOneOnATie)
{
    struct Case
    {
        std::vector<int> heights;
        int deviceSize;
        int expected;
    };
    // The result is an index, or -1 if no strike fits. Heights 10 and 14 are equally far from 12,
    // so the first listed wins. For 150, the closest height 161 is over the limit of 160, as is
    // 200, which leaves 9 at index 1.
    const Case cases[] = {
        {{10, 14}, 12, 0}, {{10, 14}, 13, 1},  {{14, 10}, 12, 0},       {{10, 14}, 100, 1},
        {{}, 12, -1},      {{0, 200}, 12, -1}, {{200, 9, 161}, 150, 1}, {{160, 1}, 160, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseFontStrike(c.heights, c.deviceSize), c.expected) << c.deviceSize;
}

TEST_F(FontManagerTest, FacesClosedByTheCacheAreReopenedOnDemand)
{
    FontManager* manager = GC::New<FontManager>(m_fileSystem, 1.0f);
    const char* const names[] = {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf",
                                 "DejaVuSans-Bold.ttf"};
    std::vector<FontFace*> faces;
    for (const char* name : names)
        faces.push_back(manager->GetFace(name));
    // Every new size needs its face open again; the cache keeps only two faces open at once.
    for (unsigned points = 10; points < 16; ++points)
    {
        for (FontFace* face : faces)
        {
            FontSize* size = face->GetSize(points);
            EXPECT_EQ(size->GetPixelSize(), static_cast<int>(points));
            EXPECT_GT(size->GetAscender(), 0);
            EXPECT_GT(size->GetLineAdvance(), size->GetAscender());
        }
        EXPECT_LE(manager->GetLibrary()->GetOpenStreamCount(), 2u);
    }
}

TEST_F(FontManagerTest, CollectingTheManagerClosesEverything)
{
    // Taken before the manager exists, so an equal count at the end means that everything it
    // registered has been released.
    std::size_t nativesBefore = GC::GetNativeDestructorCount();
    FontManager* manager = GC::New<FontManager>(m_fileSystem, 1.0f);
    manager->GetFace("DejaVuSans.ttf")->GetSize(12);
    manager->GetFace("Fonts/Strike13.bdf")->GetSize(13);
    CollectWithRoot(manager);
    EXPECT_EQ(manager->GetFace("DejaVuSans.ttf")->GetSize(12)->GetPixelSize(), 12) << "kept while rooted";
    CollectWithRoot(nullptr);
    EXPECT_EQ(GC::GetNativeDestructorCount(), nativesBefore);
}

// Uses no fixture, because the constructor must refuse before it needs a file system.
TEST(FontManagerNullTest, NullFileSystemIsRefused)
{
    try
    {
        GC::New<FontManager>(RefPtr<VirtualFileSystem>(), 1.0f);
        FAIL() << "no exception";
    }
    catch (const NullPointerException& error)
    {
        EXPECT_STREQ(error.what(), "fileSystem: Must not be null.");
    }
}

} // namespace
} // namespace Corvanth
