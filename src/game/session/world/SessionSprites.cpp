/*
 * Keeps the lists and references one session adds to the sprite manager, and spawns free-standing
 * effects into its spaces. Sprites and views are held as plain pointers, so Trace has to report
 * them to the collector for as long as they are listed.
 */
#include "SessionSprites.h"

#include "SessionSpace.h"

#include "core/GC.h"
#include "data/vfs/VirtualFileSystem.h"
#include "net/session/NetNeighbours.h"
#include "net/wire/NetworkClient.h"
#include "world/sprites/FreeStandingEffect.h"
#include "world/sprites/Sprite.h"
#include "world/sprites/SpriteListing.h"
#include "world/spaces/SpriteSpace.h"

#include <algorithm>

namespace Corvanth
{

void SessionSprites::SetApplicationObjects(ApplicationObject* first, ApplicationObject* second)
{
    m_firstObject = first;
    m_secondObject = second;
}

void SessionSprites::SetSharedResource(RefPtr<VirtualFileSystem> fileSystem)
{
    SetFileSystem(std::move(fileSystem));
}

void SessionSprites::AddControlledSprite(Sprite* sprite)
{
    // Adding a listed sprite again keeps its old place, so the first entry stays first until it is
    // removed.
    if (std::find(m_controlled.begin(), m_controlled.end(), sprite) == m_controlled.end())
        m_controlled.push_back(sprite);
}

void SessionSprites::RemoveControlledSprite(Sprite* sprite)
{
    std::erase(m_controlled, sprite);
}

void SessionSprites::AddGameView(WeatherView* view)
{
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void SessionSprites::RemoveGameView(WeatherView* view)
{
    std::erase(m_views, view);
}

void SessionSprites::SpawnFreeStandingEffect(WorldSpace& space, std::int32_t effectNumber,
                                             float advanceSeconds, std::int32_t x, std::int32_t y)
{
    auto* location = dynamic_cast<SpriteLocation*>(&space);
    // A SessionSpace is replaced by the sprite space it follows, even when that is null; then
    // nothing is spawned.
    if (auto* followed = dynamic_cast<SessionSpace*>(&space))
        location = followed->GetSpriteSpace();
    if (location == nullptr)
        return;
    FreeStandingEffect* effect = GC::New<FreeStandingEffect>();
    effect->Initialize(this);
    effect->MoveTo({x, y, 0}, location);
    effect->AddEffect(effectNumber);
    // A positive advance runs the new effect forward at once, so 1.5 starts it a second and a half
    // in; zero or less skips the step.
    if (advanceSeconds > 0.0f)
        effect->Refresh(advanceSeconds);
}

void SessionSprites::Trace()
{
    // The base traces its own references; this override adds only the ones declared here.
    SpriteManager::Trace();
    GC::AddRoot(m_networkClient);
    GC::AddRoot(m_firstObject);
    GC::AddRoot(m_secondObject);
    for (Sprite* sprite : m_controlled)
        GC::AddRoot(sprite);
    // A collectable view stays while it is listed, so the weather never reaches a gone one.
    for (WeatherView* view : m_views)
        GC::AddRoot(dynamic_cast<GCObject*>(view));
}

} // namespace Corvanth
