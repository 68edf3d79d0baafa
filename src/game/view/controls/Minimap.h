#pragma once
// The map-glass window's small isometric map around the player: the map's pre-rendered picture
// "Art/Maps/nm{Map}.png", a tinted marker for every creature of the shown map, and a ping that
// pans to a pointed-out place for 14 seconds and back. A ping drag object dropped on the click
// area sends a position command for the tile under it. Collectable; main thread only.

#include "core/Vector3f.h"
#include "gui/Control.h"
#include "world/spaces/SpaceObserver.h"

#include <array>
#include <cstdint>
#include <map>

namespace Corvanth
{

class ContainerControl;
class DragEventArgs;
class GameSession;
class Image;
class PlayerSpriteSource;
class PropertyChangedEventArgs;
class RenderOperation;
class SpriteEventArgs;
class SpriteLocation;
class TimerEventArgs;
class ControlledSpritesChangedEventArgs;
class ControlledSpritesSource;

class Minimap : public Control, public SpaceObserver
{
public:
    // The marker tints, in the order they are built.
    enum class Tint : int
    {
        Controlled = 0,
        Own,
        Follower,
        Dead,
        Humanoid,
        Neutral,
        Talker,
        Friendly,
        Hidden,
    };
    static constexpr int kTintCount = 9;
    static constexpr float kPingSeconds = 14.0f;

    // The window's session (may be null: drops then send nothing), the game window's player
    // sprite source, the click area whose drops point pings, and the parent the minimap fills.
    // A null source, click area or parent throws the argument-null error.
    Minimap(GameSession* session, PlayerSpriteSource* source, Control* clickArea, ContainerControl* parent);

    std::string_view GetTypeName() const override { return "Control"; }
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;
    void Paint(Painter* painter) override;

    // Starts a ping at the tile of the space; nothing while the minimap is not on a desktop.
    void Ping(SpriteLocation* space, std::int32_t x, std::int32_t y, std::int32_t z);

    // The centre and space shown now: the ping's while it runs, else the controlled creature's.
    Vector3f GetCurrentCentre() const;
    SpriteLocation* GetCurrentSpace() const;
    // The view in minimap pixels (left, right, top, bottom).
    RectF GetViewRectangle() const;
    // A world point in minimap pixels.
    static PointF Project(const Vector3f& point);

    // The tint of a tracked sprite (null until chosen), and of a tint kind.
    RenderOperation* GetMarkerTint(Sprite* sprite) const;
    RenderOperation* GetTint(Tint tint) const { return m_tints[static_cast<int>(tint)]; }
    Image* GetMapPicture() const { return m_mapPicture; }
    bool IsPingActive() const { return m_pingActive; }
    float GetPingTime() const { return m_pingTime; }
    RenderOperation* GetPingBlitter() const { return m_pingBlitter; }
    // The colour factor of the ping's blitter now (fade times pulse); 0 without a ping.
    float GetPingLevel() const { return m_pingLevel; }
    const std::map<Sprite*, RenderOperation*>& GetMarkers() const { return m_markers; }

    // SpaceObserver.
    bool Contains(Sprite* sprite) const override { return m_markers.count(sprite) != 0; }
    Sprite* First() const override;
    void OnAdded(Sprite* sprite) override;
    void OnRemoved(Sprite* sprite, bool destroyed) override;

    // Event handlers.
    void OnFrame(TimerEventArgs& args);
    void OnClickAreaDrop(DragEventArgs& args);
    void OnControlledSpritesChanged(ControlledSpritesSource* sender, ControlledSpritesChangedEventArgs& args);
    void OnSourceSpriteChanged(PlayerSpriteSource* sender, SpriteEventArgs& args);
    void OnSpriteMoved(Sprite* sprite);
    void OnSpritePropertyChanged(Sprite* sprite, PropertyChangedEventArgs& args);
    void OnCreatureStateChanged(GCObject* creature);

    std::size_t GetSize() const override { return sizeof(Minimap); }
    std::size_t GetExternalSize() const override { return m_markers.size() * 4 * sizeof(void*); }
    void Trace() override;

protected:
    ~Minimap() override = default;

private:
    // Chooses (or drops) the marker of the sprite by the tint rule.
    void UpdateMarker(Sprite* sprite);
    RenderOperation* ChooseTint(Sprite* sprite) const;
    void UpdatePingBlitter();
    void UpdateSpace();
    void Subscribe(Sprite* sprite);
    void Unsubscribe(Sprite* sprite);

    std::map<Sprite*, RenderOperation*> m_markers;
    std::array<RenderOperation*, kTintCount> m_tints{};
    Image* m_markerImage = nullptr;
    GameSession* m_session;
    PlayerSpriteSource* m_source;
    Control* m_clickArea;
    SpriteLocation* m_currentSpace = nullptr;
    Image* m_mapPicture = nullptr;
    RenderOperation* m_pingBlitter = nullptr;
    bool m_pingActive = false;
    Vector3f m_viewCentre;
    Vector3f m_pingTarget;
    SpriteLocation* m_pingTargetSpace = nullptr;
    Vector3f m_pingOrigin;
    SpriteLocation* m_pingOriginSpace = nullptr;
    SpriteLocation* m_viewSpace = nullptr;
    Image* m_pingImage = nullptr;
    float m_pingTime = 0.0f;
    float m_pingLevel = 0.0f;
};

} // namespace Corvanth
