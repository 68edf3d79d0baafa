/*
 * Moves a player through an archive's state graph as time passes. SetAnimation opens an archive,
 * OnArchiveOpened receives it, and Restart picks a state and a first transition; from then on
 * Advance spends the elapsed time, finishing one transition and choosing the next. RequestState
 * only stores a name, which FindPathToRequest turns into a queue of transitions that goes before
 * the automatic ones. The virtual hooks are called in the middle of these steps, so the order of
 * field updates and hook calls matters to overriding classes.
 */
#include "AnimationPlayer.h"

#include "KeyframeTrack.h"
#include "core/Console.h"
#include "core/Delegate.h"
#include "core/Exceptions.h"
#include "media/art/ArtArchive.h"
#include "media/art/ArtArchiveManager.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace Corvanth
{

namespace
{

constexpr float kMaxStep = 1.0f;

// The static empty string gives the returned reference something to refer to when the state or its
// data is null.
const std::string& StateName(const AnimationState* state)
{
    static const std::string empty;
    return state && state->GetData() ? state->GetData()->GetName() : empty;
}

// Null stands for a missing transition as well as one without data; the pick functions treat it
// like an empty list.
const std::vector<std::string>* AnimationNames(const AnimationTransition* transition)
{
    return transition && transition->GetData() ? &transition->GetData()->GetAnimations() : nullptr;
}

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Uniform enough over the short lists of a transition.
std::size_t RandomBelow(std::size_t count)
{
    return static_cast<std::size_t>(std::rand()) % count;
}

// An empty result means that there is nothing to play.
std::string PickAny(const std::vector<std::string>* names)
{
    if (!names || names->empty())
        return {};
    return (*names)[RandomBelow(names->size())];
}

// A name ending in a digit is followed by a name ending in the same digit when the list has one,
// so that numbered variants of a move stay together.
std::string PickVariant(const std::vector<std::string>* names, const std::string& previous)
{
    if (!names || names->empty())
        return {};
    if (!previous.empty() && IsDecimalDigit(previous.back()))
    {
        const char digit = previous.back();
        const auto matches = [digit](const std::string& name)
        { return !name.empty() && name.back() == digit; };
        const auto count = static_cast<std::size_t>(std::count_if(names->begin(), names->end(), matches));
        if (count > 0)
        {
            // The pick counts down over matching names only. With previous "step1" and the names
            // "walk1", "run2", "jog1" the count is 2; a pick of 1 drops to 0 at "walk1", "run2"
            // leaves it alone, and "jog1" is returned.
            std::size_t pick = RandomBelow(count);
            for (const std::string& name : *names)
                if (matches(name) && pick-- == 0)
                    return name;
        }
    }
    return PickAny(names);
}

} // namespace

bool AnimationPlayer::IsInterruptible(AnimationTransition* transition)
{
    return transition && transition->GetData() && transition->GetData()->IsInterruptible();
}

AnimationTransition* AnimationPlayer::GetNextTransition(AnimationState* state)
{
    return state && state->GetData() ? state->GetData()->GetAutomatic() : nullptr;
}

float AnimationPlayer::GetDuration() const
{
    return m_currentAnimation ? m_currentAnimation->GetDuration() : 0.0f;
}

void AnimationPlayer::ForgetPlayed()
{
    // Both places that assign m_archive, here and in OnArchiveOpened, count a change. The archive
    // and state names, a pending request, the delay and the finished flag are left as they are.
    KeyframeTrack::CountChange();
    m_archive = nullptr;
    m_currentAnimation = nullptr;
    m_currentAnimationName.clear();
    m_currentState = nullptr;
    m_currentTransition = nullptr;
    m_progress = 0.0f;
    m_queue.clear();
}

void AnimationPlayer::SetAnimation(const std::string& archiveName, const std::string& stateName)
{
    if (archiveName != m_archiveName)
    {
        ForgetPlayed();
        // Both names are stored before the open, because OnArchiveOpened compares the archive's
        // name with this one and Restart reads the state name. An answer for a formerly wanted
        // archive is thereby dropped.
        m_archiveName = archiveName;
        m_stateName = stateName;
        // There is nothing to open: without an archive Restart does no more than clear the
        // finished flag.
        if (archiveName.empty())
        {
            Restart();
            return;
        }
        if (!m_archiveManager)
            throw InvalidOperationException("Archive manager not set.");
        m_archiveManager->OpenArchiveAsync(
            archiveName,
            MethodDelegate<&AnimationPlayer::OnArchiveOpened, ArtArchiveManager, ArchiveOpenedEventArgs>(
                this));
        return;
    }
    if (stateName == m_stateName)
        return;
    m_stateName = stateName;
    Restart();
}

void AnimationPlayer::OnArchiveOpened(ArchiveOpenedEventArgs& args)
{
    // The name is compared exactly: the cache may hand back an archive first opened under the
    // same path in other letters, which this player did not ask for.
    ArtArchive* archive = args.GetArchive();
    if (!archive || archive->GetName() != m_archiveName)
        return;
    m_archive = archive;
    KeyframeTrack::CountChange();
    Restart();
}

void AnimationPlayer::Reload(const std::string& stateName)
{
    // The name is copied and the field cleared so that SetAnimation sees a different name and
    // opens the archive even though it is the same one.
    const std::string archiveName = m_archiveName;
    ForgetPlayed();
    m_archiveName.clear();
    SetAnimation(archiveName, stateName);
}

void AnimationPlayer::Clear()
{
    ForgetPlayed();
}

void AnimationPlayer::RequestState(const std::string& name)
{
    m_requestedStateName = name;
    // The path to an earlier request is dropped, but the current transition goes on. Clearing the
    // finished flag is what lets Advance past its early return again.
    m_queue.clear();
    if (m_finished)
    {
        m_finished = false;
        OnFinishedChanged();
    }
}

void AnimationPlayer::SetFinished(bool value)
{
    // OnFinishedChanged is called only for a real change, after the new value is stored.
    if (m_finished == value)
        return;
    m_finished = value;
    OnFinishedChanged();
}

void AnimationPlayer::Restart()
{
    SetFinished(false);
    if (!m_archive)
        return;
    AnimationGraph* graph = m_archive->GetAnimationGraph();
    if (!graph)
        return;
    // Without a wanted name the graph's entry state supplies it; if that has none either, nothing
    // is started.
    if (m_stateName.empty())
        m_stateName = StateName(graph->GetEntryState());
    if (m_stateName.empty())
        return;

    // The wanted state may be absent from this archive, so the search falls back in order to
    // "create", "animate", the entry state and the first state of the list.
    AnimationState* state = graph->FindStateByName(m_stateName);
    if (!state)
        state = graph->FindStateByName("create");
    if (!state)
        state = graph->FindStateByName("animate");
    if (!state)
        state = graph->GetEntryState();
    AnimationStateList* states = graph->GetStates();
    if (!state && states && states->GetCount() > 0)
        state = states->GetState(0);
    if (!state)
        return;
    m_currentState = state;
    // The name now tells the state actually found, which may be a fallback.
    m_stateName = StateName(state);

    // The player needs a transition that stands for being in the state. A loop on the state is
    // best, the automatic one before others, then the first transition leading into it; these
    // begin at progress 1, as already completed. If the state has only transitions leading away,
    // the first is played from 0.
    AnimationTransition* start = nullptr;
    float progress = 1.0f;
    AnimationTransition* next = GetNextTransition(state);
    if (next && next->GetTo() == state)
        start = next;
    if (!start)
        for (AnimationTransition* transition : state->GetOutgoing())
            if (transition->GetTo() == state)
            {
                start = transition;
                break;
            }
    if (!start && !state->GetIncoming().empty())
        start = state->GetIncoming().front();
    if (!start && !state->GetOutgoing().empty())
    {
        start = state->GetOutgoing().front();
        progress = 0.0f;
    }
    if (!start)
        return;

    m_currentTransition = start;
    m_progress = progress;
    m_currentAnimationName = PickAny(AnimationNames(start));
    LoadCurrentAnimation();
    // A step of zero time is enough to leave a transition at progress 1, so the state's next
    // animation begins at once instead of on the following Advance.
    Advance(0.0f);
}

// False means that the archive or the animation is missing. An empty name is a valid case of
// nothing to play and returns true.
bool AnimationPlayer::LoadCurrentAnimation()
{
    if (!m_archive)
        return false;
    if (m_currentAnimationName.empty())
    {
        m_currentAnimation = nullptr;
        return true;
    }
    // The suffix goes only into the lookup; m_currentAnimationName stays bare, so PickVariant sees
    // the name's own last digit.
    const std::string fullName = m_currentAnimationName + GetAnimationSuffix();
    try
    {
        m_currentAnimation = m_archive->GetAnimation(fullName);
    }
    catch (const std::exception&)
    {
        // A failed load is handled like an unknown name: it is logged and the player goes on
        // without an animation.
        m_currentAnimation = nullptr;
    }
    if (!m_currentAnimation)
    {
        Console::Write("Animation not found: ");
        Console::WriteLine(fullName.c_str());
        return false;
    }
    return true;
}

void AnimationPlayer::FindPathToRequest()
{
    if (m_requestedStateName.empty() || !m_queue.empty())
        return;
    bool found = false;
    AnimationGraph* graph = m_archive ? m_archive->GetAnimationGraph() : nullptr;
    if (graph && m_currentTransition)
    {
        AnimationState* target = graph->FindStateByName(m_requestedStateName);
        if (target && m_currentTransition->GetTo())
        {
            AnimationGraph::Path path;
            // The search starts where the current transition ends, since that one is completed
            // first. An empty path means that it already leads to the target and nothing needs
            // queuing.
            found = AnimationGraph::FindPath(m_currentTransition->GetTo(), graph->GetStates(), target, path);
            if (found && !path.empty())
                m_queue = std::move(path);
        }
    }
    // With no way to "destroy", this flag makes IsDestroyed true although the state is not
    // reached.
    if (!found && m_requestedStateName == "destroy")
        m_unreachableDestroy = true;
    // The request is used up even when no path was found, so it is not searched again on every
    // Advance.
    m_requestedStateName.clear();
}

void AnimationPlayer::Advance(float elapsed)
{
    if (elapsed < 0.0f)
    {
        // Done before the early return, so a finished or idle player collects the delay too.
        m_delay += -elapsed;
        elapsed = 0.0f;
    }
    if (m_finished || !m_currentTransition)
        return;
    // After a stall of 5 seconds only 1 is used, for delay and animation together.
    elapsed = std::min(elapsed, kMaxStep);

    float timeLeft = 0.0f;
    // A delay of 0.3 against 0.5 elapsed leaves 0.2 to play. While the delay is longer, timeLeft
    // is 0 but the loop still runs, so transitions that take no time are passed even then.
    if (m_delay > elapsed)
        m_delay -= elapsed;
    else
    {
        timeLeft = elapsed - m_delay;
        m_delay = 0.0f;
    }

    // The path must be known before the loop, because a filled queue cuts an interruptible
    // transition short.
    FindPathToRequest();
    if (!CanPlay(m_currentTransition))
        return;

    // Only what this call pushed counts; the list is cleared once it is first needed, so that
    // an Advance inside one animation does not touch it.
    bool passedListed = false;
    bool changed = false;
    for (;;)
    {
        const float duration =
            IsInterruptible(m_currentTransition) && !m_queue.empty() ? 0.0f : GetDuration();
        // At progress 0.25 of a 2 second animation the rest is 1.5; with 0.5 left, progress rises
        // by 0.25 to 0.5. Entering the branch means that rest is above zero, so the duration
        // cannot be zero in the division. An exact fit completes the transition.
        const float rest = (1.0f - m_progress) * duration;
        if (rest > timeLeft)
        {
            m_progress += timeLeft / duration;
            OnAdvanced();
            return;
        }

        // Tracks whether this call altered anything, so that a player waiting at the end of a
        // transition does not call OnAdvanced each time.
        if (m_progress < 1.0f)
            changed = true;
        m_progress = 1.0f;
        timeLeft -= rest;
        // A transition that took time breaks the chain of instant ones, so the list starts afresh
        // at the next instant one.
        if (rest > 0.0f)
            passedListed = false;
        else
        {
            if (!passedListed)
            {
                m_passedAtOnce.clear();
                passedListed = true;
            }
            m_passedAtOnce.push_back(m_currentTransition);
        }
        AnimationState* reached = m_currentTransition->GetTo();
        if (reached != m_currentState)
        {
            m_currentState = reached;
            m_stateName = StateName(reached);
            changed = true;
        }

        AnimationTransition* next = nullptr;
        if (!m_queue.empty())
        {
            // Queued transitions are taken without asking AcceptAutomatic.
            next = m_queue.front();
            m_queue.pop_front();
            changed = true;
        }
        else
        {
            next = GetNextTransition(m_currentState);
            // A refusal is not an end: the player stays at progress 1, unfinished, and asks again
            // on the next Advance.
            if (next && !AcceptAutomatic(next))
            {
                if (changed)
                    OnAdvanced();
                return;
            }
        }
        if (!next)
        {
            // Set before OnAdvanced, so that hook already sees the player as finished.
            SetFinished(true);
            if (changed)
                OnAdvanced();
            return;
        }

        // A cycle of transitions that take no time would never use up the time left: the call
        // ends once every transition of the cycle was passed.
        const bool cycleClosed = passedListed && std::find(m_passedAtOnce.begin(), m_passedAtOnce.end(),
                                                           next) != m_passedAtOnce.end();

        m_currentTransition = next;
        changed = true;
        std::string name = PickVariant(AnimationNames(next), m_currentAnimationName);
        // A transition without names is passed in no time, because progress 1 makes its rest 0
        // whatever the duration. The previous animation and its name stay, so the variant digit
        // carries over to the next named transition.
        if (name.empty())
            m_progress = 1.0f;
        else
        {
            m_progress = 0.0f;
            m_currentAnimationName = std::move(name);
            if (!LoadCurrentAnimation())
            {
                // The call ends with no current animation; the base GetDuration then gives 0, and
                // the next Advance goes past this transition.
                OnAdvanced();
                return;
            }
        }

        // A hook such as AcceptAutomatic may have made a request during this pass; its path has to
        // be queued before the next duration is worked out.
        FindPathToRequest();
        if (cycleClosed || !CanPlay(m_currentTransition))
        {
            OnAdvanced();
            return;
        }
    }
}

std::string AnimationPlayer::GetStateName() const
{
    if (!m_requestedStateName.empty())
        return m_requestedStateName;
    // The last queued transition leads to the requested state, so its end is the destination.
    if (!m_queue.empty())
        return StateName(m_queue.back()->GetTo());
    if (m_currentTransition && !StateName(m_currentTransition->GetTo()).empty())
        return StateName(m_currentTransition->GetTo());
    return m_stateName;
}

std::string AnimationPlayer::GetCurrentStateName() const
{
    // Tells where the current transition leads, ignoring any request or queue.
    return m_currentTransition ? StateName(m_currentTransition->GetTo()) : m_stateName;
}

bool AnimationPlayer::IsDestroyed() const
{
    return (m_finished && m_stateName == "destroy") || m_unreachableDestroy;
}

bool AnimationPlayer::IsStillImage() const
{
    // An archive with images but no animations.
    return m_archive && m_archive->GetAnimationCount() == 0 && m_archive->GetImageChainCount() >= 1;
}

void AnimationPlayer::Trace()
{
    // m_passedAtOnce is not reported: its pointers are only compared, and the list is cleared
    // before a later Advance reads it.
    GC::AddRoot(m_archiveManager);
    GC::AddRoot(m_archive);
    GC::AddRoot(m_currentState);
    GC::AddRoot(m_currentTransition);
    GC::AddRoot(m_currentAnimation);
    // The queued path outlives a graph that was swapped out under it only through these.
    for (AnimationTransition* transition : m_queue)
        GC::AddRoot(transition);
}

} // namespace Corvanth
