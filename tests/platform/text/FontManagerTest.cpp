/*
 * Checks the objects that lead from a font file name to a usable size: a manager hands out faces,
 * and a face hands out sizes. Two generators build bitmap-only fonts in memory, and the fixture
 * writes them to a temporary folder beside links to installed outline fonts, then mounts that
 * folder. The tests follow the same path of manager, face and size to check identity, scaling
 * limits, metrics and the choice of bitmap strike. The last ones ask for more faces than may stay
 * open and run the garbage collector, to show that files are reopened on demand and that native
 * resources are released with the manager.
 */
#include "platform/text/FontManager.h"

#include "platform/support/TextTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "platform/color/ColorSpans.h"
#include "platform/text/FontFace.h"
#include "platform/text/FontSize.h"
#include "platform/text/FreeTypeLibrary.h"
#include "platform/image/ImageLock.h"
#include "support/TempDir.h"

#include <cstdint>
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

// The fixture links to fonts in this folder, so tests that open them need the DejaVu fonts
// installed there.
const char* const kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// Roots have to be registered before Collect, which reclaims what they do not reach. They count
// for one collection only: the last fixture test passes the manager first and null afterwards, and
// expects it to be gone. Null therefore means that nothing of the test is kept.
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
    int height = ascent + descent;
    std::string font =
        "STARTFONT 2.1\nFONT -test-strike-medium-r-normal--" + std::to_string(height) +
        "-0-75-75-c-80-iso10646-1\nSIZE " + std::to_string(height) + " 75 75\n" + "FONTBOUNDINGBOX 8 " +
        std::to_string(height) + " 0 -" + std::to_string(descent) + "\nSTARTPROPERTIES 3\nPIXEL_SIZE " +
        std::to_string(height) + "\nFONT_ASCENT " + std::to_string(ascent) + "\nFONT_DESCENT " +
        std::to_string(descent) +
        "\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 " +
        std::to_string(height) + " 0 -" + std::to_string(descent) + "\nBITMAP\n";
    for (int row = 0; row < height; ++row)
        font += row % 2 ? "81\n" : "FF\n";
    return font + "ENDCHAR\nENDFONT\n";
}

// One bitmap strike of a test font: glyph "A" of width x rows, each row one byte, most
// significant bit leftmost.
struct TestStrike
{
    int ppem;
    int ascender;
    // Also written into the font as a signed byte, which the writer helpers below handle.
    int descender; // negative
    int width;
    int advance;
    // The number of rows is the glyph height. One byte per row limits the width to 8 pixels: 0xF0
    // sets the four leftmost.
    std::vector<std::uint8_t> rows;
};

// The two strikes of the strike test: a 4 x 8 block at 10 pixels and a 6 x 12 frame at 14.
const TestStrike kSmallStrike{10, 8, -2, 4, 5, std::vector<std::uint8_t>(8, 0xF0)};
// 0xFC sets six pixels and 0x84 only columns 0 and 5, which gives the frame. With 12 rows and the
// top on the ascender, 11, the last row lies below the baseline.
const TestStrike kLargeStrike{
    14, 11, -3, 6, 7, {0xFC, 0x84, 0x84, 0x84, 0x84, 0x84, 0x84, 0x84, 0x84, 0x84, 0x84, 0xFC}};

