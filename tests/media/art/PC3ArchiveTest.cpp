/*
 * Exercises reading of PC3 archives, from container bytes to the objects callers use. A test fills
 * a PC3Index or PC3Animations value, the Testing writers turn it into member bytes, and the
 * fixture writes a container into its temporary data folder and opens it through
 * ArtArchiveManager. The index gives sizes, seasons and chain names, while the animation member
 * fills the matrix table, the state graph, the offsets and the transition records. Bad values are
 * expected to throw from OpenArchive itself, so the checks on an opened archive need no further
 * loading except for image chains.
 */
#include "media/art/PC3Archive.h"

#include "core/CollectTestSupport.h"
#include "media/support/ArtTestSupport.h"
#include "core/Exceptions.h"
#include "media/animation/AnimationGraph.h"
#include "media/art/PC3Animation.h"
#include "media/art/PC3ImageChain.h"
#include "media/animation/TransitionTable.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::PC3Animations;
using Testing::PC3Index;
using Members = std::vector<std::pair<std::string, std::string>>;

// GoogleTest builds a new fixture for each test, so the file counter starts at 0 again. Tests that
// quote 'art0.pc3' in an expected error rely on this and on their archive being the first unnamed
// one they open.
class PC3ArchiveTest : public Testing::CollectingTest
{
protected:
    void SetUp() override { manager = GC::New<ArtArchiveManager>(data.fileSystem, 1.0f); }

    // Writes the members as a new archive file and opens it.
    PC3Archive* Open(const Members& members, const std::string& name = "")
    {
        const std::string path = name.empty() ? "art" + std::to_string(m_count++) + ".pc3" : name;
        data.dir.WriteFile(path, Testing::BuildContainer(members));
        // The cast is unchecked, so a name passed in must be one for which the manager creates a
        // PC3Archive; the generated names end in .pc3 for that.
        return static_cast<PC3Archive*>(manager->OpenArchive(path));
    }
    PC3Archive* OpenIndex(const PC3Index& index)
    {
        return Open({{"index.pc3i", Testing::WriteIndex(index)}});
    }
    PC3Archive* OpenAnimations(const PC3Animations& animations)
    {
        // The index here holds default values, so whatever differs between two such archives comes
        // from the animation member.
        return Open({{"index.pc3i", Testing::WriteIndex(PC3Index{})},
                     {"anims.pc3a", Testing::WriteAnimations(animations)}});
    }

    Testing::DataFolder data;
    // Made with art scale 1.0 in SetUp. A test that needs another scale replaces it, because the
    // scale is a constructor argument.
    ArtArchiveManager* manager = nullptr;

private:
    // Goes up with each unnamed archive, so two archives in one test never share a path and the
    // second can't be answered with the first.
    int m_count = 0;
};

