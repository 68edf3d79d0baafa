/*
 * Pins down how a single-picture PC1 file behaves as an art archive: opened through the manager,
 * it offers one fixed animation and one image chain, both called bitmap, plus a built-in creature
 * graph. Opening touches no file; the picture is read when a chain is requested, and a failed read
 * shows up as an error line and an empty chain instead of an exception. The first fixture gives
 * each test its own data folder and manager. The second moves the process into a temporary
 * directory and loads an art database there, because the crop and anchor hook looks sizes up in it
 * by art path.
 */
#include "media/art/PC1Archive.h"

#include "core/CollectTestSupport.h"
#include "media/support/ArtTestSupport.h"
#include "core/Exceptions.h"
#include "media/animation/AnimationGraph.h"
#include "media/art/ArtArchiveManager.h"
#include "media/art/ArtDatabase.h"
#include "media/image/ImageCodec.h"
#include "media/animation/TransitionTable.h"
#include "support/ArtDatabaseFile.h"
#include "support/ExpectThrowText.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

class PC1ArchiveTest : public Testing::CollectingTest
{
protected:
    void SetUp() override { manager = GC::New<ArtArchiveManager>(data.fileSystem, 1.0f); }
    // The cast yields null when the manager returns another archive type for the path, so
    // asserting a non-null result also checks the type.
    PC1Archive* Open(const std::string& path)
    {
        return dynamic_cast<PC1Archive*>(manager->OpenArchive(path));
    }

    Testing::DataFolder data;
    ArtArchiveManager* manager = nullptr;
};

TEST_F(PC1ArchiveTest, TheManagerOpensPC1FilesAsArchivesWithoutReadingThem)
{
    PC1Archive* archive = Open("Art/missing.pc1");
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->GetName(), "Art/missing.pc1");
    EXPECT_EQ(archive->GetDirectionCount(), 1u);
    EXPECT_EQ(archive->GetFirstImageChainName(), "bitmap");
    EXPECT_TRUE(archive->AreAnimationsPreloaded());
    EXPECT_EQ(archive->GetTransitionTable()->GetRecordCount(), 0u);
    // A path that is already open gives back the same object, so state kept in an archive, such as
    // its anchor, is shared by everyone who opens that path.
    EXPECT_EQ(manager->OpenArchive("Art/missing.pc1"), archive);
}

