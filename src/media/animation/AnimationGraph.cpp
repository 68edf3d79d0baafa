/*
 * Links animation states by transitions and finds the shortest chain of transitions between two
 * states. Connect creates a transition and enters it in the lists of both its ends; FindPath then
 * walks the outgoing lists. States and transitions point at each other through plain pointers, so
 * each Trace must report every neighbour for the collector to keep a linked graph whole.
 */
#include "AnimationGraph.h"

#include "core/Exceptions.h"
#include "core/GC.h"

#include <queue>
#include <unordered_map>
#include <utility>

namespace Corvanth
{

namespace
{

// Lets the static queries check for null and go on to the member in one expression.
const AnimationTransition& Required(const AnimationTransition* transition)
{
    if (!transition)
        ThrowNullPointerException("##variable");
    return *transition;
}

} // namespace

AnimationTransitionData::AnimationTransitionData(std::vector<std::string> animations, bool interruptible)
    : m_animations(std::move(animations)), m_interruptible(interruptible)
{
}

AnimationStateData::AnimationStateData(std::string name) : m_name(std::move(name)) {}

void AnimationStateData::Trace()
{
    // SetAutomatic does not touch the state's outgoing list, so the transition is reported here in
    // its own right.
    GC::AddRoot(m_automatic);
}

AnimationState::AnimationState(AnimationStateData* data) : m_data(data)
{
    if (!m_data)
        ThrowNullPointerException("##variable");
}

void AnimationState::Trace()
{
    GC::AddRoot(m_data);
    for (AnimationTransition* transition : m_outgoing)
        GC::AddRoot(transition);
    for (AnimationTransition* transition : m_incoming)
        GC::AddRoot(transition);
}

AnimationTransition::AnimationTransition(AnimationState* from, AnimationState* to,
                                         AnimationTransitionData* data)
    : m_data(data), m_from(from), m_to(to)
{
}

bool AnimationTransition::IsWalkingLoop(const AnimationTransition* transition)
{
    const AnimationTransition& checked = Required(transition);
    // The ends are compared as objects, not by name: two distinct states both named "walking" make
    // no loop.
    return checked.m_from == checked.m_to && checked.m_from->GetData()->GetName() == "walking";
}

std::string AnimationTransition::GetFromStateName(const AnimationTransition* transition)
{
    return Required(transition).m_from->GetData()->GetName();
}

std::string AnimationTransition::GetToStateName(const AnimationTransition* transition)
{
    return Required(transition).m_to->GetData()->GetName();
}

void AnimationTransition::Trace()
{
    GC::AddRoot(m_data);
    GC::AddRoot(m_from);
    GC::AddRoot(m_to);
}

void AnimationStateList::Append(AnimationState* state)
{
    if (!state)
        ThrowNullPointerException("##variable");
    m_states.push_back(state);
}

void AnimationStateList::Trace()
{
    for (AnimationState* state : m_states)
        GC::AddRoot(state);
}

AnimationState* AnimationGraph::FindStateByName(const std::string& name)
{
    // A graph may hand out no list at all; the lookup then simply finds nothing.
    AnimationStateList* states = GetStates();
    if (!states)
        return nullptr;
    for (AnimationState* state : states->GetStates())
        if (state->GetData()->GetName() == name)
            return state;
    return nullptr;
}

AnimationTransition* AnimationGraph::Connect(AnimationState* from, AnimationState* to,
                                             AnimationTransitionData* data)
{
    if (!from || !to)
        ThrowNullPointerException("##variable");
    // The data is passed on unchecked, so readers of GetData must expect null. A transition from a
    // state to itself lands in both lists of that one state.
    AnimationTransition* transition = GC::New<AnimationTransition>(from, to, data);
    from->m_outgoing.push_back(transition);
    to->m_incoming.push_back(transition);
    return transition;
}

bool AnimationGraph::FindPath(AnimationState* start, AnimationStateList* states, AnimationState* target,
                              Path& path)
{
    if (!start || !states || !target)
        ThrowNullPointerException("##variable");
    // Each entry pairs a state with the transition that reached it. The start has a null
    // transition, which later ends the walk back.
    std::queue<std::pair<AnimationState*, AnimationTransition*>> pending;
    std::unordered_map<AnimationState*, AnimationTransition*> arrivals;
    pending.emplace(start, nullptr);
    while (!pending.empty())
    {
        const auto [state, via] = pending.front();
        pending.pop();
        // The first arrival wins; later ones are dropped here rather than when pushed.
        if (!arrivals.emplace(state, via).second)
            continue;
        if (state == target)
        {
            // The path is read backwards from the target, so a first walk counts the steps and a
            // second fills the deque from its end. For A to B to C, arrivals holds B-C for C, A-B
            // for B and null for A: the count is 2, found[1] becomes B-C and found[0] A-B. When
            // start and target are the same the path is empty and the result still true, so
            // callers must look at both.
            std::size_t count = 0;
            for (AnimationTransition* step = arrivals[target]; step; step = arrivals[step->GetFrom()])
                ++count;
            Path found(count);
            std::size_t position = count;
            for (AnimationTransition* step = arrivals[target]; step; step = arrivals[step->GetFrom()])
                found[--position] = step;
            path = std::move(found);
            return true;
        }
        for (AnimationTransition* transition : state->GetOutgoing())
            pending.emplace(transition->GetTo(), transition);
    }
    return false;
}

// A real but empty list lets callers loop over GetStates without a null check.
EmptyAnimationGraph::EmptyAnimationGraph() : m_states(GC::New<AnimationStateList>()) {}

void EmptyAnimationGraph::Trace()
{
    GC::AddRoot(m_states);
}

LoadedAnimationGraph::LoadedAnimationGraph(AnimationStateList* states, AnimationState* entryState)
    : m_states(states), m_entryState(entryState)
{
    // Only the list is required; GetEntryState may return null, and callers have to allow for it.
    if (!m_states)
        ThrowNullPointerException("##variable");
}

void LoadedAnimationGraph::Trace()
{
    GC::AddRoot(m_states);
    GC::AddRoot(m_entryState);
}

} // namespace Corvanth