TEST_F(PC3ArchiveTest, EveryIndexVersionReadsItsFields)
{
    // The same bytes are described for each version and only the expected zoom and season count
    // change. Zoom 4 reads as 1 in versions 2 to 4 and as 4 in version 5, which still reports one
    // season although the index names three.
    struct Case
    {
        std::uint8_t version;
        std::uint8_t zoom;
        std::uint32_t expectedZoom;
        std::uint32_t expectedSeasons;
    };
    // From version 6 on the season fields are there; later versions read as 6.
    const Case cases[] = {{2, 4, 1, 1}, {3, 4, 1, 1}, {4, 4, 1, 1}, {5, 4, 4, 1}, {6, 2, 2, 3}, {9, 3, 3, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.version));
        PC3Index index;
        index.version = c.version;
        // 0x17 sets bits 0, 1, 2 and 4 and leaves bit 3 clear. Together with the 0x08 case after
        // the loop this shows that bit 3 turns on none of the four flags.
        index.flags = 0x17;
        index.zoom = c.zoom;
        index.frameWidth = 40;
        index.frameHeight = 30;
        index.directions = 8;
        index.frameGroups = 2;
        index.seasonCount = 3;
        index.seasons = {{1, 10}, {2, 20}};
        // Four entries with three distinct names, so the count is 3. "Walk" is stored with 3
        // frames and then with 4, and the later number is the one kept.
        index.chains = {{"", 5}, {"Walk", 3}, {"Idle", 7}, {"Walk", 4}};
        PC3Archive* archive = OpenIndex(index);
        EXPECT_EQ(archive->GetZoomFactor(), c.expectedZoom);
        EXPECT_EQ(archive->GetFrameWidth(), 40u);
        EXPECT_EQ(archive->GetFrameHeight(), 30u);
        EXPECT_EQ(archive->GetDirectionCount(), 8u);
        EXPECT_EQ(archive->GetFrameGroupCount(), 2u);
        EXPECT_EQ(archive->GetSeasonCount(), c.expectedSeasons);
        EXPECT_TRUE(archive->GetFlag1());
        EXPECT_TRUE(archive->GetFlag2());
        EXPECT_TRUE(archive->GetFlag3());
        EXPECT_TRUE(archive->GetFlag4());
        // The empty name is a chain of its own, but not the first name; the second "Walk" wins.
        EXPECT_EQ(archive->GetImageChainCount(), 3);
        EXPECT_EQ(archive->GetFirstImageChainName(), "Walk");
        EXPECT_EQ(archive->GetChainIndex().at("Walk").frameCount, 4u);
        EXPECT_TRUE(archive->HasImageChain("Idle"));
        // Chain names are matched with their case.
        EXPECT_FALSE(archive->HasImageChain("idle"));
        // An index without an animation member still yields a graph and a table, so callers don't
        // have to test for null.
        EXPECT_NE(archive->GetAnimationGraph(), nullptr);
        EXPECT_NE(archive->GetTransitionTable(), nullptr);
        EXPECT_EQ(archive->GetAnimationCount(), 0);
    }
    PC3Index flags;
    flags.flags = 0x08;
    PC3Archive* archive = OpenIndex(flags);
    EXPECT_FALSE(archive->GetFlag1() || archive->GetFlag2() || archive->GetFlag3() || archive->GetFlag4());
}

TEST_F(PC3ArchiveTest, TheStoredZoomAndTheArtScaleChooseTheHalvings)
{
    struct Case
    {
        float artScale;
        std::uint8_t zoom;
        std::uint32_t shift;
        std::uint32_t scale;
    };
    // In each row scale shifted left by shift gives the stored zoom back. Zoom 4 at art scale 1.0
    // is halved twice to 1, and at 2.0 once to 2. When halving can't land exactly on the art
    // scale, nothing is halved: zoom 3 at 1.0 stays 3, and zoom 4 at 1.5 stays 4.
    const Case cases[] = {{1.0f, 4, 2, 1}, {2.0f, 4, 1, 2}, {1.0f, 2, 1, 1}, {2.0f, 2, 0, 2},
                          {1.0f, 3, 0, 3}, {1.5f, 4, 0, 4}, {1.0f, 1, 0, 1}};
    for (const Case& c : cases)
    {
        manager = GC::New<ArtArchiveManager>(data.fileSystem, c.artScale);
        PC3Index index;
        index.zoom = c.zoom;
        PC3Archive* archive = OpenIndex(index);
        EXPECT_EQ(archive->GetShift(), c.shift) << c.artScale << " " << int{c.zoom};
        EXPECT_EQ(archive->GetScale(), c.scale) << c.artScale << " " << int{c.zoom};
    }
}

TEST_F(PC3ArchiveTest, BrokenIndexesFailAndTheFailureStays)
{
    // Version 5 is the lowest one in these tests that reads the zoom field, so a zero there
    // reaches the check instead of being skipped.
    PC3Index zero;
    zero.version = 5;
    zero.zoom = 0;
    // Season numbers run from 0 to seasonCount - 1. With a count of 2 the entry for season 1 is
    // fine and the one for season 2 is out of range.
    PC3Index season;
    season.seasonCount = 2;
    season.seasons = {{1, 5}, {2, 9}};
    const std::string truncated = Testing::WriteIndex(PC3Index{}).substr(0, 7);
    const std::pair<std::string, std::string> cases[] = {
        {Testing::WriteIndex(zero), "Bad zoom level."},
        {Testing::WriteIndex(season), "Bad season number."},
        {truncated, "Unable to completely read."},
    };
    int n = 0;
    for (const auto& [bytes, message] : cases)
    {
        // Every case has a path of its own, so the second open meets the failure of this case and
        // not that of the one before.
        const std::string path = "broken" + std::to_string(n++) + ".pc3";
        data.dir.WriteFile(path, Testing::BuildContainer({{"index.pc3i", bytes}}));
        Testing::ExpectThrowText<FileException>([&] { manager->OpenArchive(path); }, message);
        // Opening the same path again must fail with the same text. A failed archive must not be
        // handed out as if it had been opened.
        Testing::ExpectThrowText<FileException>([&] { manager->OpenArchive(path); }, message);
    }
}

