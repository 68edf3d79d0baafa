#pragma once
// The drawable of a creature or player: its title rows (name, titles, health numbers) in the
// colour of its reputation, its highlight in the tint of its relation, a humanoid built from its
// equipment layers in the order of its facing, its shadow, its fade, and the blood it sheds while
// badly wounded. Collectable; main thread.

#include "EffectHostDrawable.h"

#include <functional>

namespace Corvanth
{

namespace Model
{
class Creature;
}

class CreatureDrawable final : public EffectHostDrawable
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
    bool HitTest(const RectI& rect) const override;
    bool ShowsVitals() const override;
    void Refresh(float timeStep) override;
    // Without compositing a humanoid is either shown or not: its opacity snaps at 0.5.
    float GetOpacity() const override;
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

private:
    std::vector<std::u16string> BuildRows() const;
    void Bleed(float timeStep);
    void OnArtChanged();

    Model::Creature* m_creature;
    float m_phase = 0.0f;
    float m_slowPhase = 0.0f;
    // The opacity the track's colour was last evaluated with.
    mutable float m_evaluatedOpacity = -1.0f;
};

} // namespace Corvanth
