// The art control in a real GUI over the sample tile art: how it fits an entry into its box, the
// picture it finds for a variant (an archive's direction, or a plain image of one variant), and
// the texts it draws over and under the picture.

#include "ArtDisplaySupport.h"
#include "core/Exceptions.h"
#include "tools/art/Art.h"

namespace Corvanth
{
namespace
{

using Testing::SampleArtColor;
using C = Testing::SampleArtColors;

constexpr std::int32_t kWide = 7001;
constexpr std::int32_t kTall = 7002;
constexpr std::int32_t kThin = 7003;
constexpr std::int32_t kLost = 7004;
constexpr std::int32_t kNoFile = 7005;

const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui />
)";

// Pictures of odd sizes beside the sample art; "Lost" names a file that is not there and "No
// file" has no file row at all.
const char* const kExtraRows =
    "INSERT INTO entries VALUES (901, 7001, 'Wide');"
    "INSERT INTO entry_files VALUES (901, 'Art/Tests/wide.png', 200, 40);"
    "INSERT INTO entries VALUES (902, 7002, 'Tall');"
    "INSERT INTO entry_files VALUES (902, 'Art/Tests/tall.png', 40, 300);"
    "INSERT INTO entries VALUES (903, 7003, 'Thin');"
    "INSERT INTO entry_files VALUES (903, 'Art/Tests/thin.png', 400, 1);"
    "INSERT INTO entries VALUES (904, 7004, 'Lost');"
    "INSERT INTO entry_files VALUES (904, 'Art/Tests/missing.png', 64, 32);"
    "INSERT INTO entries VALUES (905, 7005, 'No file');";

class ArtDisplayTest : public Testing::ArtDisplayTest
{
protected:
    ArtDisplayTest() : Testing::ArtDisplayTest(kLayout, kExtraRows) {}

    void SetUp() override
    {
        Testing::ArtDisplayTest::SetUp();
        WriteImage("Art/Tests/wide.png", 200, 40, Testing::Rgba(200, 60, 60));
        WriteImage("Art/Tests/tall.png", 40, 300, Testing::Rgba(60, 200, 60));
        WriteImage("Art/Tests/thin.png", 400, 1, Testing::Rgba(60, 60, 200));
    }

    // An Art on the desktop at (x, y), at least as large as the minimum size given.
    Art* Place(std::int32_t artId, std::int32_t variant, float x, float y, SizeF minimum = {})
    {
        auto* art = GC::New<Art>(desktop);
        art->SetArt(artId, variant);
        art->SetPosition(PointF{x, y});
        art->SetMinSize(minimum);
        return art;
    }