// A file that isn't a container and a file that isn't there behave alike: opening succeeds and the
// archive reports itself as loaded. The counts are zero, loading a chain gives null, and the graph
// and the table exist but are empty.
TEST_F(PC3ArchiveTest, MissingOrForeignContainersAreEmptyArchives)
{
    data.dir.WriteFile("plain.pc3", "not a container at all");
    for (const char* path : {"plain.pc3", "missing.pc3"})
    {
        auto* archive = static_cast<PC3Archive*>(manager->OpenArchive(path));
        EXPECT_TRUE(archive->IsLoaded());
        EXPECT_EQ(archive->GetImageChainCount(), 0);
        EXPECT_EQ(archive->GetDirectionCount(), 0u);
        EXPECT_EQ(archive->LoadImageChain("Hero", 0, 0), nullptr);
        EXPECT_EQ(archive->GetAnimationGraph()->GetStates()->GetCount(), 0u);
        EXPECT_EQ(archive->GetTransitionTable()->GetRecordCount(), 0u);
        // No animations at all: asking for one gives the archive's not-found error.
        Testing::ExpectThrowText<InvalidOperationException>(
            [&] { archive->GetAnimation("walk"); },
            std::string("Requested animation 'walk' not found in '") + path + "'.");
        // Directions: zero of them give the first.
        EXPECT_EQ(archive->GetDirectionIndex(100.0f), 0);
    }
}

TEST_F(PC3ArchiveTest, SeasonsFollowTheMostRecentFirstDay)
{
    PC3Index index;
    index.seasonCount = 4;
    // The entries pair a season number with its first day, in day order but not in season order.
    // Season 0 starts last, on day 355, so the season comes from the entry and not from its
    // position.
    index.seasons = {{1, 80}, {2, 172}, {3, 266}, {0, 355}};
    PC3Archive* archive = OpenIndex(index);
    // Day 100 lies past 80 but before 172, which gives season 1. A first day counts as part of its
    // season: 80 gives 1, while 79 gives 0. Days before the first entry, such as 10, take the
    // season of the last entry, as if carried over from the year before.
    const std::pair<std::uint16_t, std::uint32_t> days[] = {{100, 1}, {355, 0}, {10, 0},  {172, 2},
                                                            {80, 1},  {79, 0},  {300, 3}, {65535, 0}};
    for (const auto& [day, season] : days)
        EXPECT_EQ(archive->GetSeasonForDay(day), season) << day;

    // With a single season the answer is 0 whatever first days are stored, here for a day past
    // both of them.
    PC3Index single;
    single.seasonCount = 1;
    single.seasons = {{0, 10}, {0, 200}};
    EXPECT_EQ(OpenIndex(single)->GetSeasonForDay(300), 0u);
    PC3Index equal;
    equal.seasonCount = 3;
    equal.seasons = {{1, 50}, {2, 50}};
    EXPECT_EQ(OpenIndex(equal)->GetSeasonForDay(60), 2u) << "the later of equal first days wins";
}

