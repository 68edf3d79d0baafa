#pragma once
// The drawable of a sprite that plays an animation of the game's art: its track follows the
// sprite's animation player and draws the current frame with its bottom centre on the sprite's
// position; it is picked by the frame's pixels, lingers after its sprite left until the
// animation ran out, and hangs the status bars and the hover highlight on the frame. The base of
// the effect hosts, plants, portals, objects and creatures. Collectable; main thread.

#include "AnimatedFrame.h"
#include "SpriteDrawable.h"
#include "media/animation/KeyframeTrack.h"
#include "platform/math/Matrix4.h"
#include "platform/math/PointI.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

class AnimatedSpriteDrawable;
class Painter;
class Image;
class RenderOperation;
class SpriteAnimationPlayer;

// The track of an animated drawable: it faces as the sprite's player less 45 degrees, reads the
// view's value, plays its frames' sounds at the sprite and leaves the colour, the render
// operation and the layers to its drawable.
class DrawableTrack : public KeyframeTrack
{
public:
    // A null drawable throws NullPointerException.
    explicit DrawableTrack(AnimatedSpriteDrawable* drawable);

    AnimatedSpriteDrawable* GetDrawable() const { return m_drawable; }

    void Evaluate(Matrix4& matrix) const override;
    bool IsInterpolating() const override;
    RenderOperation* GetColorOperation(const Matrix4& matrix) override;
    float GetFacingAngle() const override;
    std::uint16_t GetDay() const override;
    void DescribeLayers(KeyframeEntries& entries, const std::string& imageChainName, std::int32_t direction) override;
    void OnEventEntry(TransitionTable* table, std::size_t index) override;

    // The base's, for the drawables that add to it.
    void EvaluateKeyframes(Matrix4& matrix) const { KeyframeTrack::Evaluate(matrix); }
    RenderOperation* GetKeyframeOperation(const Matrix4& matrix) { return KeyframeTrack::GetColorOperation(matrix); }
    void DescribeOwnLayer(KeyframeEntries& entries, const std::string& imageChainName, std::int32_t direction)
    {
        KeyframeTrack::DescribeLayers(entries, imageChainName, direction);
    }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.DrawableTrack"; }
    std::size_t GetSize() const override { return sizeof(DrawableTrack); }

protected:
    ~DrawableTrack() override = default;

private:
    AnimatedSpriteDrawable* m_drawable;
};

class AnimatedSpriteDrawable : public SpriteDrawable
{
public:
    // Bound to the sprite's animation player and registered for the view's refresh. A sprite
    // without a player throws the argument-null error.
    AnimatedSpriteDrawable(Sprite* sprite, GameControl2D* view);

    // The drawn bounds at the sprite's scale, placed at the anchor offset.
    RectI GetBounds() const override;
    RectI GetFrameBounds() const override;
    void Draw(const PointF& position, std::int32_t key) override;
    void DrawLight(const PointF& position) override;
    // The status bars, and the frame once more in the highlight tint while hovered.
    void DrawOverlay(const PointF& position) override;
    // Rejected by the bounds first; a frame smaller than the minimum hit size in both directions
    // is hit by its bounds alone, any other by its pixels.
    bool HitTest(const RectI& rect) const override;
    // The vitals, then the track; a drawable left behind by its sprite goes once the animation
    // plays "destroy" or has finished.
    void Refresh(float timeStep) override;
    bool Lingers() const override;

    // The offset from the sprite's position at which the frame is drawn.
    virtual PointF GetAnchorOffset() const;
    // Width and height.
    virtual PointI GetMinimumHitSize() const { return PointI{0, 0}; }
    virtual RenderOperation* GetHighlightBlitter() const;
    virtual Image* GetImageOverride() const { return nullptr; }
    virtual RenderOperation* GetBlitterOverride() const { return nullptr; }
    // The blitters some layers are drawn with instead of the track's; null for none.
    virtual const LayerBlitters* GetLayerBlitters() const { return nullptr; }

    // The track's hooks; the keyframes' own unless a drawable adds to them.
    virtual void EvaluateColor(Matrix4& matrix) const { m_track->EvaluateKeyframes(matrix); }
    virtual RenderOperation* MakeRenderOperation(const Matrix4& matrix) { return m_track->GetKeyframeOperation(matrix); }
    virtual void DescribeLayers(KeyframeEntries& entries, const std::string& imageChainName, std::int32_t direction)
    {
        m_track->DescribeOwnLayer(entries, imageChainName, direction);
    }
    // Whether the track evaluates its colour every frame.
    virtual bool IsColorActive() const { return false; }

    DrawableTrack* GetTrack() const { return m_track; }
    SpriteAnimationPlayer* GetPlayer() const { return m_player; }
    // (1, 1) while the sprite is unbound. The sprite's scale (a creature's comes from its
    // storage) is read again only after a change to the storage.
    PointF GetSpriteScale() const;
    // Whether the player heads into "destroy" or has finished.
    bool HasRunOut() const;

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.AnimatedSpriteDrawable"; }
    std::size_t GetSize() const override { return sizeof(AnimatedSpriteDrawable); }

protected:
    ~AnimatedSpriteDrawable() override = default;

private:
    SpriteAnimationPlayer* m_player;
    DrawableTrack* m_track;
    mutable PointF m_scale{1.0f, 1.0f};
    // The storage's change count when the scale was read, plus 1 (0: never read).
    mutable std::uint64_t m_scaleStamp = 0;
};

} // namespace Corvanth
