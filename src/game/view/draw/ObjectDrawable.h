#pragma once
// The drawable of an item lying on the map: its picture (coloured as the item is), a flat shadow
// at half height, its light, and its title floating over it while the object titles are on.
// Collectable; main thread.

#include "EffectHostDrawable.h"
#include "gui/Painter.h"

namespace Corvanth
{

class Object;

namespace Model
{
class ItemData;
}

class ObjectDrawable final : public EffectHostDrawable
{
public:
    // A sprite that is no object throws the argument-null error.
    ObjectDrawable(Sprite* sprite, GameControl2D* view);

    // The process-wide object titles switch ("Game.ShowObjectLabels", "Toggle Object Titles").
    static void SetTitlesShown(bool shown);
    static bool AreTitlesShown();

    // The item data when the item is valid, else null.
    Model::ItemData* GetValidItem() const;

    std::int32_t GetDrawOrder() const override { return 50; }
    std::size_t GetRowCount() const override;
    std::u16string GetRowText(std::size_t row) const override;
    std::array<float, 4> GetRowColor(std::size_t row) const override;
    // An invalid item draws nothing; a valid one its shadow and itself, and asks for the
    // overlay pass while its title is to show.
    void Draw(const PointF& position, std::int32_t key) override;
    void DrawLight(const PointF& position) override;
    // The title goes in the first overlay pass in which it is no longer to show.
    void DrawOverlay(const PointF& position) override;
    PointF GetAnchorOffset() const override;
    // The item and its lock state lift the frame without moving the pick epoch on.
    bool HasEpochBounds() const override { return false; }
    PointI GetMinimumHitSize() const override { return PointI{24, 24}; }
    RenderOperation* MakeRenderOperation(const Matrix4& matrix) override;

    bool IsTitleShown() const { return m_titleShown; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.ObjectDrawable"; }
    std::size_t GetSize() const override { return sizeof(ObjectDrawable); }

protected:
    ~ObjectDrawable() override = default;

private:
    bool IsTitleWanted() const;
    void DrawTitle(const PointF& position);

    Object* m_object;
    bool m_titleShown = false;
    Painter::TextArea* m_title = nullptr;
};

} // namespace Corvanth
