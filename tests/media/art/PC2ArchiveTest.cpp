/*
 * Checks PC2 archives from raw bytes up to the objects callers use: sections named after a chain
 * and its direction become image chains whose frames share one atlas, and sections with an ANIM
 * prefix become animations. Tests build payloads with the helpers, Write stores them as a new file
 * and opens it through the manager, and the chain or animation is built at the first lookup, which
 * is where faulty data throws. The failure tests fix both the exception type and the text, and
 * several inputs are chosen so that a check done too late or in 32 bits would miss them.
 */
#include "media/art/PC2Archive.h"

#include "core/CollectTestSupport.h"
#include "media/support/ArtTestSupport.h"
#include "core/Exceptions.h"
#include "media/animation/AnimationGraph.h"
#include "media/art/ArtArchiveManager.h"
#include "media/image/PC1CompressRunner.h"
#include "media/art/PC2Animation.h"
#include "media/art/PC2ImageChain.h"
#include "media/animation/TransitionTable.h"
#include "platform/image/ImageAlphaHitTest.h"
#include "support/ExpectThrowText.h"
#include "support/PC2File.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Le16Bytes;
using Testing::Le32Bytes;
using Testing::PC2AnimationPayload;
using Testing::PC2ChainPayload;
using Testing::PC2FrameData;
using Testing::Rgba;

// The atlas test compares decoded pixels for equality, so these colours have to come through
// encoding and decoding unchanged. An alpha of 100 is low enough to count as no hit.
constexpr std::uint32_t kOpaque = Rgba(248, 124, 32, 255);
constexpr std::uint32_t kTranslucent = Rgba(64, 128, 200, 100);

// A frame whose box (left, top) .. (right, bottom) holds the pixels, encoded by the PC1 runner.
PC2FrameData Frame(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                   const std::vector<std::uint32_t>& pixels)
{
    PC2FrameData frame{left, top, right, bottom, {}};
    // Right and bottom are inclusive, so 0 to 9 is 10 columns. A right edge one below the left
    // gives an empty box: for left 5 and right 4, 4 + 1 - 5 = 0.
    const std::uint32_t width = right + 1u - left;
    const std::uint32_t height = bottom + 1u - top;
    PC1::CompressRunner::Compress(width, height, reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                  static_cast<std::ptrdiff_t>(width * 4), frame.tokens);
    return frame;
}

// A frame of one colour with a translucent last column.
PC2FrameData SolidFrame(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                        std::uint32_t color)
{
    const std::uint32_t width = right + 1u - left;
    std::vector<std::uint32_t> pixels(width * (bottom + 1u - top), color);
    // For an empty box width - 1 wraps to the largest 32-bit value, which is not below the size of
    // 0, so the loop body never runs and the step of 0 does no harm.
    for (std::size_t i = width - 1; i < pixels.size(); i += width)
        pixels[i] = kTranslucent;
    return Frame(left, top, right, bottom, pixels);
}

class PC2ArchiveTest : public Testing::CollectingTest
{
protected:
    void SetUp() override { manager = GC::New<ArtArchiveManager>(data.fileSystem, 1.0f); }
    void TearDown() override
    {
        // The limit is static and would carry over into later tests. Resetting it here also covers
        // a test that stops early at a failed assertion, and the surface budget test needs its
        // 20000-pixel sides to pass this limit.
        PC2ImageChain::SetAtlasLimitForTesting(0);
        Testing::CollectingTest::TearDown();
    }

    PC2Archive* Write(const std::vector<Testing::PC2FileSection>& sections)
    {
        // The manager returns the open archive for a path it already knows, so each call needs a
        // new name. Numbering starts at 0 in each test, and one expected error text relies on
        // art0.pc2.
        const std::string path = "art" + std::to_string(m_count++) + ".pc2";
        Testing::PC2File file;
        file.sections = sections;
        data.dir.WriteFile(path, file.Bytes());
        return dynamic_cast<PC2Archive*>(manager->OpenArchive(path));
    }
    PC2ImageChain* Chain(const std::string& payload)
    {
        // Direction 0 of walk resolves to the section walkDIR0. The chain is built inside
        // FindImageChain, so exceptions about a bad payload reach the caller of this helper.
        PC2Archive* archive = Write({{"walkDIR0", payload}});
        return static_cast<PC2ImageChain*>(archive->FindImageChain("walk", 0, 0));
    }

