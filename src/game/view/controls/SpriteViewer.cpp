/*
 * Builds a game view with its own follow controller inside a container and keeps the view as large
 * as the client area. The constructor attaches the viewer, finds the sprite manager among the
 * manager's named objects, then creates view and controller; SetSprite and GetSprite go straight
 * to that controller, which holds the target.
 */
#include "game/view/controls/SpriteViewer.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/view/frame/GameControlBase.h"
#include "game/view/frame/GameControlElement.h"
#include "game/view/frame/SpriteFollowController.h"
#include "gui/GuiManager.h"
#include "world/sprites/SpriteManager.h"

#include <algorithm>

namespace Corvanth
{

SpriteViewer::SpriteViewer(ContainerControl* parent)
{
    if (!parent)
        ThrowNullPointerException("##parent");
    AddChild(parent, this);
    const auto& objects = GetManager()->GetNamedObjects();
    const auto found = objects.find("Sprites");
    auto* sprites = found != objects.end() ? dynamic_cast<SpriteManager*>(found->second) : nullptr;
    if (!sprites)
        ThrowNullPointerException("##Sprites");
    m_view = CreateGameControl(this, sprites, true, std::string());
    m_view->SetFlag(Transparent, true);
    m_controller = GC::New<SpriteViewerController>();
    m_view->AddController(m_controller);
    SetFlag(AcceptsFocus, false);
}

void SpriteViewer::OnResize(EventArgs& args)
{
    ContainerControl::OnResize(args);
    // The constructor attaches the viewer to its parent before the view exists, so a resize
    // arriving then must not touch it.
    if (!m_view)
        return;
    const auto width = static_cast<std::int32_t>(std::max(0.0f, GetClientWidth()));
    const auto height = static_cast<std::int32_t>(std::max(0.0f, GetClientHeight()));
    m_view->SetClientSize(width, height);
    // Left, right, top, bottom: a client area of 120 by 200 gives a rectangle from -70 to 200, 270
    // high.
    m_view->SetClientRectangle(
        RectF{0.0f, static_cast<float>(width), -kHeadRoom, static_cast<float>(height)});
}

void SpriteViewer::SetSprite(Sprite* sprite)
{
    m_controller->SetTarget(sprite);
}

Sprite* SpriteViewer::GetSprite() const
{
    return m_controller->GetTarget();
}

void SpriteViewer::Trace()
{
    ContainerControl::Trace();
    GC::AddRoot(m_controller);
    GC::AddRoot(m_view);
}

} // namespace Corvanth