    // Pixels of the frame's rectangle [left, right) x [top, bottom) that differ from the colour.
    std::int32_t CountOther(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                            std::uint32_t color) const
    {
        std::int32_t count = 0;
        for (std::int32_t y = top; y < bottom; ++y)
            for (std::int32_t x = left; x < right; ++x)
                count += At(x, y) != color ? 1 : 0;
        return count;
    }
};

TEST_F(ArtDisplayTest, FitsTheEntryIntoItsBoxAndMeasuresAtLeast64By16)
{
    struct Case
    {
        std::int32_t artId;
        float scale;
        SizeF display;
        SizeF measured;
    };
    const Case cases[] = {
        {kWide, 1.0f, {64.0f, 12.8f}, {64.0f, 16.0f}},
        // Too high after the width fits: the width follows the height down to the box's 128.
        {kTall, 1.0f, {40.0f * 128.0f / 300.0f, 128.0f}, {64.0f, 128.0f}},
        {kThin, 1.0f, {64.0f, 1.0f}, {64.0f, 16.0f}},
        // The box shrinks with the scale; the minimum does not.
        {1002, 0.5f, {32.0f, 16.0f}, {64.0f, 16.0f}},
        {3001, 2.0f, {64.0f, 64.0f}, {64.0f, 64.0f}},
        {kWide, 4.0f, {200.0f, 40.0f}, {200.0f, 40.0f}},
        // Not valid: no picture, and the smallest size.
        {0, 1.0f, {1.0f, 1.0f}, {1.0f, 1.0f}},
        {kNoFile, 1.0f, {1.0f, 1.0f}, {1.0f, 1.0f}},
        {424242, 1.0f, {1.0f, 1.0f}, {1.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.artId << " at " << c.scale);
        Art* art = Place(c.artId, 0, 0.0f, 0.0f);
        art->SetScale(c.scale);
        art->Measure(SizeF{1000.0f, 1000.0f});
        EXPECT_FLOAT_EQ(art->GetDisplaySize().width, c.display.width);
        EXPECT_FLOAT_EQ(art->GetDisplaySize().height, c.display.height);
        EXPECT_FLOAT_EQ(art->GetDesiredSize().width, c.measured.width);
        EXPECT_FLOAT_EQ(art->GetDesiredSize().height, c.measured.height);
        Element::RemoveChild(desktop, art);
    }
}

TEST_F(ArtDisplayTest, InvalidArtPaintsNothingAndLostFilesOnlyTheirDescription)
{
    const std::uint32_t background = Testing::Rgba(0, 0, 64);
    for (std::int32_t artId : {0, kNoFile, 424242})
        Place(artId, 0, 10.0f + 70.0f * static_cast<float>(desktop->GetChildCount()), 10.0f, SizeF{64.0f, 64.0f});
    Art* lost = Place(kLost, 0, 220.0f, 10.0f, SizeF{64.0f, 64.0f});
    PaintFrame();
    EXPECT_EQ(CountOther(0, 0, 215, kHeight, background), 0);
    // No picture: the space above the description stays empty, the description shows.
    EXPECT_EQ(CountOther(220, 10, 284, 50, background), 0);
    EXPECT_GT(CountOther(220, 50, 284, 74, background), 0);
    EXPECT_EQ(lost->GetVariantCount(), 0);
    EXPECT_THROW(lost->Paint(nullptr), NullPointerException);
}

TEST_F(ArtDisplayTest, ShowsTheVariantOfAnArchiveAndAPlainImageAsOneVariant)
{
    struct Case
    {
        std::int32_t artId;
        std::int32_t variant;
        std::int32_t variantCount;
        SampleArtColor color;
    };
    const Case cases[] = {
        {Testing::SampleArtPlaces::kBannerArt, 0, 4, C::kBanner[0]},
        {Testing::SampleArtPlaces::kBannerArt, 2, 4, C::kBanner[2]},
        // Past the archive's variants: the first.
        {Testing::SampleArtPlaces::kBannerArt, 7, 4, C::kBanner[0]},
        {3003, 5, 8, C::kDoorShut},
        {1002, 3, 1, C::kGrass},
    };
    std::vector<Art*> arts;
    for (const Case& c : cases)
    {
        arts.push_back(Place(c.artId, c.variant, 64.0f * static_cast<float>(arts.size()), 20.0f));
        arts.back()->HideDescriptions();
        EXPECT_EQ(arts.back()->GetVariantCount(), 0);
    }
    // A plain picture is no failure: nothing is reported for it.
    testing::internal::CaptureStderr();
    PaintFrame();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("UNSUPPORTED"), std::string::npos) << said;
    for (std::size_t index = 0; index < arts.size(); ++index)
    {
        const Case& c = cases[index];
        SCOPED_TRACE(testing::Message() << c.artId << " variant " << c.variant);
        EXPECT_EQ(arts[index]->GetVariantCount(), c.variantCount);
        EXPECT_EQ(At(static_cast<std::int32_t>(64 * index + 32), 36), c.color.Rgba());
    }
    // A new piece and a page-out both drop the picture until the next paint.
    arts[0]->SetArt(Testing::SampleArtPlaces::kBannerArt, 3);
    arts[1]->PageOut();
    EXPECT_EQ(arts[0]->GetVariantCount(), 0);
    EXPECT_EQ(arts[1]->GetVariantCount(), 0);
    PaintFrame();
    EXPECT_EQ(At(32, 36), C::kBanner[3].Rgba());
    EXPECT_EQ(At(96, 36), C::kBanner[2].Rgba());
}

TEST_F(ArtDisplayTest, DeprecatedArtCarriesABannerAndEveryPieceItsDescription)
{
    struct Case
    {
        std::int32_t artId;
        bool hidden;
        bool banner;
        bool description;
        SampleArtColor color;
    };
    const Case cases[] = {
        {Testing::SampleArtPlaces::kDeprecatedGroundArt, false, true, true, C::kOldGrass},
        {Testing::SampleArtPlaces::kDeprecatedGroundArt, true, false, false, C::kOldGrass},
        {1002, false, false, true, C::kGrass},
    };
    const std::uint32_t background = Testing::Rgba(0, 0, 64);
    constexpr std::int32_t kTop = 60;
    for (std::size_t index = 0; index < std::size(cases); ++index)
    {
        Art* art = Place(cases[index].artId, 0, 4.0f + 106.0f * static_cast<float>(index), kTop, SizeF{100.0f, 80.0f});
        if (cases[index].hidden)
            art->HideDescriptions();
    }
    PaintFrame();
    SaveFrame("art-deprecated");
    for (std::size_t index = 0; index < std::size(cases); ++index)
    {
        const Case& c = cases[index];
        SCOPED_TRACE(testing::Message() << c.artId << (c.hidden ? " hidden" : ""));
        // The 64 x 32 picture is centred in 100 x 80; the banner crosses its middle, the
        // description sits under it.
        const std::int32_t left = 4 + 106 * static_cast<std::int32_t>(index) + 18;
        const std::int32_t top = kTop + 24;
        EXPECT_EQ(CountOther(left, top, left + 64, top + 32, c.color.Rgba()) > 0, c.banner);
        EXPECT_EQ(CountOther(left - 18, top + 32, left + 82, kTop + 80, background) > 0, c.description);
    }
}

} // namespace
} // namespace Corvanth