    Testing::DataFolder data;
    ArtArchiveManager* manager = nullptr;

private:
    int m_count = 0;
};

TEST_F(PC2ArchiveTest, AChainPacksEveryFrameIntoOneAtlasWithOneHitMask)
{
    // The boxes measure 10 x 8, 4 x 2 and 0 x 5 pixels inside a 10 x 8 chain, which covers a full,
    // a partial and an empty frame.
    const std::vector<PC2FrameData> frames{SolidFrame(0, 0, 9, 7, kOpaque),
                                           SolidFrame(2, 3, 5, 4, Rgba(8, 252, 0, 255)),
                                           SolidFrame(5, 3, 4, 7, kOpaque)};
    PC2Archive* archive = Write({{"idleDIR0", PC2ChainPayload(10, 8, {})},
                                 {"walkDIR3", PC2ChainPayload(10, 8, frames)},
                                 {"walkDIR4", PC2ChainPayload(10, 8, frames)}});
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->GetDirectionCount(), 8u);
    EXPECT_EQ(archive->GetAnimationGraph()->GetStates()->GetCount(), 0u);
    EXPECT_EQ(archive->GetAnimationGraph()->GetEntryState(), nullptr);
    EXPECT_EQ(archive->GetTransitionTable()->GetRecordCount(), 0u);

    auto* chain = dynamic_cast<PC2ImageChain*>(archive->FindImageChain("walk", 3, 5));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->GetName(), "walkDIR3");
    EXPECT_EQ(chain->GetDirection(), 3);
    EXPECT_EQ(std::make_tuple(chain->GetWidth(), chain->GetHeight(), chain->GetColumns(), chain->GetRows()),
              std::make_tuple(10, 8, 3, 1));
    // The chain is not yet loaded at this point, but its atlas surface can already be read, which
    // lets the test inspect pixels without a texture.
    EXPECT_FALSE(chain->IsLoaded());
    BufferImage* atlas = chain->GetSurface();
    ASSERT_NE(atlas, nullptr);
    const std::vector<std::uint32_t> colors = Testing::ReadColors(*atlas);
    const std::uint32_t expected[] = {kOpaque, Rgba(8, 252, 0, 255)};
    for (std::int32_t column = 0; column < 2; ++column)
    {
        Image* frame = chain->GetFrame(column, 0);
        EXPECT_EQ(frame->GetWidth(), 10);
        EXPECT_EQ(frame->GetHeight(), 8);
        EXPECT_EQ(frame->GetAlphaMode(), 0);
        EXPECT_EQ(frame->GetBufferImage(), nullptr) << "no texture before the chain is finished";
        const PC2FrameData& data = frames[static_cast<std::size_t>(column)];
        const auto& inner = frame->GetInnerRectangle();
        // The inner rectangle has exclusive right and bottom edges while the file stores inclusive
        // ones: the box 2, 3 to 5, 4 becomes 2, 3, 6, 5.
        EXPECT_EQ(std::make_tuple(inner.x1, inner.y1, inner.x2, inner.y2),
                  std::make_tuple(data.left, data.top, data.right + 1, data.bottom + 1));
        // The origin is where the upper left pixel of the box lies in the atlas. The atlas holds
        // the box's pixels, while the frame still reports the full chain size.
        const std::int32_t x = frame->GetOriginX();
        const std::int32_t y = frame->GetOriginY();
        const std::int32_t width = data.right + 1 - data.left;
        const std::int32_t height = data.bottom + 1 - data.top;
        for (std::int32_t j = 0; j < height; ++j)
            for (std::int32_t i = 0; i < width; ++i)
                EXPECT_EQ(colors[static_cast<std::size_t>(y + j) * atlas->GetWidth() + x + i],
                          i == width - 1 ? kTranslucent : expected[column])
                    << column << ": " << i << "," << j;
        // Only opaque pixels are hit, in atlas coordinates.
        EXPECT_TRUE(frame->HitTest(x, y, 1, 1));
        EXPECT_FALSE(frame->HitTest(x + width - 1, y, 1, 1));
    }
    // The empty box: width 0 is accepted and holds no pixels.
    EXPECT_EQ(chain->GetFrame(2, 0)->GetWidth(), 10);

    // The empty chain: no frames, the packer's empty 1 x 1 page.
    auto* idle = static_cast<PC2ImageChain*>(archive->FindImageChain("idle", 0, 0));
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->GetColumns(), 0);
    EXPECT_EQ(std::make_pair(idle->GetSurface()->GetWidth(), idle->GetSurface()->GetHeight()),
              std::make_pair(1u, 1u));

    // The section is read once; every season and a forgotten cache entry get the same chain.
    EXPECT_EQ(archive->FindImageChain("walk", 3, 0), chain);
    archive->ForgetImageChain("walk", 3, 5, chain);
    EXPECT_EQ(archive->FindImageChain("walk", 3, 5), chain);
    // Sections leave the database once their chains are built, and a dropped section cannot be
    // found again. The archive therefore has to hold on to its chains itself, or the lookup after
    // ForgetImageChain would fail.
    EXPECT_EQ(archive->GetDatabase().GetLoadedCount(), 0u);
    EXPECT_NE(archive->FindImageChain("walk", 4, 0), nullptr);
    EXPECT_EQ(archive->FindImageChain("walk", 5, 0), nullptr);
}

