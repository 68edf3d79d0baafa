/*
 * Checks the small argument classes that events carry, and the reference from an owned object to
 * its owner. Constructors are given bad values and must throw with an exact text; accessors are
 * read, the results changed, and the accessors read again. The lifetime test depends on
 * CollectWithRoots, which keeps alive what it is handed and whatever that reaches.
 */
#include "world/GameContracts.h"

#include "../core/CollectTestSupport.h"
#include "core/WeakReference.h"
#include "support/ExpectThrowText.h"
#include "world/map/TileMap.h"
#include "world/sprites/SpriteManager.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

// Passes its owner straight on, giving the tests a type of their own to allocate through GC::New.
class OwnedThing : public OwnerReference
{
public:
    explicit OwnedThing(GCObject* owner) : OwnerReference(owner) {}
};

TEST(GameContractsTest, ArgumentsRefuseWhatTheirRaisersNeverPass)
{
    EXPECT_EQ(TimeStepEventArgs(0.0f).GetTimeStep(), 0.0f);
    ExpectThrowText<ArgumentOutOfRangeException>([] { TimeStepEventArgs(-0.001f); },
                                                 "timeStep: Must be non-negative.");
    ExpectThrowText<NullPointerException>([] { SpriteRemovedEventArgs(nullptr, true); },
                                          "sprite: Must not be null.");
    ExpectThrowText<NullPointerException>([] { GC::New<OwnedThing>(nullptr); }, "owner: Must not be null.");
}

TEST(GameContractsTest, SpaceArgumentsCoverOneTileOrTheGivenRectangle)
{
    // Right and bottom are exclusive, so the single tile (5, 7) ends at 6 and 8.
    EXPECT_EQ(SpaceEventArgs(5, 7).GetRegion(), (TileRectangle{5, 7, 6, 8}));
    EXPECT_EQ(SpaceEventArgs(-1, 2, 3, 4).GetRegion(), (TileRectangle{-1, 2, 3, 4}));
}

TEST(GameContractsTest, SoundAndListAccessorsHandOutCopies)
{
    SoundEventArgs sound("Bell", "", 0.5f);
    std::string name = sound.GetName();
    name += " changed";
    EXPECT_EQ(sound.GetName(), "Bell");
    EXPECT_EQ(sound.GetVariant(), "");
    EXPECT_EQ(sound.GetValue(), 0.5f);
    EXPECT_EQ(SoundEventArgs("", "battle cry", 0.0f).GetVariant(), "battle cry");

    auto* a = GC::New<Testing::Node>();
    auto* b = GC::New<Testing::Node>();
    std::vector<GCObject*> first{a};
    ListChangedEventArgs list(first, {a, b});
    // Changing the source vector after construction must not show in the event, so the constructor
    // has to have taken its own copy.
    first.push_back(b);
    std::vector<GCObject*> seen = list.GetFirstList();
    seen.clear();
    EXPECT_EQ(list.GetFirstList(), std::vector<GCObject*>{a});
    std::vector<GCObject*> second = list.GetSecondList();
    second.pop_back();
    EXPECT_EQ(list.GetSecondList(), (std::vector<GCObject*>{a, b}));
    Testing::CollectWithRoots();
}

TEST(GameContractsTest, OwnerReferenceKeepsItsOwnerAlive)
{
    bool ownerDestroyed = false;
    auto* owner = GC::New<Testing::Node>([&](Testing::Node*) { ownerDestroyed = true; });
    auto* thing = GC::New<OwnedThing>(owner);
    EXPECT_EQ(thing->GetOwner(), owner);
    // The weak reference is itself passed as a root, because it is read after the collection that
    // removes the thing.
    WeakReference* weakThing = GC::GetWeakReference(thing);
    // The owner is not among the roots: only the thing leads to it. Once the thing is dropped too,
    // a single collection takes both.
    Testing::CollectWithRoots(thing, weakThing);
    EXPECT_FALSE(ownerDestroyed);
    Testing::CollectWithRoots(weakThing);
    EXPECT_TRUE(weakThing->IsExpired());
    EXPECT_TRUE(ownerDestroyed);
}

} // namespace
} // namespace Corvanth
