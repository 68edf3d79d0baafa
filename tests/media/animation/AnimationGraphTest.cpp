/*
 * Checks path search, linking and name lookup on small animation graphs built in memory. A helper
 * turns link texts into states and transitions and keeps both by their text, so results can be
 * compared as names or as pointers. The order of the texts decides the state list, the entry state
 * and the order of the outgoing and incoming lists, and the expectations rest on that order. The
 * last test ends with a collection without roots, so no graph object may be used after it.
 */
#include "media/animation/AnimationGraph.h"

#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Corvanth
{
namespace
{

// A graph built from "A>B" link texts in order, each state once, in order of first mention.
struct Graph
{
    explicit Graph(const std::vector<std::string>& links)
    {
        states = GC::New<AnimationStateList>();
        for (const std::string& link : links)
        {
            // The source is looked up before the target, so "A>C" followed by "A>B" gives the list
            // A, C, B. Swapping these two lines would make C the first state and with it the entry
            // state.
            AnimationState* from = State(link.substr(0, link.find('>')));
            AnimationState* to = State(link.substr(link.find('>') + 1));
            // Keyed by the whole text: a repeated text would connect a second transition, and the
            // map would keep just the later one.
            transitions[link] = AnimationGraph::Connect(from, to, GC::New<AnimationTransitionData>());
        }
        // The first state mentioned becomes the entry state; without links the list is empty and
        // the entry is null.
        graph = GC::New<LoadedAnimationGraph>(states, states->GetCount() ? states->GetState(0) : nullptr);
    }

    // Creates the state on its first mention, also when a test merely asks for it. A misspelled
    // name therefore doesn't fail here but appends an unconnected state to the list.
    AnimationState* State(const std::string& name)
    {
        if (byName.count(name) == 0)
        {
            byName[name] = GC::New<AnimationState>(GC::New<AnimationStateData>(name));
            states->Append(byName[name]);
        }
        return byName[name];
    }

    // The path to the target as "A>B" texts; "none" when there is none.
    std::vector<std::string> PathText(const std::string& start, const std::string& target)
    {
        AnimationGraph::Path path;
        // "none" stands for a failed search. A search from a state to itself succeeds with no
        // steps and gives an empty list, so the two outcomes stay distinct.
        if (!AnimationGraph::FindPath(State(start), states, State(target), path))
            return {"none"};
        std::vector<std::string> texts;
        for (AnimationTransition* step : path)
            texts.push_back(AnimationTransition::GetFromStateName(step) + ">" +
                            AnimationTransition::GetToStateName(step));
        return texts;
    }

    AnimationStateList* states;
    LoadedAnimationGraph* graph;
    std::map<std::string, AnimationState*> byName;
    std::map<std::string, AnimationTransition*> transitions;
};

using Texts = std::vector<std::string>;

TEST(AnimationGraphTest, FindPathTakesTheFewestTransitionsAndTheFirstFoundAmongEquals)
{
    struct Case
    {
        Texts links;
        const char* start;
        const char* target;
        Texts path;
    };
    const Case cases[] = {
        // A's outgoing list is [A>C, A>B]: the first one found wins.
        {{"A>C", "A>B", "B>D", "C>D"}, "A", "D", {"A>C", "C>D"}},
        {{"A>B", "A>C", "B>D", "C>D"}, "A", "D", {"A>B", "B>D"}},
        // The direct link wins whatever the order.
        {{"A>B", "B>D", "A>D"}, "A", "D", {"A>D"}},
        {{"A>D", "A>B", "B>D"}, "A", "D", {"A>D"}},
        {{"A>B"}, "A", "A", {}},
        // A cycle with the target out of reach.
        {{"A>B", "B>A", "C>A"}, "A", "C", {"none"}},
        // Loops never add a step.
        {{"A>A", "A>B", "B>B", "B>C"}, "A", "C", {"A>B", "B>C"}},
        {{"A>B", "B>C", "C>D", "D>E", "B>E"}, "A", "E", {"A>B", "B>E"}},
    };
    for (const Case& c : cases)
    {
        // A fresh graph for each case, since the order in which links are connected is part of
        // what is tested. In the last case B>E is connected after the long way round, yet two
        // steps beat the four over C and D.
        Graph graph(c.links);
        EXPECT_EQ(graph.PathText(c.start, c.target), c.path) << c.links.front() << " .. " << c.target;
    }
}

TEST(AnimationGraphTest, AFailedSearchLeavesThePathAndNullArgumentsAreRefused)
{
    Graph graph({"A>B", "C>A"});
    // The path starts with a step that has nothing to do with the search, so clearing or
    // overwriting it on failure would show. C has no incoming link, so A can't reach it.
    AnimationGraph::Path path{graph.transitions["C>A"]};
    EXPECT_FALSE(AnimationGraph::FindPath(graph.State("A"), graph.states, graph.State("C"), path));
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0], graph.transitions["C>A"]);
    // Success replaces what was there.
    EXPECT_TRUE(AnimationGraph::FindPath(graph.State("A"), graph.states, graph.State("B"), path));
    EXPECT_EQ(path, AnimationGraph::Path{graph.transitions["A>B"]});

    EXPECT_THROW(AnimationGraph::FindPath(nullptr, graph.states, graph.State("B"), path),
                 NullPointerException);
    EXPECT_THROW(AnimationGraph::FindPath(graph.State("A"), nullptr, graph.State("B"), path),
                 NullPointerException);
    EXPECT_THROW(AnimationGraph::FindPath(graph.State("A"), graph.states, nullptr, path),
                 NullPointerException);
    EXPECT_THROW(AnimationGraph::Connect(nullptr, graph.State("A"), nullptr), NullPointerException);
    EXPECT_THROW(AnimationGraph::Connect(graph.State("A"), nullptr, nullptr), NullPointerException);
    // The refused calls must not leave half a link behind: A still has just A>B going out and C>A
    // coming in.
    EXPECT_EQ(graph.State("A")->GetOutgoing().size(), 1u);
    EXPECT_EQ(graph.State("A")->GetIncoming().size(), 1u);
}

