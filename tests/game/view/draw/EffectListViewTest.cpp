// The effect list of a drawable over a real host sprite and its effect animations: one track per
// running effect in the host's order, tracks that go with their effects, the list's angle and
// view value on every track, and where the sparkle sits.

#include "game/view/draw/EffectListView.h"

#include "media/art/ArtDatabase.h"
#include "support/ArtDatabaseFile.h"
#include "world/sprites/EffectHost.h"
#include "world/support/WorldTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::FakeArchive;

// Ties the tests to the fixture: the constructor writes a database entry with id 500 for the file
// fake/effect.pc3, SetUp registers an archive under that same path, and AddEffect(kEffectId) then
// starts an effect from it. A change to the id or the path has to be made in all of these places.
constexpr std::int32_t kEffectId = 500;

// Answers the list's questions about its owner with fixed values. 135 and 40 are picked up again
// in the first test, which expects them on the track.
class TestList : public EffectListView
{
public:
    explicit TestList(EffectHost* host) : m_host(host) {}

    float GetAngle() const override { return 135.0f; }
    std::uint16_t GetViewValue() const override { return 40; }
    EffectHost* GetEffectHost() const override { return m_host; }
    KeyframeTrack* GetHostTrack() const override { return hostTrack; }

    // Keeps the order of the tracks, so a single comparison against the expected vector checks
    // number, identity and order together.
    std::vector<EffectAnimation*> TrackedEffects() const
    {
        std::vector<EffectAnimation*> effects;
        for (const EffectTrack* track : GetTracks())
            effects.push_back(track->GetEffect());
        return effects;
    }

    KeyframeTrack* hostTrack = nullptr;
    // hostTrack is a plain pointer to a collected object, so it has to be reported here or a
    // collection could free the track while the list still points at it. The base call keeps
    // whatever EffectListView reports itself.
    void Trace() override
    {
        EffectListView::Trace();
        GC::AddRoot(hostTrack);
    }
    std::string_view GetTypeName() const override { return "TestList"; }
    std::size_t GetSize() const override { return sizeof(TestList); }

private:
    EffectHost* m_host;
};

// Host art with a "sparkle" point.
class SparklingArchive : public FakeArchive
{
public:
    using FakeArchive::FakeArchive;
    bool GetAnimationOffset(const std::string& name, std::int32_t& x, std::int32_t& y) const override
    {
        if (name != "sparkle")
            return false;
        x = 7;
        y = -30;
        return true;
    }
};

// Inside a folder whose art database has files for the sparkle and one effect, whose archives
// are built in code.
class EffectListViewTest : public Testing::WorldTest
{
protected:
    // m_previous is taken in the initialiser list, before the body changes the working directory.
    // Load gets no path, so the directory must be switched and the database written before it is
    // called.
    EffectListViewTest() : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir.Path());
        Testing::WriteArtDatabase(dir / "Data/Art.frc",
                                  "INSERT INTO entries VALUES (1, 30100, 'sparkle');"
                                  "INSERT INTO entry_files VALUES (1, 'fake/sparkle.pc3', 1, 1);"
                                  "INSERT INTO entries VALUES (2, 500, 'effect');"
                                  "INSERT INTO entry_files VALUES (2, 'fake/effect.pc3', 1, 1);");
        ArtDatabase::Load();
    }
    // Undoes the constructor's two process-wide changes, the loaded database and the working
    // directory, so that neither lasts into the next test. This runs before the base class is
    // destroyed.
    ~EffectListViewTest() override
    {
        ArtDatabase::Clear();
        std::filesystem::current_path(m_previous);
    }
    // The base SetUp comes first because the rest relies on the inherited archives and NewSprite.
    // The paths must equal those in the entry_files rows.
    void SetUp() override
    {
        WorldTest::SetUp();
        for (const char* file : {"fake/effect.pc3", "fake/sparkle.pc3"})
            archives->AddArchive(file, GC::New<FakeArchive>(file, FakeArchive::Options{}));
        host = NewSprite<AnimatedSpriteWithEffects>();
        list = GC::New<TestList>(host);
    }
    AnimatedSpriteWithEffects* host = nullptr;
    TestList* list = nullptr;

private:
    std::filesystem::path m_previous;
};

