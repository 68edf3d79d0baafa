/*
 * Checks a cache that finds garbage-collected objects by name through weak references, while a
 * list of the sixteen most recently used objects keeps those alive. The tests register nodes, run
 * a collection with chosen roots, then compare the recorded deaths and what Find returns. Node
 * pointers in local variables and vectors are not roots, so survival depends on the cache's list
 * and the roots passed in.
 */
#include "core/NamedWeakCache.h"

#include "CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/WeakReference.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::CollectWithRoots;
using Testing::Node;

// Adds nothing to Node; it exists so that a lookup can ask for a type the stored object may not
// have.
class OtherNode : public Node
{
};

class NamedWeakCacheTest : public Testing::CollectingTest
{
protected:
    // Nodes that record their id in m_destroyed when the collector frees them.
    Node* MakeNode(int id)
    {
        // The callback captures the fixture, so the fixture must outlive every node it makes.
        Node* node = GC::New<Node>([this](Node* dying) { m_destroyed.push_back(dying->id); });
        node->id = id;
        return node;
    }
    // Registers nodes first .. first + count - 1 under "sound<id>".
    std::vector<Node*> RegisterNodes(NamedWeakCache* cache, int first, int count)
    {
        std::vector<Node*> nodes;
        for (int id = first; id < first + count; ++id)
        {
            nodes.push_back(MakeNode(id));
            cache->Register(nodes.back(), "sound" + std::to_string(id));
        }
        return nodes;
    }

    // Must stay declared before m_collectOnExit: members are destroyed in reverse order, and the
    // final collection still appends to this vector.
    std::vector<int> m_destroyed;
    // Collects before m_destroyed goes away.
    Testing::CollectOnExit m_collectOnExit;
};

TEST_F(NamedWeakCacheTest, OnlyTheSixteenMostRecentSurviveACollectionUnlessHeldElsewhere)
{
    NamedWeakCache* cache = GC::New<NamedWeakCache>();
    Node* holder = MakeNode(100);
    Node* held = MakeNode(0);
    holder->children = {held};
    cache->Register(held, "held");
    // With "held" this makes 18 registrations for 16 places, so ids 2 to 17 stay listed.
    std::vector<Node*> nodes = RegisterNodes(cache, 1, 17);

    CollectWithRoots(cache, holder);
    // "held" and "sound1" fell off the recently-used list; only the holder keeps "held" alive.
    EXPECT_EQ(m_destroyed, std::vector<int>{1});
    EXPECT_EQ(cache->Find<Node>("sound1"), nullptr);
    // The vector starts at id 1, hence the index id - 1.
    for (int id = 2; id <= 17; ++id)
        EXPECT_EQ(cache->Find<Node>("sound" + std::to_string(id)), nodes[id - 1]) << id;
    EXPECT_EQ(cache->Find<Node>("held"), held);

    // The miss dropped the entry: its weak reference is no longer traced and goes next.
    CollectWithRoots(cache, holder);
    // Only the type name is taken from held's weak reference; the one collected is that of
    // "sound1".
    EXPECT_EQ(GC::GetCollectedCount(GC::GetWeakReference(held)->GetTypeName()), 1u);
    EXPECT_EQ(cache->Find<Node>("sound1"), nullptr);
}

TEST_F(NamedWeakCacheTest, FindMakesAnObjectTheMostRecentlyUsed)
{
    NamedWeakCache* cache = GC::New<NamedWeakCache>();
    std::vector<Node*> nodes = RegisterNodes(cache, 0, 16);
    // This lookup moves sound0 to the front, leaving sound1 as the oldest when the seventeenth
    // object arrives.
    ASSERT_EQ(cache->Find<Node>("sound0"), nodes[0]);
    RegisterNodes(cache, 16, 1);

    CollectWithRoots(cache);
    EXPECT_EQ(m_destroyed, std::vector<int>{1}) << "sound0 was used after sound1";
    EXPECT_EQ(cache->Find<Node>("sound0"), nodes[0]);
    EXPECT_EQ(cache->Find<Node>("sound1"), nullptr);
}

TEST_F(NamedWeakCacheTest, OneObjectUnderTwoNamesKeepsOneListEntry)
{
    NamedWeakCache* cache = GC::New<NamedWeakCache>();
    Node* oldest = MakeNode(0);
    Node* shared = MakeNode(1);
    cache->Register(oldest, "oldest");
    cache->Register(shared, "a.wav");
    cache->Register(shared, "b.wav");
    RegisterNodes(cache, 2, 14);

    // Sixteen distinct objects were used: a second entry for the shared one would let go of the oldest.
    CollectWithRoots(cache);
    EXPECT_TRUE(m_destroyed.empty());
    EXPECT_EQ(cache->Find<Node>("oldest"), oldest);
    EXPECT_EQ(cache->Find<Node>("a.wav"), shared);
    EXPECT_EQ(cache->Find<Node>("b.wav"), shared);
}

TEST_F(NamedWeakCacheTest, NamesAreExactAndTheLastRegistrationWins)
{
    NamedWeakCache* cache = GC::New<NamedWeakCache>();
    Node* first = MakeNode(0);
    Node* second = MakeNode(1);
    cache->Register(first, "Music/Theme.ogg");
    cache->Register(second, "Music/Theme.ogg");
    // The second registration replaces the first under the same name.
    EXPECT_EQ(cache->Find<Node>("Music/Theme.ogg"), second);
    EXPECT_EQ(cache->Find<Node>("music/theme.ogg"), nullptr);
    EXPECT_EQ(cache->Find<Node>("Music/Theme"), nullptr);
    EXPECT_EQ(cache->Find<Node>(""), nullptr);
}

TEST_F(NamedWeakCacheTest, FindOfAnotherTypeAnswersNoneAndDropsTheEntry)
{
    NamedWeakCache* cache = GC::New<NamedWeakCache>();
    Node* node = MakeNode(0);
    OtherNode* other = GC::New<OtherNode>();
    cache->Register(node, "node");
    cache->Register(other, "other");

    EXPECT_EQ(cache->Find<Node>("other"), other) << "a derived object is of the cached type";
    // The order matters: the wrong-typed lookup removes "node", so even the correct type finds
    // nothing afterwards.
    EXPECT_EQ(cache->Find<OtherNode>("node"), nullptr);
    EXPECT_EQ(cache->Find<Node>("node"), nullptr) << "the mismatch dropped the entry";
    EXPECT_EQ(cache->Find<NamedWeakCache>("other"), nullptr);
}

TEST_F(NamedWeakCacheTest, NullObjectIsRefused)
{
    NamedWeakCache* cache = GC::New<NamedWeakCache>();
    try
    {
        cache->Register(nullptr, "missing");
        FAIL() << "no exception";
    }
    catch (const NullPointerException& exception)
    {
        EXPECT_STREQ(exception.what(), "##variable: Must not be null.");
    }
    // The refused registration must leave no entry behind.
    EXPECT_EQ(cache->Find<Node>("missing"), nullptr);
}

} // namespace
} // namespace Corvanth
