#pragma once
// The game window's controller of the own character: keeps the view on the session's player
// creature once it has arrived (and on a new one after a removal) and reports it as the sprite
// the view controls, so that the toolbar finds its creature through the view. Collectable; main
// thread.

#include "game/view/frame/ControlledSpritesSource.h"
#include "game/view/frame/SpriteFollowController.h"

namespace Corvanth
{

class ClientGameSession;

class OwnCharacterController final : public SpriteFollowController, public ControlledSpritesSource
{
public:
    explicit OwnCharacterController(ClientGameSession* session);

    // Takes the player creature when it has none; run every frame.
    void Step();

    std::vector<Sprite*> GetControlledSprites() const override;
    void OnTargetChanged(Sprite* oldTarget, Sprite* newTarget) override;

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.OwnCharacterController"; }
    std::size_t GetSize() const override { return sizeof(OwnCharacterController); }

protected:
    ~OwnCharacterController() override = default;

private:
    ClientGameSession* m_session;
};

} // namespace Corvanth