// A bitmap-only OpenType font (embedded bitmap location and data tables, no outlines) that maps
// "A" to glyph 1 and holds one strike of it per entry, as FreeType reads it.
std::string MakeStrikeFont(const std::vector<TestStrike>& strikes)
{
    using Bytes = std::string;
    // The mask keeps the low byte, so negative values come out in two's complement: -2 becomes
    // 0xFE. The wider writers build on this and put the high byte first, as OpenType requires, so
    // -300 becomes FE D4.
    auto u8 = [](Bytes& out, int value) { out += static_cast<char>(value & 0xFF); };
    auto u16 = [&](Bytes& out, int value)
    {
        u8(out, value >> 8);
        u8(out, value);
    };
    auto u32 = [&](Bytes& out, std::uint32_t value)
    {
        u16(out, static_cast<int>(value >> 16));
        u16(out, static_cast<int>(value & 0xFFFF));
    };

    // Glyph data: per strike, small metrics then the byte-aligned rows.
    Bytes ebdt;
    u32(ebdt, 0x00020000);
    // Holds one entry more than there are strikes, so a glyph's length is the next offset less its
    // own. For the two test strikes the offsets are 4, 4 + 5 + 8 = 17 and 17 + 5 + 12 = 34.
    std::vector<std::uint32_t> dataOffsets;
    for (const TestStrike& strike : strikes)
    {
        dataOffsets.push_back(static_cast<std::uint32_t>(ebdt.size()));
        const int height = static_cast<int>(strike.rows.size());
        u8(ebdt, height);
        u8(ebdt, strike.width);
        u8(ebdt, 0);               // bearing x
        u8(ebdt, strike.ascender); // bearing y: the top row on the ascender
        u8(ebdt, strike.advance);
        for (std::uint8_t row : strike.rows)
            u8(ebdt, row);
    }
    dataOffsets.push_back(static_cast<std::uint32_t>(ebdt.size()));

    // Locations: the size records, then per strike one index array entry and one subtable of
    // format 1 (32-bit offsets) for glyph 1, image format 1 (small metrics, byte-aligned).
    Bytes eblc;
    u32(eblc, 0x00020000);
    u32(eblc, static_cast<std::uint32_t>(strikes.size()));
    // Skips the 8-byte header and one 48-byte record per strike. With two strikes the arrays start
    // at 8 + 96 = 104, and the second one at 104 + 24 = 128. A field added to either part must
    // change these sizes too.
    const std::uint32_t firstArray = 8 + 48 * static_cast<std::uint32_t>(strikes.size());
    constexpr std::uint32_t kArraySize = 8 + 8 + 8; // array entry, subtable header, two offsets
    for (std::size_t index = 0; index < strikes.size(); ++index)
    {
        const TestStrike& strike = strikes[index];
        u32(eblc, firstArray + kArraySize * static_cast<std::uint32_t>(index));
        u32(eblc, kArraySize);
        u32(eblc, 1); // subtables
        u32(eblc, 0); // colour reference
        // The line metrics are stored twice, first for horizontal and then for vertical text. Each
        // round writes 12 bytes, including two of padding.
        for (int direction = 0; direction < 2; ++direction)
        {
            u8(eblc, strike.ascender);
            u8(eblc, strike.descender);
            u8(eblc, strike.width);
            u8(eblc, 1); // caret slope numerator
            u8(eblc, 0); // caret slope denominator
            u8(eblc, 0); // caret offset
            u8(eblc, 0); // minimum origin side bearing
            u8(eblc, strike.advance - strike.width);
            u8(eblc, strike.ascender);  // maximum before the baseline
            u8(eblc, strike.descender); // minimum after the baseline
            u16(eblc, 0);
        }
        u16(eblc, 1); // first glyph
        u16(eblc, 1); // last glyph
        u8(eblc, strike.ppem);
        u8(eblc, strike.ppem);
        u8(eblc, 1);    // bit depth
        u8(eblc, 0x01); // horizontal metrics
    }
    // Has to run in the same order as the loop above, which already wrote the position of each
    // array computed from its index.
    for (std::size_t index = 0; index < strikes.size(); ++index)
    {
        u16(eblc, 1);
        u16(eblc, 1);
        u32(eblc, 8); // the subtable follows the array
        u16(eblc, 1);
        u16(eblc, 1);
        // The data offset counts from the start of the glyph data table, and the two values after
        // it count from that offset. For the small strike they are 0 and 13: five metric bytes and
        // eight rows.
        u32(eblc, dataOffsets[index]);
        u32(eblc, 0);
        u32(eblc, dataOffsets[index + 1] - dataOffsets[index]);
    }

    // A Windows Unicode char map of format 6: "A" to glyph 1.
    Bytes cmap;
    u16(cmap, 0);
    u16(cmap, 1);
    u16(cmap, 3);
    u16(cmap, 1);
    u32(cmap, 12);
    // Format, length, language, first code, code count and glyph: six 16-bit values, hence the
    // length of 12. The 12 written just before is the subtable's offset, after a 4-byte header and
    // one 8-byte record.
    for (int value : {6, 12, 0, int{'A'}, 1, 1})
        u16(cmap, value);

    Bytes head;
    u32(head, 0x00010000);
    u32(head, 0x00010000); // revision
    u32(head, 0);          // checksum adjustment
    u32(head, 0x5F0F3CF5);
    u16(head, 0);    // flags
    u16(head, 1000); // units per em
    for (int i = 0; i < 4; ++i)
        u32(head, 0); // created, modified
    for (int value : {0, -300, 800, 800})
        u16(head, value);
    for (int value : {0, 8, 2, 0, 0}) // style, lowest size, direction hint, location format, data format
        u16(head, value);

    Bytes hhea;
    u32(hhea, 0x00010000);
    // The final 2 is the number of horizontal metrics. It must agree with the two pairs in hmtx
    // and the glyph count in maxp: glyph 0 for missing characters and glyph 1 for "A".
    for (int value : {800, -200, 0, 800, 0, 0, 800, 1, 0, 0, 0, 0, 0, 0, 0, 2})
        u16(hhea, value);
    Bytes hmtx;
    for (int value : {500, 0, 500, 0})
        u16(hmtx, value);
    Bytes maxp;
    u32(maxp, 0x00005000);
    u16(maxp, 2);

    // The directory is sorted by tag, with capitals before small letters as in byte order. Readers
    // may search it by bisection, so a new table belongs in its sorted place.
    const std::pair<const char*, const Bytes*> tables[] = {{"EBDT", &ebdt}, {"EBLC", &eblc}, {"cmap", &cmap},
                                                           {"head", &head}, {"hhea", &hhea}, {"hmtx", &hmtx},
                                                           {"maxp", &maxp}};
    const int count = static_cast<int>(std::size(tables));
    Bytes font;
    u32(font, 0x00010000);
    u16(font, count);
    // These search fields suit four to seven tables. With seven, the largest power of two is 4,
    // giving 64, its logarithm 2, and 7 * 16 - 64 = 48. An eighth table would need 128 and 3.
    u16(font, 64); // search range: 4 tables x 16
    u16(font, 2);
    u16(font, count * 16 - 64);
    std::uint32_t offset = 12 + 16 * static_cast<std::uint32_t>(count);
    Bytes body;
    for (const auto& [tag, table] : tables)
    {
        font += tag;
        u32(font, 0); // checksum, not checked
        // The offset is taken before the table is appended, and the length is the one without
        // padding. The directory is 12 + 7 * 16 = 124 bytes, so the first table starts there; its
        // 34 bytes are padded to 36 and the next starts at 160.
        u32(font, offset + static_cast<std::uint32_t>(body.size()));
        u32(font, static_cast<std::uint32_t>(table->size()));
        body += *table;
        body.resize((body.size() + 3) & ~std::size_t(3), '\0');
    }
    return font + body;
}

