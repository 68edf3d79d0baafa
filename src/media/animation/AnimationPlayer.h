#pragma once
// Plays the animations of one art archive by walking its state graph in time: the transition it
// is on, each state's automatic transition, and the shortest path towards a requested state. The
// archive is opened on the art worker and handed back on the main thread. Main thread only;
// owners override the hooks.

#include "core/GCObject.h"
#include "AnimationGraph.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Corvanth
{

class ArchiveOpenedEventArgs;
class ArtAnimation;
class ArtArchive;
class ArtArchiveManager;

class AnimationPlayer : public virtual GCObject
{
public:
    AnimationPlayer() = default;

    // Degrees; frame tracks pick the image chain's direction from it.
    virtual float GetFacingAngle() const { return 0.0f; }
    // Appended to every animation name before it is looked up.
    virtual std::string GetAnimationSuffix() const { return {}; }
    virtual std::int32_t GetImageRow() const { return 0; }
    virtual void OnFinishedChanged() {}
    // Negative times add to the delay; at most one second is played per call.
    virtual void Advance(float elapsed);
    // Called by frame tracks before they request new art.
    virtual void NotifyOwner() {}
    // True postpones a frame track's new art request.
    virtual bool IsOwnerBusy() const { return false; }
    // False stops advancing for this call.
    virtual bool CanPlay(AnimationTransition*) { return true; }
    // False refuses the state's automatic transition.
    virtual bool AcceptAutomatic(AnimationTransition*) { return true; }
    virtual bool IsInterruptible(AnimationTransition* transition);
    virtual void OnAdvanced() {}
    virtual AnimationTransition* GetNextTransition(AnimationState* state);
    // Seconds of the current animation; 0 without one.
    virtual float GetDuration() const;

    void SetArchiveManager(ArtArchiveManager* manager) { m_archiveManager = manager; }
    ArtArchiveManager* GetArchiveManager() const { return m_archiveManager; }
    // Opens the archive when its name changes (InvalidOperationException "Archive manager not
    // set." without a manager), otherwise restarts in the state when that changes.
    void SetAnimation(const std::string& archiveName, const std::string& stateName);
    // Forgets the archive and everything played, then opens the archive again.
    void Reload(const std::string& stateName);
    // Forgets the archive and everything played; the names stay.
    void Clear();
    // The path is searched by the next Advance.
    void RequestState(const std::string& name);
    // Starts again in the state named by the state name field.
    void Restart();

    // Where the player is heading: the request, the end of the queued path, or its state.
    std::string GetStateName() const;
    std::string GetCurrentStateName() const;
    bool IsDestroyed() const;
    bool IsStillImage() const;
    bool HasAnimation() const { return m_archive && m_currentAnimation; }
    bool HasQueuedTransitions() const { return !m_queue.empty(); }
    bool IsDelayed() const { return m_delay > 0.0f; }
    bool IsFinished() const { return m_finished; }
    void SetFinished(bool value);

    ArtArchive* GetArchive() const { return m_archive; }
    const std::string& GetArchiveName() const { return m_archiveName; }
    const std::string& GetStateNameField() const { return m_stateName; }
    const std::string& GetRequestedStateName() const { return m_requestedStateName; }
    AnimationState* GetCurrentState() const { return m_currentState; }
    AnimationTransition* GetCurrentTransition() const { return m_currentTransition; }
    float GetProgress() const { return m_progress; }
    float GetDelay() const { return m_delay; }
    ArtAnimation* GetCurrentAnimation() const { return m_currentAnimation; }
    const std::string& GetCurrentAnimationName() const { return m_currentAnimationName; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "animation player"; }
    std::size_t GetSize() const override { return sizeof(AnimationPlayer); }

protected:
    ~AnimationPlayer() override = default;

private:
    void OnArchiveOpened(ArchiveOpenedEventArgs& args);
    bool LoadCurrentAnimation();
    void FindPathToRequest();
    void ForgetPlayed();

    // What every Advance reads comes first, together.
    AnimationTransition* m_currentTransition = nullptr;
    ArtArchive* m_archive = nullptr;
    ArtAnimation* m_currentAnimation = nullptr;
    float m_progress = 0.0f;
    float m_delay = 0.0f;
    bool m_finished = false;
    bool m_unreachableDestroy = false;
    std::string m_requestedStateName;
    std::string m_stateName;
    AnimationState* m_currentState = nullptr;
    AnimationGraph::Path m_queue;
    std::string m_currentAnimationName;
    std::string m_archiveName;
    ArtArchiveManager* m_archiveManager = nullptr;
    // The transitions passed without taking time in the running Advance, so that a cycle of them
    // ends the call instead of spinning; kept between calls so that it allocates only once.
    std::vector<AnimationTransition*> m_passedAtOnce;
};

} // namespace Corvanth
