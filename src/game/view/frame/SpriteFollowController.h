#pragma once
// A controller that keeps its view centred on one sprite: every move of the target and every
// change of its offset between tiles recentres the view while the controller is attached; a
// target that leaves its sprite manager is cleared. Collectable; main thread.

#include "GameControlInputController.h"

namespace Corvanth
{

class Sprite;

class SpriteFollowController : public GameControlInputController
{
public:
    SpriteFollowController() = default;

    // Recentres on a target set before attaching.
    void Attach() override;

    // Sees every change of target.
    virtual void OnTargetChanged(Sprite* oldTarget, Sprite* newTarget);
    virtual void ClearTarget();

    Sprite* GetTarget() const { return m_target; }
    // The current target again does nothing; otherwise the target's events move to the new one
    // and an attached controller recentres.
    void SetTarget(Sprite* target);
    // Shows the target's space at its tile plus its ground offset; needs a view and a target.
    void Recenter();

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.SpriteFollowController"; }
    std::size_t GetSize() const override { return sizeof(SpriteFollowController); }

protected:
    ~SpriteFollowController() override = default;

private:
    void OnTargetRemoving();
    void OnTargetMoved();

    Sprite* m_target = nullptr;
};

// The sprite viewer's controller.
class SpriteViewerController : public SpriteFollowController
{
public:
    SpriteViewerController() = default;

    std::string_view GetTypeName() const override { return "Corvanth.SpriteViewerController"; }
    std::size_t GetSize() const override { return sizeof(SpriteViewerController); }

protected:
    ~SpriteViewerController() override = default;
};

} // namespace Corvanth