class FontManagerTest : public testing::Test
{
protected:
    // The fonts are written and linked before the folder is mounted, and the tests then open them
    // by paths relative to it.
    FontManagerTest() : m_fileSystem(MakeRef<VirtualFileSystem>())
    {
        m_folder.WriteFile("Fonts/Strike13.bdf", MakeBdfFont(10, 3));
        m_folder.WriteFile("Fonts/Strike200.bdf", MakeBdfFont(160, 40));
        m_folder.WriteFile("Fonts/TwoStrikes.otf", MakeStrikeFont({kSmallStrike, kLargeStrike}));
        m_folder.WriteFile("Fonts/NotAFont.ttf", "plain text, not a font\n");
        // The DejaVu fonts stay at their installed path; the folder links to them.
        for (const char* name :
             {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf", "DejaVuSans-Bold.ttf"})
            std::filesystem::create_symlink(std::filesystem::path(kDejaVuFolder) / name, m_folder / name);
        m_fileSystem->Mount(MakeRef<NativeFileSystem>(m_folder.Path().string()));
    }
    // Collects the managers while the folder and the file system, both destroyed after this body,
    // still exist.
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

    // A missing file, a file that is no font and a directory must fail with the same message. The
    // serif face then gets id 1, directly after the first face, so none of the failures has used
    // up an id.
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
    // 1.5 * 107 = 160.5 truncates to 160 and is accepted, while 108 gives 162 and is refused. At
    // scale 0.5, one point becomes 0 pixels and is refused, and three become 1. Four billion
    // points at scale 2 exceed a 32-bit integer, so they must be refused instead of wrapping to a
    // small size.
    const Case cases[] = {
        {1.5f, 12, 18}, {1.5f, 107, 160}, {1.5f, 108, 0}, {1.0f, 160, 160}, {1.0f, 161, 0},
        {1.0f, 1, 1},   {1.0f, 0, 0},     {0.5f, 1, 0},   {0.5f, 3, 1},     {2.0f, 4000000000u, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.points) + " points at scale " + std::to_string(c.scale));
        // The scale is given when the manager is created, so each case needs its own.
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
        EXPECT_EQ(face->GetSize(c.points), size);
    }
}

TEST_F(FontManagerTest, SizeMetricsAreWholePixels)
{
    FontManager* manager = GC::New<FontManager>(m_fileSystem, 1.5f);
    // 12 points at scale 1.5 are 18 pixels. The design units then give about 16.7, -4.2 and 20.95,
    // and the tolerance of one pixel leaves the direction of rounding open.
    FontSize* size = manager->GetFace("DejaVuSans.ttf")->GetSize(12);
    // DejaVu Sans: ascender 1901, descender -483, line height 2384 of 2048 units, at 18 pixels.
    EXPECT_NEAR(size->GetAscender(), 1901.0 * 18 / 2048, 1.0);
    EXPECT_NEAR(size->GetDescender(), -483.0 * 18 / 2048, 1.0);
    EXPECT_NEAR(size->GetLineAdvance(), 2384.0 * 18 / 2048, 1.0);
    EXPECT_LE(size->GetDescender(), 0);

    const FontLineMetrics& metrics = size->GetMetrics();
    EXPECT_EQ(metrics.GetBaseline(2), 2 * size->GetLineAdvance() + size->GetAscender());
    EXPECT_FLOAT_EQ(size->GetLogicalLineAdvance(), size->GetLineAdvance() / 1.5f);
    // Tight height leaves out the line gap after the last line, so three lines are two advances
    // plus one ascender-to-descender extent. Zero lines measure like one in both modes.
    int tightOne = size->GetAscender() - size->GetDescender();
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
    // Six points at scale 2 ask for 12 pixels, but the face reports 13, the height of its only
    // strike, because bitmaps are not resized.
    FontSize* strike = face->GetSize(6);
    EXPECT_EQ(strike->GetPixelSize(), 13);
    EXPECT_EQ(strike->GetAscender(), 10);
    EXPECT_EQ(strike->GetDescender(), -3);
    EXPECT_EQ(face->GetSize(40), strike) << "80 pixels: the only strike is still the nearest";

    try
    {
        // A strike of 200 pixels lies above the limit of 160, and without outlines the face has
        // nothing else to offer, so the size request fails although the face itself opens.
        manager->GetFace("Fonts/Strike200.bdf")->GetSize(10);
        ADD_FAILURE() << "no exception";
    }
    catch (const BadImageFormatException& error)
    {
        EXPECT_STREQ(error.what(), "Font face contains no useable sizes, and isn't scalable.");
    }
}

TEST_F(FontManagerTest, FaceWithTwoStrikesDrawsFromTheNearestOne)
{
    FontManager* manager = GC::New<FontManager>(m_fileSystem, 1.0f);
    FontFace* face = manager->GetFace("Fonts/TwoStrikes.otf");
    struct Case
    {
        unsigned points;
        const TestStrike* strike;
    };
    // 12 is two pixels away from both 10 and 14, and the tie goes to the strike listed first. 13
    // is nearer to 14, and 40 takes 14 as the closest there is.
    const Case cases[] = {{12, &kSmallStrike}, {13, &kLargeStrike}, {10, &kSmallStrike}, {40, &kLargeStrike}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.points) + " points");
        const TestStrike& strike = *c.strike;
        FontSize* size = face->GetSize(c.points);
        EXPECT_EQ(size->GetPixelSize(), strike.ppem);
        EXPECT_EQ(size->GetAscender(), strike.ascender);
        EXPECT_EQ(size->GetDescender(), strike.descender);

