#pragma once
// A container that shows one sprite (normally a creature) through a private game view that
// follows it, for example a character preview. The view reaches 70 pixels above the viewer's
// top, where the part of the sprite drawn above its tile goes. Collectable; main thread.

#include "gui/ContainerControl.h"

namespace Corvanth
{

class GameControlBase;
class Sprite;
class SpriteViewerController;

class SpriteViewer : public ContainerControl
{
public:
    static constexpr float kHeadRoom = 70.0f;

    // A null parent, or a manager without its "Sprites" sprite manager, throws the argument-null
    // error.
    explicit SpriteViewer(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "SpriteViewer"; }
    void OnResize(EventArgs& args) override;

    void SetSprite(Sprite* sprite);
    Sprite* GetSprite() const;
    GameControlBase* GetView() const { return m_view; }
    SpriteViewerController* GetController() const { return m_controller; }

    std::size_t GetSize() const override { return sizeof(SpriteViewer); }
    void Trace() override;

protected:
    ~SpriteViewer() override = default;

private:
    SpriteViewerController* m_controller = nullptr;
    GameControlBase* m_view = nullptr;
};

} // namespace Corvanth