TEST_F(PC2ArchiveTest, AnimationNamesNeverReachTheFileAsChains)
{
    // The file does not exist: only a real lookup would fail.
    ArtArchive* archive = manager->OpenArchive("missing.pc2");
    // Names that start with ANIM belong to animation sections, so they are answered with null
    // before the file is opened. The plain name below does open it and throws.
    EXPECT_EQ(archive->FindImageChain("ANIMwalk", 0, 0), nullptr);
    EXPECT_EQ(archive->FindImageChain("ANIM", 7, 0), nullptr);
    EXPECT_THROW(archive->FindImageChain("walk", 0, 0), FileException);
}

TEST_F(PC2ArchiveTest, FaultyChainPayloadsFailWithTheirTexts)
{
    // Twelve bytes, followed in the cases by a frame count and one 4-byte reference per frame.
    // References count from the start of the payload, so the first frame lies at 12 + 4 + 4 = 20
    // with one reference and at 24 with two.
    const std::string header = Le32Bytes(16) + Le32Bytes(10) + Le32Bytes(8);
    const std::string good = SolidFrame(0, 0, 3, 3, kOpaque).Bytes();
    struct Case
    {
        const char* what;
        std::string payload;
        const char* text;
    };
    // These faults concern the section layout or the token stream. The huge count is 429496730;
    // ten times that passes 2^32 by 4, so a size computed in 32 bits at ten bytes a frame would
    // look tiny. The order case refers to 34 before 24, and the last case ends its tokens before
    // the 2 x 2 box is filled.
    const Case formatCases[] = {
        {"short", header, "Section too small to contain a valid PC2 image chain."},
        {"claims too many", header + Le32Bytes(2) + Le32Bytes(24) + Le32Bytes(24),
         "Section too small to contain the claimed number of frames."},
        {"huge count", header + Le32Bytes(0x1999999A) + std::string(64, '\0'),
         "Section too small to contain the claimed number of frames."},
        {"out of order", header + Le32Bytes(2) + Le32Bytes(34) + Le32Bytes(24) + good + good,
         "PC2 frame references and the data they reference must be in order."},
        {"past the end", header + Le32Bytes(2) + Le32Bytes(24) + Le32Bytes(24 + 1000) + good + good,
         "Section reference is too far past the end of the file."},
        {"token", header + Le32Bytes(1) + Le32Bytes(20) + PC2FrameData{0, 0, 1, 0, {0x2000, 0}}.Bytes(),
         "Unrecognized PC2 token while decoding."},
        {"cut short", header + Le32Bytes(1) + Le32Bytes(20) + PC2FrameData{0, 0, 1, 1, {0x4002}}.Bytes(),
         "PC1 is incomplete."},
    };
    for (const Case& c : formatCases)
    {
        SCOPED_TRACE(c.what);
        Testing::ExpectThrowText<BadImageFormatException>([&] { Chain(c.payload); }, c.text);
    }
    // These faults are found in a single frame and raise a different exception type. Equal
    // references pass the order check but leave the first frame 0 bytes long. A box is inverted
    // when right + 1 is below left, as in 3 + 1 < 5, and likewise for rows. With a 10 x 8 chain
    // the last valid column is 9 and the last valid row 7, so 10 and 8 fall outside.
    const Case frameCases[] = {
        {"same reference twice",
         PC2ChainPayload(10, 8, {}).substr(0, 12) + Le32Bytes(2) + Le32Bytes(24) + Le32Bytes(24) + good,
         "bytes: Section too small to contain a proper PC2 image."},
        {"odd", header + Le32Bytes(1) + Le32Bytes(20) + good + "x",
         "bytes: Size not a multiple of the token size."},
        {"inverted", header + Le32Bytes(1) + Le32Bytes(20) + PC2FrameData{5, 5, 3, 9, {0}}.Bytes(),
         "data: PC2 bounding box is inverted."},
        {"inverted rows", header + Le32Bytes(1) + Le32Bytes(20) + PC2FrameData{0, 6, 3, 4, {0}}.Bytes(),
         "data: PC2 bounding box is inverted."},
        {"outside", header + Le32Bytes(1) + Le32Bytes(20) + SolidFrame(0, 0, 10, 3, kOpaque).Bytes(),
         "data: PC2 bounding box is outside the image chain bounding box."},
        {"outside below", header + Le32Bytes(1) + Le32Bytes(20) + SolidFrame(0, 5, 3, 8, kOpaque).Bytes(),
         "data: PC2 bounding box is outside the image chain bounding box."},
    };
    for (const Case& c : frameCases)
    {
        SCOPED_TRACE(c.what);
        Testing::ExpectThrowText<std::invalid_argument>([&] { Chain(c.payload); }, c.text);
    }
    // The same payload with a valid frame loads.
    EXPECT_NE(Chain(header + Le32Bytes(1) + Le32Bytes(20) + good), nullptr);
}