        // The strike's own pixels, in the span colour as one-bit glyphs are drawn.
        ColorSpans white;
        white.Add(Color::FromArgb(255, 255, 255, 255), 2, 0);
        const RectI bounds = size->MeasureText(u"AA");
        const Testing::TextPixels pixels =
            Testing::ReadTextPixels(*size->RasterizeText(u"AA", 2, bounds, white, false));
        const auto height = static_cast<std::uint32_t>(strike.rows.size());
        // The box reaches to the pen after the second glyph, so it is two full advances wide, 10
        // or 14, and includes the empty column after the last ink.
        ASSERT_EQ(pixels.width, 2u * strike.advance);
        ASSERT_EQ(pixels.height, height);
        for (std::uint32_t y = 0; y < height; ++y)
        {
            for (std::uint32_t x = 0; x < pixels.width; ++x)
            {
                const std::uint32_t column = x % strike.advance;
                // The leftmost pixel is the top bit, so column 0 tests 0x80. The check against 8
                // keeps the column within the single byte of a row, whatever the advance is.
                const bool set = column < 8 && (strike.rows[y] & (0x80 >> column)) != 0;
                ASSERT_EQ(pixels.At(x, y), set ? 0xFFFFFFFFu : 0u) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(face->GetSize(12), face->GetSize(10)) << "one size per strike";
}

TEST(FontStrikeTest, NearestUsableStrikeWinsAndTheEarlierOneOnATie)
{
    struct Case
    {
        std::vector<int> heights;
        int deviceSize;
        int expected;
    };
    // The result is an index into the list, or -1 if no height lies in 1 to 160. For 14 and 10 at
    // size 12 the answer is 0, so a tie goes by position and not by the smaller height. At 150,
    // height 161 would be closest but is over the limit, so index 1 with height 9 wins.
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
    // The same face pointers are used through all rounds, so a face has to stay usable while its
    // file is closed.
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
        // Four faces were just used, so at least two of them must be closed at this point.
        EXPECT_LE(manager->GetLibrary()->GetOpenStreamCount(), 2u);
    }
}

TEST_F(FontManagerTest, CollectingTheManagerClosesEverything)
{
    // The test compares with the count at its start, since it need not be zero then.
    std::size_t nativesBefore = GC::GetNativeDestructorCount();
    FontManager* manager = GC::New<FontManager>(m_fileSystem, 1.0f);
    manager->GetFace("DejaVuSans.ttf")->GetSize(12);
    manager->GetFace("Fonts/Strike13.bdf")->GetSize(13);
    // Only the manager is a root here, so the faces and sizes survive solely because it reaches
    // them. The second collection has no such root, and the count must fall back to its starting
    // value.
    CollectWithRoot(manager);
    EXPECT_EQ(manager->GetFace("DejaVuSans.ttf")->GetSize(12)->GetPixelSize(), 12) << "kept while rooted";
    CollectWithRoot(nullptr);
    EXPECT_EQ(GC::GetNativeDestructorCount(), nativesBefore);
}

TEST(FontManagerNullTest, NullFileSystemIsRefused)
{
    try
    {
        // The null pointer is refused during construction, so the mistake shows here and not at
        // the first font that is opened.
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