TEST_F(PC3ArchiveTest, ChainMembersAreNamedAfterChainDirectionAndSeason)
{
    // Season 0 adds no season part to the name, so a chain without seasonal art is stored under
    // its chain and direction alone.
    EXPECT_EQ(PC3Archive::MemberName("Hero", 3, 2), "Hero.d3.s2.pc3");
    EXPECT_EQ(PC3Archive::MemberName("Hero", 3, 0), "Hero.d3.pc3");
    EXPECT_EQ(PC3Archive::MemberName("Hero", 12, 10), "Hero.d12.s10.pc3");

    PC3Index index;
    index.frameWidth = 2;
    index.frameHeight = 1;
    // "Ghost" is in the index without a member, and "Loose" below is a member without an index
    // entry. A chain needs both to load, and these two names test the halves separately.
    index.chains = {{"Hero", 1}, {"Ghost", 1}};
    const std::string frame = Testing::WriteFrame(Testing::SolidFrame(0, 0, Testing::Rgba(1, 2, 3, 255)));
    PC3Archive* archive = Open({{"index.pc3i", Testing::WriteIndex(index)},
                                {"Hero.d3.s2.pc3", frame},
                                {"Hero.d2.pc3", frame},
                                {"Loose.d0.pc3", frame}});
    ImageChain* chain = archive->LoadImageChain("Hero", 3, 2);
    ASSERT_NE(dynamic_cast<PC3ImageChain*>(chain), nullptr);
    EXPECT_EQ(chain->GetName(), "Hero");
    EXPECT_EQ(chain->GetDirection(), 3);
    EXPECT_EQ(chain->GetColumns(), 1);
    EXPECT_EQ(chain->GetRows(), 1);
    EXPECT_EQ(chain->GetArchive(), archive);
    EXPECT_NE(archive->LoadImageChain("Hero", 2, 0), nullptr);
    // Hero.d3.s2.pc3 is there, but a request for season 0 looks for Hero.d3.pc3 and doesn't fall
    // back to another season.
    EXPECT_EQ(archive->LoadImageChain("Hero", 3, 0), nullptr) << "no member for season 0";
    EXPECT_EQ(archive->LoadImageChain("Ghost", 0, 0), nullptr) << "indexed, but no member";
    EXPECT_EQ(archive->LoadImageChain("Loose", 0, 0), nullptr) << "a member, but not indexed";

    // The cache keeps direction and season apart.
    ImageChain* d3s2 = archive->FindImageChain("Hero", 3, 2);
    EXPECT_EQ(archive->FindImageChain("Hero", 3, 2), d3s2);
    EXPECT_EQ(archive->FindImageChain("Hero", 2, 0), archive->FindImageChain("Hero", 2, 0));
    EXPECT_NE(archive->FindImageChain("Hero", 2, 0), d3s2);
    // LoadImageChain answers a missing chain with null, while GetImageChain throws and names both
    // the chain and the archive.
    Testing::ExpectThrowText<InvalidOperationException>(
        [&] { archive->GetImageChain("Ghost", 0, 0); },
        "Requested image chain 'Ghost' not found in 'art0.pc3'.");
}

TEST_F(PC3ArchiveTest, AMemberTooShortForItsFramesIsRefusedBeforeAnythingIsAllocated)
{
    // 60000 rows of 60000 columns make 3,600,000,000 frames, which is more than a signed 32-bit
    // integer holds. The member has 100 bytes, so its length has to be compared with the frame
    // count before memory is reserved for the frames.
    PC3Index index;
    index.frameGroups = 60000;
    index.chains = {{"Huge", 60000}};
    PC3Archive* archive =
        Open({{"index.pc3i", Testing::WriteIndex(index)}, {"Huge.d0.pc3", std::string(100, '\0')}});
    // The refusal comes from LoadImageChain, before a chain object exists that could be loaded.
    Testing::ExpectThrowText<FileException>([&] { archive->LoadImageChain("Huge", 0, 0); },
                                            "Image chain member too short.");
}

