/*
 * Checks the typed values that a TagValueMap keeps under its keys: reading back, failing lookups,
 * and survival across collections. The map is a member of a collected control, which is passed as
 * owner to each call and hands the map to the collector in Trace.
 */
#include "core/TagValueMap.h"

#include "CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

using Testing::CollectWithRoots;

class TagValueMapTest : public Testing::CollectingTest
{
};

const TagKey kPaletteIndex("PaletteIndex");
const TagKey kUnusedTag("Unused");

class TaggedControl : public virtual GCObject
{
public:
    // The values are collected objects reached through the map; without this call a collection
    // would not see them as reachable from the control.
    void Trace() override { GC::TraceMember(tags); }

    TagValueMap tags;
};

TEST_F(TagValueMapTest, ValuesReadBackAndTheLastSetWins)
{
    TaggedControl* control = GC::New<TaggedControl>();
    control->tags.Set(control, kPaletteIndex, 7);
    control->tags.Set(control, kPaletteIndex, -42);
    control->tags.SetText(control, u"Grass \u00e9");
    EXPECT_EQ(control->tags.Get(kPaletteIndex, control), -42);
    EXPECT_EQ(control->tags.GetText(control), u"Grass \u00e9");
}

TEST_F(TagValueMapTest, MissingTagsAndWrongKindsFail)
{
    TaggedControl* control = GC::New<TaggedControl>();
    // A plain try block, since the message is checked as well as the type.
    try
    {
        control->tags.Get(kUnusedTag, control);
        FAIL();
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "key: Tag not found.");
    }
    EXPECT_THROW(control->tags.GetText(control), std::invalid_argument);
    control->tags.SetText(control, u"text");
    // A key that exists but holds the other kind of value fails with a different exception than a
    // missing key.
    EXPECT_THROW(control->tags.Get(TextTag, control), NullPointerException);
    control->tags.Set(control, TextTag, 3);
    EXPECT_THROW(control->tags.GetText(control), NullPointerException);
}

TEST_F(TagValueMapTest, ValuesSurviveCollectionsWhileTheControlIsReachable)
{
    TaggedControl* control = GC::New<TaggedControl>();
    control->tags.Set(control, kPaletteIndex, 12);
    control->tags.SetText(control, u"kept");
    CollectWithRoots(control);
    // Counted after a collection, so that the number holds no earlier garbage and the later
    // comparison is exact.
    std::size_t before = GC::GetObjectCount();
    control->tags.Set(control, kPaletteIndex, 13); // the replaced holder becomes garbage
    CollectWithRoots(control);
    EXPECT_EQ(GC::GetObjectCount(), before);
    EXPECT_EQ(control->tags.Get(kPaletteIndex, control), 13);
    EXPECT_EQ(control->tags.GetText(control), u"kept");
    CollectWithRoots();
}

} // namespace
} // namespace Corvanth