TEST_F(PC2ArchiveTest, AFailedChainLeavesItsSectionSoTheNextRequestFailsAlike)
{
    PC2Archive* archive = Write({{"walkDIR0", PC2ChainPayload(4, 4, {PC2FrameData{3, 0, 1, 3, {0}}})}});
    // The second attempt must give the same text. If the failed build had dropped its section, the
    // second request would no longer find it and would fail differently.
    for (int attempt = 0; attempt < 2; ++attempt)
        Testing::ExpectThrowText<std::invalid_argument>([&] { archive->GetImageChain("walk", 0, 0); },
                                                        "data: PC2 bounding box is inverted.");
}

TEST_F(PC2ArchiveTest, AnAtlasPastTheTextureLimitIsRefusedBeforeItIsAllocated)
{
    PC2ImageChain::SetAtlasLimitForTesting(64);
    // An atlas of exactly 64 x 64 passes, so the limit is inclusive and a lone frame is packed
    // without a border.
    EXPECT_NE(Chain(PC2ChainPayload(64, 64, {SolidFrame(0, 0, 63, 63, kOpaque)})), nullptr);
    // The box claims 100 columns but its tokens are a single end: refused on size, not decoded.
    Testing::ExpectThrowText<FileException>(
        [&] {
            Chain(PC2ChainPayload(200, 10, {PC2FrameData{0, 0, 99, 0, {0}}}));
        },
        "Image chain is larger than the texture limit.");
}

TEST_F(PC2ArchiveTest, AnAtlasPastTheDecodedSurfaceBudgetIsRefusedBeforeItIsAllocated)
{
    // Each side fits a texture, but the atlas of one 20000 x 20000 box whose tokens are a single end
    // would take 1.5 GiB.
    PC2Archive* archive =
        Write({{"walkDIR0", PC2ChainPayload(20000, 20000, {PC2FrameData{0, 0, 19999, 19999, {0}}})}});
    // The sum is 20000 * 20000 * 4 = 1600000000 bytes, or 1525.9 MiB, which the text rounds to
    // 1526.
    Testing::ExpectThrowText<BadImageFormatException>(
        [&] { archive->FindImageChain("walk", 0, 0); },
        "PC2 image chain 'walkDIR0' d0 of '" + archive->GetName() +
            "' is too large: 20000 x 20000 pixels of 4 bytes take 1526 MiB, more than the 1024 MiB that "
            "one decoded surface may take.");
}

