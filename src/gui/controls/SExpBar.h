#pragma once
// The skinned progress bar (an experience bar): the filled set of pieces up to the progress and
// the empty set after it, side by side, always 32 high. Unpickable. Collectable; main thread.

#include "gui/Control.h"

#include <array>
#include <string>
#include <string_view>

namespace Corvanth
{

class ContainerControl;
class ElementXmlContext;
class Image;

class SExpBar : public Control
{
public:
    // Added to parent unless it is null.
    explicit SExpBar(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "SExpBar"; }
    // A null painter throws NullPointerException.
    void Paint(Painter* painter) override;
    // (available width, 32).
    SizeF MeasureOverride(const SizeF& available) override;
    // (final width, 32).
    SizeF ArrangeOverride(const SizeF& finalSize) override;

    // The filled set "Gui/Art/Skin/ExpBars/<type>..."; a change drops the pieces.
    void SetType(const std::string& type);
    const std::string& GetType() const { return m_type; }
    // Clamped to [0, 1].
    void SetProgress(float progress);
    float GetProgress() const { return m_progress; }

    // Registry functions of "SExpBar".
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(SExpBar); }
    void Trace() override;

protected:
    ~SExpBar() override = default;

private:
    // Pieces of one set, in image order.
    enum Piece : std::size_t
    {
        LeftPiece,
        RightPiece,
        MiddlePiece,
        BodyPiece,
        PieceCount,
    };

    void LoadImages();
    // One set stretched over width f; a missing piece throws NullPointerException.
    void DrawSet(Painter* painter, std::size_t set, std::int32_t f);

    // Set 0 the empty bar, set 1 the filled one.
    std::array<Image*, 2 * PieceCount> m_images{};
    std::string m_type;
    float m_progress = 0.0f;
};

} // namespace Corvanth