TEST(AnimationGraphTest, ConnectLinksBothEndsInOrderAndNamesAreFoundFirstInList)
{
    Graph graph({"walking>walking", "walking>idle", "idle>walking"});
    AnimationState* walking = graph.State("walking");
    AnimationState* idle = graph.State("idle");
    // A loop appears in both lists of its state, at the place where it was connected. For
    // "walking" it comes first in both, because its text comes first.
    EXPECT_EQ(walking->GetOutgoing(), (std::vector<AnimationTransition*>{graph.transitions["walking>walking"],
                                                                         graph.transitions["walking>idle"]}));
    EXPECT_EQ(walking->GetIncoming(), (std::vector<AnimationTransition*>{graph.transitions["walking>walking"],
                                                                         graph.transitions["idle>walking"]}));
    EXPECT_EQ(idle->GetOutgoing().front()->GetTo(), walking);

    EXPECT_TRUE(AnimationTransition::IsWalkingLoop(graph.transitions["walking>walking"]));
    EXPECT_FALSE(AnimationTransition::IsWalkingLoop(graph.transitions["walking>idle"]));
    EXPECT_THROW(AnimationTransition::IsWalkingLoop(nullptr), NullPointerException);
    EXPECT_THROW(AnimationTransition::GetToStateName(nullptr), NullPointerException);

    // A second state of the same name comes after the first in the list.
    auto* twin = GC::New<AnimationState>(GC::New<AnimationStateData>("idle"));
    graph.states->Append(twin);
    EXPECT_EQ(graph.graph->FindStateByName("idle"), idle);
    // A mere prefix of a name must not match.
    EXPECT_EQ(graph.graph->FindStateByName("idl"), nullptr);
    EXPECT_EQ(graph.graph->GetEntryState(), walking);

    // The empty graph has no entry state, but it still returns a list that can be asked for its
    // count.
    auto* empty = GC::New<EmptyAnimationGraph>();
    EXPECT_EQ(empty->GetEntryState(), nullptr);
    EXPECT_EQ(empty->FindStateByName("idle"), nullptr);
    EXPECT_EQ(empty->GetStates()->GetCount(), 0u);
    // Frees the graphs; the process-wide queues stay.
    Testing::CollectWithRoots();
}

} // namespace
} // namespace Corvanth
