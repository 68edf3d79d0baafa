#pragma once
// The drawable of a creature or player: its title rows (name, titles, health numbers) in the
// colour of its reputation, its highlight in the tint of its relation, a humanoid built from its
// equipment layers in the order of its facing (each tinted by its item's colorization) and, where
// the driver allows, composited into one picture that fades as a whole; its shadow, its fade, the
// bobbing of a flying creature, the clipping of one sunk below its level, and the blood it sheds
// while badly wounded. It is also the creature's speech overlay: what the creature says (its
// SpeechShown event) fades in above its head, in the colour of its number. Collectable; main
// thread.

#include "EffectHostDrawable.h"
#include "game/view/frame/SaysAndEmotesOverlay.h"

#include <functional>
#include <map>
#include <string>

namespace Corvanth
{

class SpeechEventArgs;

namespace Model
{
class Creature;
}

class CreatureDrawable final : public EffectHostDrawable, public SaysAndEmotesOverlay
{
public:
    // A sprite that is no creature of the game model throws the argument-null error.
    CreatureDrawable(Sprite* sprite, GameControl2D* view);

    // The parental control "No Death Animations": no blood while it is on. The client sets it.
    static void SetNoDeathAnimations(bool on);
    static bool GetNoDeathAnimations();
    // The shared uniform draws in [0, 1) of the bleeding; tests replace it.
    static std::function<float()>& UniformSource();

    Model::Creature* GetCreature() const { return m_creature; }

    // 0 while dead, 1 for a locally friendly creature, else 200.
    std::int32_t GetDrawOrder() const override;
    std::size_t GetRowCount() const override;
    std::u16string GetRowText(std::size_t row) const override;
    std::array<float, 4> GetRowColor(std::size_t row) const override;
    void Draw(const PointF& position, std::int32_t key) override;
    // The animated overlay, then the speech above the head.
    void DrawOverlay(const PointF& position) override;
    bool HitTest(const RectI& rect) const override;
    bool ShowsVitals() const override;
    void Refresh(float timeStep) override;
    // Without compositing a humanoid is either shown or not: its opacity snaps at 0.5.
    float GetOpacity() const override;
    // Moved by the vertical offset.
    PointF GetAnchorOffset() const override;
    PointF GetEffectOffset() const override { return PointF{0.0f, GetVerticalOffset()}; }
    // The humanoid's layers composited for this draw; null between draws unless hovered.
    Image* GetImageOverride() const override { return m_composite; }
    // The composite at the opacity: the standard operation when opaque.
    RenderOperation* GetBlitterOverride() const override;
    const LayerBlitters* GetLayerBlitters() const override;
    // The composite is drawn where its frame rectangle lies in the layers' pictures.
    void DrawSelf(const PointF& position, std::int32_t key) override;

    // A flying creature bobs over the ground and sinks down as it dies.
    bool IsHovering() const;
    // Up by the bob and the creature's visual height (down when sunk), snapped to device pixels.
    float GetVerticalOffset() const;
    float GetDeathFade() const { return m_deathFade; }
    float GetBobAngle() const { return m_bobAngle; }
    void OnDetach() override;
    PointI GetMinimumHitSize() const override;
    RenderOperation* GetHighlightBlitter() const override;

    void EvaluateColor(Matrix4& matrix) const override;
    bool IsColorActive() const override;
    void DescribeLayers(KeyframeEntries& entries, const std::string& imageChainName, std::int32_t direction) override;

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.CreatureDrawable"; }
    std::size_t GetSize() const override { return sizeof(CreatureDrawable); }

protected:
    ~CreatureDrawable() override = default;

    // The overlay's side: the speech hangs a few pixels above the top of the frame, in the colour of the creature's
    // number, and draws in the view's overlay pass while it has messages.
    void GetAnchorOffset(PointI& offset) override;
    std::int32_t GetSpeakerNumber() override;
    GuiManager* GetManager() override;
    Painter* GetPainter() override;
    void OnShow() override { RegisterOverlay(); }
    void OnHide() override { UnregisterOverlay(); }

private:
    void OnSpeechShown(SpeechEventArgs& args);
    std::vector<std::u16string> BuildRows() const;
    void Bleed(float timeStep);
    void OnArtChanged();
    bool UsesCompositing() const;
    // Draws the frame's layers into the view's compositing target; the target's picture becomes
    // the composite.
    void Composite(Painter& painter);
    void DrawShadow(Painter& painter, const PointF& position, std::int32_t key, float opacity);

    // The storage's flags the drawing and the hit test read, kept until the storage changes.
    struct StoredFlags
    {
        bool flying = false;
        bool invisible = false;
    };
    const StoredFlags& GetStoredFlags() const;

    Model::Creature* m_creature;
    mutable StoredFlags m_flags;
    // The storage's change count when the flags were read, plus 1 (0: never read).
    mutable std::uint64_t m_flagsStamp = 0;
    float m_phase = 0.0f;
    float m_slowPhase = 0.0f;
    // The opacity the track's colour was last evaluated with.
    mutable float m_evaluatedOpacity = -1.0f;
    float m_deathFade = 0.0f;
    float m_bobAngle = 0.0f;
    Image* m_composite = nullptr;
    RectI m_compositeFrame;
    // The colorization texts of the layers (by layer value) and their blitters, made for the
    // frozen state they were made in.
    std::map<std::int32_t, std::string> m_layerColorizations;
    mutable LayerBlitters m_layerBlitters;
    mutable bool m_layerBlittersFrozen = false;
    mutable bool m_layerBlittersValid = false;
};

} // namespace Corvanth
