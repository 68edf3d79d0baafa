#pragma once
// The graph of an art archive's animation states: named poses linked by transitions that name
// the animations played while they are taken. Built once by the archive's loader (any managed
// thread), read only afterwards by the main thread; no lock.

#include "core/GCObject.h"

#include <deque>
#include <string>
#include <vector>

namespace Corvanth
{

class AnimationState;
class AnimationTransition;

// What a transition plays; holds no collectable references.
class AnimationTransitionData : public virtual GCObject
{
public:
    AnimationTransitionData() = default;
    AnimationTransitionData(std::vector<std::string> animations, bool interruptible);

    const std::vector<std::string>& GetAnimations() const { return m_animations; }
    bool IsInterruptible() const { return m_interruptible; }

    std::string_view GetTypeName() const override { return "animation transition data"; }
    std::size_t GetSize() const override { return sizeof(AnimationTransitionData); }

protected:
    ~AnimationTransitionData() override = default;

private:
    std::vector<std::string> m_animations;
    bool m_interruptible = false;
};

class AnimationStateData : public virtual GCObject
{
public:
    explicit AnimationStateData(std::string name);

    const std::string& GetName() const { return m_name; }
    AnimationTransition* GetAutomatic() const { return m_automatic; }
    // The caller checks that the transition leaves the state this data belongs to.
    void SetAutomatic(AnimationTransition* transition) { m_automatic = transition; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "animation state data"; }
    std::size_t GetSize() const override { return sizeof(AnimationStateData); }

protected:
    ~AnimationStateData() override = default;

private:
    AnimationTransition* m_automatic = nullptr;
    std::string m_name;
};

class AnimationState : public virtual GCObject
{
public:
    // A null data throws the argument-null error.
    explicit AnimationState(AnimationStateData* data);

    AnimationStateData* GetData() const { return m_data; }
    const std::vector<AnimationTransition*>& GetOutgoing() const { return m_outgoing; }
    const std::vector<AnimationTransition*>& GetIncoming() const { return m_incoming; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "animation state"; }
    std::size_t GetSize() const override { return sizeof(AnimationState); }

protected:
    ~AnimationState() override = default;

private:
    friend class AnimationGraph;

    AnimationStateData* m_data;
    std::vector<AnimationTransition*> m_outgoing;
    std::vector<AnimationTransition*> m_incoming;
};

class AnimationTransition : public virtual GCObject
{
public:
    AnimationTransitionData* GetData() const { return m_data; }
    AnimationState* GetFrom() const { return m_from; }
    AnimationState* GetTo() const { return m_to; }

    // A loop on the state named "walking". Null throws the argument-null error.
    static bool IsWalkingLoop(const AnimationTransition* transition);
    // Null throws the argument-null error.
    static std::string GetFromStateName(const AnimationTransition* transition);
    static std::string GetToStateName(const AnimationTransition* transition);

    void Trace() override;
    std::string_view GetTypeName() const override { return "animation transition"; }
    std::size_t GetSize() const override { return sizeof(AnimationTransition); }

protected:
    ~AnimationTransition() override = default;

private:
    friend class AnimationGraph;
    friend class GC;

    AnimationTransition(AnimationState* from, AnimationState* to, AnimationTransitionData* data);

    AnimationTransitionData* m_data;
    AnimationState* m_from;
    AnimationState* m_to;
};

// The states in the order the format created them; that order breaks ties in lookups.
class AnimationStateList : public virtual GCObject
{
public:
    AnimationStateList() = default;

    void Append(AnimationState* state);
    const std::vector<AnimationState*>& GetStates() const { return m_states; }
    std::size_t GetCount() const { return m_states.size(); }
    AnimationState* GetState(std::size_t index) const { return m_states.at(index); }

    void Trace() override;
    std::string_view GetTypeName() const override { return "animation state list"; }
    std::size_t GetSize() const override { return sizeof(AnimationStateList); }

protected:
    ~AnimationStateList() override = default;

private:
    std::vector<AnimationState*> m_states;
};

class AnimationGraph : public virtual GCObject
{
public:
    using Path = std::deque<AnimationTransition*>;

    virtual AnimationState* GetEntryState() { return nullptr; }
    virtual AnimationStateList* GetStates() = 0;

    // The first state of the list with exactly that name, or null.
    AnimationState* FindStateByName(const std::string& name);

    // Links two states (appended to from's outgoing and to's incoming lists); the data may be
    // null. A null state throws the argument-null error and links nothing.
    static AnimationTransition* Connect(AnimationState* from, AnimationState* to,
                                        AnimationTransitionData* data);
    // Breadth-first over outgoing transitions in list order: the fewest transitions from start to
    // target, the one found first among equals. The path is replaced only on success.
    static bool FindPath(AnimationState* start, AnimationStateList* states, AnimationState* target,
                         Path& path);

protected:
    ~AnimationGraph() override = default;
};

// The graph of formats without state data: no states, no entry state.
class EmptyAnimationGraph final : public AnimationGraph
{
public:
    EmptyAnimationGraph();

    AnimationStateList* GetStates() override { return m_states; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "empty animation graph"; }
    std::size_t GetSize() const override { return sizeof(EmptyAnimationGraph); }

private:
    ~EmptyAnimationGraph() override = default;

    AnimationStateList* m_states;
};

// A graph read from an archive: its states and the state a player starts in.
class LoadedAnimationGraph final : public AnimationGraph
{
public:
    // A null list throws the argument-null error; the entry state may be null.
    LoadedAnimationGraph(AnimationStateList* states, AnimationState* entryState);

    AnimationState* GetEntryState() override { return m_entryState; }
    AnimationStateList* GetStates() override { return m_states; }
    void SetEntryState(AnimationState* state) { m_entryState = state; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "animation graph"; }
    std::size_t GetSize() const override { return sizeof(LoadedAnimationGraph); }

private:
    ~LoadedAnimationGraph() override = default;

    AnimationStateList* m_states;
    AnimationState* m_entryState;
};

} // namespace Corvanth
