#pragma once
// The world's sprite manager as one game session uses it: the registry of the world's sprites
// plus what the network layer hands it (the network client, the application objects, the file
// system), the controlled sprites (the own player first), the game views on which the weather
// acts and the frame step of the frame being run. Collectable; main thread only.

#include "net/session/SessionSpriteManager.h"
#include "net/session/SessionWorld.h"
#include "world/sprites/SpriteManager.h"

#include <vector>

namespace Corvanth
{

class SessionSprites : public SpriteManager, public SessionSpriteManager, public SessionWorld
{
public:
    SessionSprites() = default;

    void SetNetworkClient(NetworkClient* client) override { m_networkClient = client; }
    NetworkClient* GetNetworkClient() const override { return m_networkClient; }
    void SetApplicationObjects(ApplicationObject* first, ApplicationObject* second) override;
    void SetSharedResource(RefPtr<VirtualFileSystem> fileSystem) override;

    // The own player is the first controlled sprite; a sprite is listed once.
    void AddControlledSprite(Sprite* sprite);
    void RemoveControlledSprite(Sprite* sprite);
    const std::vector<Sprite*>& GetControlledSprites() const { return m_controlled; }

    // Listed once each; a collectable view is kept alive while it is listed.
    void AddGameView(WeatherView* view);
    void RemoveGameView(WeatherView* view);
    WeatherView* GetFirstGameView() override { return m_views.empty() ? nullptr : m_views.front(); }

    void SetFrameStep(float seconds) { m_frameStep = seconds; }
    float GetFrameStep() const override { return m_frameStep; }
    // Only in a space that is also a sprite location of this world; elsewhere nothing happens.
    void SpawnFreeStandingEffect(WorldSpace& space, std::int32_t effectNumber, float advanceSeconds,
                                 std::int32_t x, std::int32_t y) override;

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.SessionSprites"; }
    std::size_t GetSize() const override { return sizeof(SessionSprites); }

protected:
    ~SessionSprites() override = default;

private:
    NetworkClient* m_networkClient = nullptr;
    ApplicationObject* m_firstObject = nullptr;
    ApplicationObject* m_secondObject = nullptr;
    std::vector<Sprite*> m_controlled;
    std::vector<WeatherView*> m_views;
    float m_frameStep = 0.0f;
};

} // namespace Corvanth