TEST_F(PC3ArchiveTest, AnimationsReadOnlyTheFieldsTheirFlagsName)
{
    PC3Animations animations;
    // A matrix is a 16-bit mask followed by one float for each set bit: none for 0, sixteen for
    // 0xFFFF, and two for 0x1001, which has bits 0 and 12 set.
    animations.matrices = {
        {0, {}}, {0xFFFF, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}, {0x1001, {7, 9}}};
    // The fields get values that differ from one another and from the defaults, so a field that is
    // skipped or read in the wrong order shows up in the checks below.
    Testing::PC3AnimationFrame full;
    full.image = 9;
    full.matrix = 2;
    full.offsetX = -3;
    full.offsetY = 4;
    full.event = "step";
    full.extraInteger1 = -7;
    full.extraInteger2 = 8;
    full.extraValues[0] = 0.5f;
    full.extraValues[3] = -2.0f;
    full.value = -123456;
    // The third value is the time per frame in seconds. "plain" occurs twice, first with three
    // frames at 0.25 and then with one at 0.5, so its chain name and its rate tell which entry was
    // kept. The flags of "full" add up to 0x7F, seven set bits.
    animations.animations = {{"plain", "Walk", 0.25f, 0, {{}, {}, {}}},
                             {"full", "Run", 0.1f, 0x3F | 0x40, {full}},
                             {"plain", "Again", 0.5f, 0, {{}}}};
    PC3Archive* archive = OpenAnimations(animations);
    // Three matrices are stored and the table counts four, because the identity sits at index 0.
    // Stored matrices therefore start at index 1.
    ASSERT_EQ(archive->GetMatrixTable()->GetCount(), 4u);
    EXPECT_EQ(archive->GetAnimationCount(), 2) << "a repeated name replaces the earlier animation";

    ArtAnimation* plain = archive->GetAnimation("plain");
    EXPECT_EQ(plain->GetImageChainName(), "Again");
    EXPECT_EQ(plain->GetFrameRate(), 2.0f);

    ArtAnimation* fullAnimation = archive->GetAnimation("full");
    EXPECT_EQ(fullAnimation->GetTypeName(), "PC3 animation");
    // The rate is divided in double and then narrowed to float. The comparison is exact, so the
    // expected value has to be worked out in the same way.
    EXPECT_EQ(fullAnimation->GetFrameRate(), static_cast<float>(1.0 / static_cast<double>(0.1f)));
    EXPECT_EQ(fullAnimation->GetFrameCount(), 1u);
    EXPECT_EQ(fullAnimation->GetImageChainName(), "Run");
    EXPECT_EQ(fullAnimation->GetFrameImage(0), 9u);
    float x = 0, y = 0;
    fullAnimation->GetFrameOffset(0, x, y);
    EXPECT_EQ(x, -3.0f);
    EXPECT_EQ(y, 4.0f);
    EXPECT_EQ(fullAnimation->GetFrameEvent(0), "step");
    const ArtFrameExtra extra = fullAnimation->GetFrameExtra(0);
    EXPECT_EQ(extra.integer1, -7);
    EXPECT_EQ(extra.integer2, 8);
    EXPECT_EQ(extra.values[0], 0.5f);
    EXPECT_EQ(extra.values[3], -2.0f);
    EXPECT_EQ(fullAnimation->GetFrameValue(0), -123456);
    // Matrix 2 is the file's second: sixteen floats, the first four the first column.
    const Matrix4 matrix = fullAnimation->GetFrameMatrix(0);
    for (std::size_t k = 0; k < 16; ++k)
        EXPECT_EQ(matrix[k], static_cast<float>(k + 1)) << k;
    // Mask 0x1001 sets row 0 column 0 and row 0 column 3; the rest is the identity.
    Matrix4 sparse = archive->GetMatrixTable()->Get(3);
    Matrix4 expected = Matrix4::Identity();
    // Mask bit k sets element k of the column-major matrix. Bit 12 is the first element of the
    // fourth column, so the second float, 9, lands at index 12.
    expected[0] = 7;
    expected[12] = 9;
    EXPECT_EQ(sparse.m, expected.m);
    EXPECT_EQ(archive->GetMatrixTable()->Get(1).m, Matrix4::Identity().m);
}

// Frames without flags take nothing from their own fields: frame i shows image i, with the
// identity matrix, no offset, an empty event and zero values.
TEST_F(PC3ArchiveTest, AnAnimationWithoutFlagsShowsImageIWithDefaults)
{
    PC3Animations animations;
    animations.animations = {{"idle", "Idle", 0.5f, 0, {{}, {}, {}}}};
    ArtAnimation* idle = OpenAnimations(animations)->GetAnimation("idle");
    ASSERT_EQ(idle->GetFrameCount(), 3u);
    for (std::uint32_t frame = 0; frame < 3; ++frame)
    {
        EXPECT_EQ(idle->GetFrameImage(frame), frame);
        EXPECT_EQ(idle->GetFrameMatrix(frame).m, Matrix4::Identity().m);
        // Starting at 1 proves that GetFrameOffset writes the zeros and doesn't leave its outputs
        // alone.
        float x = 1, y = 1;
        idle->GetFrameOffset(frame, x, y);
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(y, 0.0f);
        EXPECT_EQ(idle->GetFrameEvent(frame), "");
        EXPECT_EQ(idle->GetFrameValue(frame), 0);
        EXPECT_EQ(idle->GetFrameExtra(frame).integer1, 0);
    }
    // Three frames of 0.5 seconds make 1.5 seconds.
    EXPECT_FLOAT_EQ(idle->GetDuration(), 1.5f);
    EXPECT_FLOAT_EQ(idle->GetFrameDuration(), 0.5f);
}