TEST_F(EffectListViewTest, EveryRunningEffectHasOneTrackInTheHostsOrder)
{
    list->UpdateEffects();
    EXPECT_TRUE(list->IsEmpty());

    // The same art id twice: two tracks are expected, so tracks belong to running animations and
    // not to art ids.
    EffectAnimation* first = host->AddEffect(kEffectId);
    EffectAnimation* second = host->AddEffect(kEffectId);
    list->UpdateEffects();
    ASSERT_EQ(list->TrackedEffects(), (std::vector<EffectAnimation*>{first, second}));
    // Kept to show below that an update for a third effect adds a track and does not rebuild the
    // existing ones.
    EffectTrack* firstTrack = list->GetTracks()[0];
    EXPECT_EQ(firstTrack->GetPlayer(), first);
    EXPECT_EQ(firstTrack->GetFacingAngle(), 135.0f);
    EXPECT_EQ(firstTrack->GetDay(), 40);

    EffectAnimation* third = host->AddEffect(kEffectId);
    list->UpdateEffects();
    EXPECT_EQ(list->TrackedEffects(), (std::vector<EffectAnimation*>{first, second, third}));
    EXPECT_EQ(list->GetTracks()[0], firstTrack) << "a track stays with its effect";

    // An effect that plays "destroy" loses its track at once; the host drops it later.
    first->PlayDestroy();
    // The state does not have to change at once, so time is advanced in steps of 0.05 s. The cap
    // of 20 steps, one second, ends the loop if "destroy" never comes, and the assertion then
    // reports it.
    for (int i = 0; i < 20 && first->GetCurrentStateName() != "destroy"; ++i)
        manager->Refresh(0.05f);
    ASSERT_EQ(first->GetCurrentStateName(), "destroy");
    list->UpdateEffects();
    EXPECT_EQ(list->TrackedEffects(), (std::vector<EffectAnimation*>{second, third}));

    // Effects the host no longer runs go too.
    host->DestroyAll();
    // Up to two seconds (40 steps of 0.05 s) for the host to let its remaining effects go.
    for (int i = 0; i < 40 && host->HasEffects(); ++i)
        manager->Refresh(0.05f);
    ASSERT_FALSE(host->HasEffects());
    list->UpdateEffects();
    EXPECT_TRUE(list->IsEmpty());
}

TEST_F(EffectListViewTest, TheSparkleSitsOnTheHostArtsSparklePointAndEverythingElseOnItsOwnAnchor)
{
    struct Case
    {
        const char* name;
        bool hostTrack;
        bool sparklePoint;
        std::int32_t artId;
        bool onHost;
    };
    // The sparkle goes on the host when three things hold: the effect is the sparkle, the host's
    // art has the point and there is a host track. Each later row takes away one of them.
    const Case cases[] = {
        {"sparkle on art with the point", true, true, EffectHost::kSparkleArtId, true},
        {"sparkle on art without it", true, false, EffectHost::kSparkleArtId, false},
        {"another effect", true, true, kEffectId, false},
        {"no host track", false, true, EffectHost::kSparkleArtId, false},
    };
    for (const Case& c : cases)
    {
        // A fresh sprite per row has no effects from earlier rows, which the expected count of one
        // track depends on.
        AnimatedSpriteWithEffects* sprite = NewSprite<AnimatedSpriteWithEffects>();
        const std::string art = std::string("fake/host") + (c.sparklePoint ? "-sparkling" : "") + ".pc3";
        if (c.sparklePoint)
            archives->AddArchive(art, GC::New<SparklingArchive>(art, FakeArchive::Options{}));
        else
            archives->AddArchive(art, GC::New<FakeArchive>(art, FakeArchive::Options{}));
        sprite->SetAnimation(art, "create");
        // Without this check, art that failed to load could pass for art without a sparkle point.
        ASSERT_NE(sprite->GetArchive(), nullptr);
        auto* effects = GC::New<TestList>(sprite);
        if (c.hostTrack)
        {
            effects->hostTrack = GC::New<KeyframeTrack>();
            effects->hostTrack->SetPlayer(sprite);
        }
        ASSERT_NE(sprite->AddEffect(c.artId), nullptr);
        effects->UpdateEffects();
        ASSERT_EQ(effects->GetTracks().size(), 1u) << c.name;
        // A reference and not a copy, since the fallback is checked by comparing the anchor with
        // this track's address.
        EffectTrack& track = *effects->GetTracks()[0];
        const EffectListView::Attachment attachment = effects->GetAttachment(track);
        if (c.onHost)
        {
            EXPECT_EQ(attachment.anchorTrack, effects->hostTrack) << c.name;
            // The point SparklingArchive reports, (7, -30), arrives unchanged as the offset.
            EXPECT_EQ(attachment.offset, (PointF{7.0f, -30.0f})) << c.name;
        }
        else
        {
            EXPECT_EQ(attachment.anchorTrack, &track) << c.name;
            EXPECT_EQ(attachment.offset, (PointF{0.0f, 0.0f})) << c.name;
        }
    }
}

} // namespace
} // namespace Corvanth