TEST_F(PC1ArchiveTest, TheCreatureGraphLinksIdleBothWaysToEveryOtherState)
{
    AnimationGraph* graph = Open("a.pc1")->GetAnimationGraph();
    AnimationStateList* states = graph->GetStates();
    // The order matters: the checks below address states by index, with idle at 0. The last state
    // has an empty name but is still a full state with an edge to and from idle.
    const std::vector<std::string> names{"idle", "walking", "attacking", "dead", ""};
    ASSERT_EQ(states->GetCount(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ(states->GetState(i)->GetData()->GetName(), names[i]);
        EXPECT_EQ(states->GetState(i)->GetData()->GetAutomatic(), nullptr);
    }
    AnimationState* idle = states->GetState(0);
    EXPECT_EQ(graph->GetEntryState(), idle);
    ASSERT_EQ(idle->GetOutgoing().size(), 4u);
    ASSERT_EQ(idle->GetIncoming().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        for (AnimationTransition* transition : {idle->GetOutgoing()[i], idle->GetIncoming()[i]})
        {
            EXPECT_EQ(transition->GetData()->GetAnimations(), std::vector<std::string>{"animate"});
            EXPECT_FALSE(transition->GetData()->IsInterruptible());
        }
        // Edge i in both lists belongs to state i + 1, so walking, at index 1, holds edge 0 each
        // way.
        EXPECT_EQ(idle->GetOutgoing()[i]->GetTo(), states->GetState(i + 1));
        EXPECT_EQ(idle->GetIncoming()[i]->GetFrom(), states->GetState(i + 1));
    }
    AnimationGraph::Path path;
    // Walking (1) reaches dead (3) by way of idle (0), which makes two steps. A direct edge
    // between them would shorten the path to one.
    ASSERT_TRUE(AnimationGraph::FindPath(states->GetState(1), states, states->GetState(3), path));
    EXPECT_EQ(path.size(), 2u);
}

TEST_F(PC1ArchiveTest, OnlyTheBitmapChainAndAnimationExist)
{
    PC1Archive* archive = Open("a.pc1");
    ArtAnimation* animation = archive->GetAnimation("bitmap");
    EXPECT_EQ(animation->GetFrameRate(), 1.0f);
    EXPECT_EQ(animation->GetImageChainName(), "bitmap");
    EXPECT_EQ(animation->GetFrameCount(), 1u);
    // Frames 1 and 7 lie past the frame count of 1 and still give image 0 instead of a range
    // error.
    for (std::uint32_t frame : {0u, 1u, 7u})
        EXPECT_EQ(animation->GetFrameImage(frame), 0u);
    // The animation exists from the start, so a request to load it is a misuse and throws even for
    // the one valid name.
    Testing::ExpectThrowText<InvalidOperationException>([&] { archive->LoadAnimation("bitmap"); },
                                                        "PC1 animations are preloaded.");
    Testing::ExpectThrowText<InvalidOperationException>([&] { archive->GetAnimation("walk"); },
                                                        "Requested animation 'walk' not found in 'a.pc1'.");

    // The season plays no part in the lookup. The direction has to be 0 and the name has to match
    // in case, otherwise the answer is null.
    for (std::int32_t season : {0, 3})
        EXPECT_NE(dynamic_cast<PC1ImageChain*>(archive->FindImageChain("bitmap", 0, season)), nullptr);
    EXPECT_EQ(archive->FindImageChain("bitmap", 1, 0), nullptr);
    EXPECT_EQ(archive->FindImageChain("Bitmap", 0, 0), nullptr);
    // This test never writes a.pc1, yet the chain counts as loaded, so a true IsLoaded does not
    // prove that there is a picture.
    EXPECT_TRUE(archive->FindImageChain("bitmap", 0, 0)->IsLoaded());
}

TEST_F(PC1ArchiveTest, AMissingPictureIsReportedAndLeavesTheChainEmpty)
{
    PC1Archive* archive = Open("Art/missing.pc1");
    // Capturing has to start before the chain is requested, because that request does the reading
    // and prints the error.
    testing::internal::CaptureStderr();
    ImageChain* chain = archive->GetImageChain("bitmap", 0, 0);
    // The file system reports the missing file on its own line first.
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::EndsWith("\n*** PC1 LOAD FAILED: Art/missing.pc1\n"));
    EXPECT_EQ(chain->GetColumns(), 0);
    EXPECT_EQ(chain->GetFrame(0, 0), nullptr);

    // A file that does not decode is reported the same way.
    data.dir.WriteFile("Art/broken.pc1", "PC1f and not much else");
    testing::internal::CaptureStderr();
    chain = Open("Art/broken.pc1")->GetImageChain("bitmap", 0, 0);
    // This file exists, so no file system message comes first and the whole output can be
    // compared, not just its ending.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "*** PC1 LOAD FAILED: Art/broken.pc1\n");
    EXPECT_EQ(chain->GetFrame(0, 0), nullptr);
}