// All animations are read when the archive opens, so a missing name is final. GetAnimation must
// then give its usual not-found error and not the one LoadAnimation throws.
TEST_F(PC3ArchiveTest, PreloadedArchivesAnswerMissingAnimationsWithoutLoading)
{
    PC3Archive* archive = OpenAnimations(PC3Animations{});
    EXPECT_TRUE(archive->AreAnimationsPreloaded());
    Testing::ExpectThrowText<InvalidOperationException>(
        [&] { archive->GetAnimation("jump"); }, "Requested animation 'jump' not found in 'art0.pc3'.");
    EXPECT_FALSE(archive->HasAnimation("jump"));
    // Asked directly, the format says why.
    Testing::ExpectThrowText<InvalidOperationException>([&] { archive->LoadAnimation("jump"); },
                                                        "PC3 animations are preloaded.");
}

TEST_F(PC3ArchiveTest, TheStateGraphOffsetsAndTransitionRecordsAreRead)
{
    PC3Animations animations;
    animations.states = {"create", "walking", "destroy"};
    // After the animation names come the interruptible flag, the source state and the target
    // state, with states counted from 0. The three are create to walking, walking to itself, and
    // walking to destroy.
    animations.transitions = {{{"spawn", "spawn2"}, 1, 0, 1}, {{"walk"}, 0, 1, 1}, {{}, 0, 1, 2}};
    // create: transition 1 (create > walking); walking: 4 (past the end); destroy: 2 (leaves walking).
    animations.automatic = {1, 4, 2};
    // The entry state is counted from 1, unlike the states in the transitions, so 2 means
    // "walking".
    animations.entryState = 2;
    animations.offsets = {{"head", {-5, 12}}, {"hand", {3, -4}}, {"head", {6, 7}}};
    // The last number is a pair of bits: 1 is flag A, 2 is flag B and 3 is both.
    animations.records = {{"hit", "a", "b", 1}, {"hit", "c", "d", 2}, {"die", "", "", 3}};
    // A bad automatic transition is only reported on stderr, one line for each, and leaves that
    // state without one; the archive still opens. The capture covers just the opening, so nothing
    // else can mix into the text.
    testing::internal::CaptureStderr();
    PC3Archive* archive = OpenAnimations(animations);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Automatic edge error 1.\nAutomatic edge error 2.\n");

    AnimationGraph* graph = archive->GetAnimationGraph();
    ASSERT_EQ(graph->GetStates()->GetCount(), 3u);
    AnimationState* create = graph->FindStateByName("create");
    AnimationState* walking = graph->FindStateByName("walking");
    AnimationState* destroy = graph->FindStateByName("destroy");
    EXPECT_EQ(graph->GetEntryState(), walking);
    ASSERT_EQ(create->GetOutgoing().size(), 1u);
    AnimationTransition* spawn = create->GetOutgoing()[0];
    EXPECT_EQ(spawn->GetTo(), walking);
    EXPECT_EQ(spawn->GetData()->GetAnimations(), (std::vector<std::string>{"spawn", "spawn2"}));
    EXPECT_TRUE(spawn->GetData()->IsInterruptible());
    EXPECT_EQ(create->GetData()->GetAutomatic(), spawn);
    EXPECT_EQ(walking->GetData()->GetAutomatic(), nullptr);
    EXPECT_EQ(destroy->GetData()->GetAutomatic(), nullptr);
    // Outgoing transitions keep the order of the file, so the loop comes before the way to
    // "destroy".
    EXPECT_TRUE(AnimationTransition::IsWalkingLoop(walking->GetOutgoing()[0]));
    AnimationGraph::Path path;
    ASSERT_TRUE(AnimationGraph::FindPath(create, graph->GetStates(), destroy, path));
    // Create to walking and walking to destroy; the loop on walking adds no step.
    EXPECT_EQ(path.size(), 2u);

    std::int32_t x = 0, y = 0;
    // "head" is stored twice and the later pair, 6 and 7, replaces the first.
    EXPECT_TRUE(archive->GetAnimationOffset("head", x, y));
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, 7);
    x = y = 99;
    EXPECT_FALSE(archive->GetAnimationOffset("foot", x, y));
    // A name that isn't found returns false and leaves the caller's value as it was.
    EXPECT_EQ(x, 99);

    TransitionTable* table = archive->GetTransitionTable();
    // Records that share their first name are all kept, unlike animations and offsets with a
    // repeated name.
    ASSERT_EQ(table->GetRecordCount(), 3u);
    EXPECT_EQ(table->GetName1(1), "hit");
    EXPECT_EQ(table->GetName2(1), "c");
    EXPECT_FALSE(table->GetFlagA(1));
    EXPECT_TRUE(table->GetFlagB(1));
    EXPECT_TRUE(table->GetFlagA(2) && table->GetFlagB(2));
    // Valid record numbers are 0 to 2, so 3 is the first one past the end.
    EXPECT_THROW(table->GetRecord(3), ArgumentOutOfRangeException);
}