TEST_F(PC2ArchiveTest, AnimationsGiveRateFramesAndTheLastChainName)
{
    const std::string twoFrames =
        PC2AnimationPayload(0.5f, {{"walk", 3, 7, 9}, {"runExactlyTwentyFourChr", 1, 0, 0}});
    PC2Archive* archive = Write({{"ANIMstride", twoFrames}, {"ANIMnone", PC2AnimationPayload(2.0f, {})}});
    ArtAnimation* animation = archive->GetAnimation("stride");
    ASSERT_NE(dynamic_cast<PC2Animation*>(animation), nullptr);
    EXPECT_EQ(animation->GetName(), "stride");
    // The stored value is multiplied by 30: 0.5 gives 15 here, and 2.0 gives 60 for the animation
    // without frames below.
    EXPECT_EQ(animation->GetFrameRate(), 15.0f);
    EXPECT_EQ(animation->GetFrameCount(), 2u);
    EXPECT_EQ(animation->GetFrameImage(0), 3u);
    EXPECT_EQ(animation->GetFrameImage(1), 1u);
    const PC2AnimationFrame& first = static_cast<PC2Animation*>(animation)->GetFrame(0);
    EXPECT_EQ(first.value1, 7);
    EXPECT_EQ(first.value2, 9);
    // Both records name a chain and the last one wins. Its 23 characters and a terminator fill the
    // 24-byte field exactly.
    EXPECT_EQ(animation->GetImageChainName(), "runExactlyTwentyFourChr");
    EXPECT_EQ(archive->GetAnimation("stride"), animation);

    ArtAnimation* none = archive->GetAnimation("none");
    // Having no frames is valid: the rate still counts and the chain name is empty, since there is
    // no last record to take it from.
    EXPECT_EQ(none->GetFrameCount(), 0u);
    EXPECT_EQ(none->GetImageChainName(), "");
    EXPECT_EQ(none->GetFrameRate(), 60.0f);
    Testing::ExpectThrowText<InvalidOperationException>(
        [&] { archive->GetAnimation("gone"); }, "Requested animation 'gone' not found in 'art0.pc2'.");

    // A 24-byte record name without a terminator keeps all 24 characters.
    std::string full = twoFrames;
    // The offset skips the 8-byte header, the first 32-byte record and the 23 characters of the
    // second name, so it lands on the terminator and overwrites it.
    full.replace(8 + 32 + 23, 1, "r");
    PC2Animation* named =
        GC::New<PC2Animation>(reinterpret_cast<const std::uint8_t*>(full.data()), "x", full.size());
    EXPECT_EQ(named->GetImageChainName(), "runExactlyTwentyFourChrr");

    struct Case
    {
        std::string payload;
        const char* text;
    };
    // Seven bytes are one short of the header. NaN fails every comparison, so the rate test must
    // accept only values above zero instead of rejecting those at or below it. The count
    // 0x08000000 times 32 bytes is exactly 2^32, which would wrap to 0 in 32 bits and seem to
    // match the empty body.
    const Case cases[] = {
        {twoFrames.substr(0, 7), "Section too small to contain a valid PC2 animation."},
        {PC2AnimationPayload(0.0f, {{"walk", 0, 0, 0}}), "Must have a positive framerate."},
        {PC2AnimationPayload(-1.0f, {}), "Must have a positive framerate."},
        {PC2AnimationPayload(std::numeric_limits<float>::quiet_NaN(), {}), "Must have a positive framerate."},
        {PC2AnimationPayload(0.5f, {{"walk", 3, 7, 9}, {"run", 1, 0, 0}}, 3),
         "Section size wrong for the number of PC2 animation frames."},
        {PC2AnimationPayload(0.5f, {}, 0x08000000),
         "Section size wrong for the number of PC2 animation frames."},
    };
    for (const Case& c : cases)
        Testing::ExpectThrowText<BadImageFormatException>(
            [&] {
                GC::New<PC2Animation>(reinterpret_cast<const std::uint8_t*>(c.payload.data()), "x",
                                      c.payload.size());
            },
            c.text);
    // The same fault through an archive: the exception from building the animation reaches the
    // caller of GetAnimation unchanged.
    Testing::ExpectThrowText<BadImageFormatException>(
        [&] {
            Write({{"ANIMbad", PC2AnimationPayload(0.0f, {})}})->GetAnimation("bad");
        },
        "Must have a positive framerate.");
}

} // namespace
} // namespace Corvanth