TEST_F(PC1ArchiveTest, TheAnchorAnswersUpperLeftAndLowerRightOnceSet)
{
    PC1Archive* archive = Open("a.pc1");
    // Starting at -1 tells a real answer of (0, 0) for ul apart from variables that were never
    // written.
    std::int32_t x = -1;
    std::int32_t y = -1;
    EXPECT_FALSE(archive->GetAnimationOffset("ul", x, y));
    EXPECT_FALSE(archive->GetAnimationOffset("dr", x, y));
    // The rectangle lists left, right, top, bottom, so ul answers (left, top) = (0, 0) and dr
    // answers (right, bottom) = (40, 50).
    archive->SetAnchor(RectI{0, 40, 0, 50});
    ASSERT_TRUE(archive->GetAnimationOffset("ul", x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));
    ASSERT_TRUE(archive->GetAnimationOffset("dr", x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(40, 50));
    for (const char* name : {"UL", "u", "ul ", ""})
        EXPECT_FALSE(archive->GetAnimationOffset(name, x, y)) << name;
    // Left equals right, so this rectangle has no width. It replaces the earlier anchor and counts
    // as none, which makes ul answer false again.
    archive->SetAnchor(RectI{5, 5, 0, 50});
    EXPECT_FALSE(archive->GetAnimationOffset("ul", x, y));
}

// The hook reads the art database, which is opened relative to the working directory.
class PC1LoadOptionsTest : public testing::Test
{
protected:
    PC1LoadOptionsTest() : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(m_dir.Path());
        // The directory change above has to come before Load. In these rows the entry number is
        // 3000 plus the file number, as 3005 for 3/5.pc1, and entry_files ends with width and
        // height. Row 4 carries the same sum on to 4005 for 3/1005.pc1, so that file has an entry
        // and must still be refused.
        Testing::WriteArtDatabase(m_dir / "Data/Art.frc",
                                  "INSERT INTO entries VALUES (1, 3005, 'troll');"
                                  "INSERT INTO entry_files VALUES (1, 'ArtDir/3/5.pc1', 40, 50);"
                                  "INSERT INTO entries VALUES (2, 3006, 'small');"
                                  "INSERT INTO entry_files VALUES (2, 'ArtDir/3/6.pc1', 12, 16);"
                                  "INSERT INTO entries VALUES (3, 3007, 'no size');"
                                  "INSERT INTO entry_files VALUES (3, 'ArtDir/3/7.pc1', 0, 20);"
                                  "INSERT INTO entries VALUES (4, 4005, 'beyond');"
                                  "INSERT INTO entry_files VALUES (4, 'ArtDir/3/1005.pc1', 30, 30);");
        ArtDatabase::Load();
    }
    ~PC1LoadOptionsTest() override
    {
        // Load and Clear are static, so the entries would otherwise outlive this test. The
        // destructor body runs before m_dir is destroyed, so the process has left the temporary
        // directory by then.
        ArtDatabase::Clear();
        std::filesystem::current_path(m_previous);
    }

private:
    Testing::TempDir m_dir;
    std::filesystem::path m_previous;
};

TEST_F(PC1LoadOptionsTest, CreatureArtIsCroppedToItsEntryAndAnchoredSixteenPixelsUp)
{
    struct Case
    {
        const char* name;
        bool crop;
        RectI cropRect;
        bool anchor;
        RectI anchorRect;
    };
    // The crop is the whole entry and the anchor stops 16 pixels above its bottom: 3/5.pc1 is 40 x
    // 50, so the anchor ends at 50 - 16 = 34. For 3/6.pc1, 16 - 16 = 0 leaves no height, so there
    // is a crop but no anchor. A width of 0 in 3/7.pc1 gives neither.
    const Case cases[] = {
        {"ArtDir/3/5.pc1", true, {0, 40, 0, 50}, true, {0, 40, 0, 34}},
        {"ArtDir/3/6.pc1", true, {0, 12, 0, 16}, false, {}},
        {"ArtDir/3/7.pc1", false, {}, false, {}},
        {"ArtDir/3/8.pc1", false, {}, false, {}},
        {"ArtDir/3/1005.pc1", false, {}, false, {}},
        {"ArtDir/3/0.pc1", false, {}, false, {}},
        {"ArtDir/3/5.png", false, {}, false, {}},
        {"ArtDir/2/5.pc1", false, {}, false, {}},
        {"ArtDir/3/x5.pc1", false, {}, false, {}},
        {"ArtDir/3/.pc1", false, {}, false, {}},
    };
    for (const Case& c : cases)
    {
        ImageLoadOptions options;
        PC1Archive::FillOptionsFromArtDatabase(c.name, options);
        EXPECT_EQ(options.cropFlag != 0, c.crop) << c.name;
        EXPECT_EQ(options.anchorFlag != 0, c.anchor) << c.name;
        const RectI& crop = options.crop;
        const RectI& anchor = options.anchor;
        // The rectangles are compared even where the flags are off, so a refused name must also
        // leave them at their default values.
        EXPECT_EQ(std::make_tuple(crop.left, crop.right, crop.top, crop.bottom),
                  std::make_tuple(c.cropRect.left, c.cropRect.right, c.cropRect.top, c.cropRect.bottom))
            << c.name;
        EXPECT_EQ(
            std::make_tuple(anchor.left, anchor.right, anchor.top, anchor.bottom),
            std::make_tuple(c.anchorRect.left, c.anchorRect.right, c.anchorRect.top, c.anchorRect.bottom))
            << c.name;
    }
}

} // namespace
} // namespace Corvanth