TEST_F(PC3ArchiveTest, IndexesPastTheirTablesAreRefused)
{
    PC3Animations badMatrix;
    badMatrix.matrices = {{0, {}}};
    Testing::PC3AnimationFrame frame;
    frame.matrix = 2; // the table holds the identity and one matrix
    // Flag 2 makes the frame's matrix index be read; without it the bad index would go unnoticed.
    badMatrix.animations = {{"a", "A", 0.1f, 2, {frame}}};
    PC3Animations badState;
    badState.states = {"one", "two"};
    // Two states have the numbers 0 and 1, so target 2 is one too far.
    badState.transitions = {{{}, 0, 0, 2}};
    PC3Animations badEntry;
    badEntry.states = {"one"};
    // Counted from 1, entry state 2 needs at least two states, and there is one.
    badEntry.entryState = 2;
    const std::pair<PC3Animations, const char*> cases[] = {
        {badMatrix, "Bad matrix index."}, {badState, "Bad state number."}, {badEntry, "Bad state number."}};
    // The error has to come while the archive opens, so that no later lookup can meet an index
    // outside its table.
    for (const auto& [animations, message] : cases)
        Testing::ExpectThrowText<FileException>([&] { OpenAnimations(animations); }, message);

    // Matrix 1 is the last one there.
    frame.matrix = 1;
    badMatrix.animations = {{"a", "A", 0.1f, 2, {frame}}};
    EXPECT_EQ(OpenAnimations(badMatrix)->GetAnimation("a")->GetFrameMatrix(0).m, Matrix4::Identity().m);
}

TEST_F(PC3ArchiveTest, ATruncatedAnimationMemberKeepsWhatWasRead)
{
    PC3Animations animations;
    animations.animations = {{"first", "A", 0.1f, 0, {{}}}, {"second", "B", 0.1f, 0, {{}}}};
    std::string bytes = Testing::WriteAnimations(animations);
    // Dropping the last 8 bytes ends the member before the second animation is complete, while the
    // first is still whole.
    bytes.resize(bytes.size() - 8);
    data.dir.WriteFile("cut.pc3", Testing::BuildContainer({{"index.pc3i", Testing::WriteIndex(PC3Index{})},
                                                           {"anims.pc3a", bytes}}));
    Testing::ExpectThrowText<FileException>([&] { manager->OpenArchive("cut.pc3"); },
                                            "Unable to completely read.");
    Testing::ExpectThrowText<FileException>([&] { manager->OpenArchive("cut.pc3"); },
                                            "Unable to completely read.");

    // The manager throws and hands nothing back, so the archive is built directly to look at it
    // after the failure. It isn't loaded, yet the animation read before the cut can still be
    // fetched.
    auto* archive = GC::New<PC3Archive>(manager, "cut.pc3", data.PathOf("cut.pc3"));
    EXPECT_THROW(archive->Load(), FileException);
    EXPECT_FALSE(archive->IsLoaded());
    EXPECT_EQ(archive->GetAnimation("first")->GetImageChainName(), "A");
    EXPECT_FALSE(archive->HasAnimation("second"));
    // Both null arguments are refused in the constructor; x.pc3 is never written, and no file is
    // needed to get this far.
    EXPECT_THROW(GC::New<PC3Archive>(nullptr, "x.pc3", data.PathOf("x.pc3")), NullPointerException);
    EXPECT_THROW(GC::New<PC3Archive>(manager, "x.pc3", nullptr), NullPointerException);
}

} // namespace
} // namespace Corvanth
