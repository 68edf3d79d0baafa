#pragma once
// The image control: draws one image in its client rectangle, once at its logical size or tiled
// in either direction, from a source offset inside the image, with an optional pixel-exact hit
// test. The base of Button. Collectable; main thread.

#include "gui/Blittable.h"
#include "gui/Control.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

class ContainerControl;
class ElementXmlContext;
class Image;
class Painter;
class RenderOperation;

class Picture : public Control, public Blittable
{
public:
    // Not added anywhere.
    Picture();
    // Added to parent unless parent is null.
    explicit Picture(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "Picture"; }
    // With PixelPerfect, only the drawn pixels of the image count.
    Element* HitTest(const PointI& point, std::uint32_t state, std::int32_t mode) override;
    // "AutoSize", "SetPicture" (needs "ImageSource") and "SetSourceLocation" (needs "SX" and "SY");
    // a missing argument throws std::invalid_argument.
    bool RunAction(std::string_view name, const AttributeMap& attributes) override;
    void Paint(Painter* painter) override;
    // The image's logical size; a tiled direction takes the space available.
    SizeF MeasureContent(const SizeF& available) override;
    // Like a plain control's, 2 units lower.
    void ShowToolTip(ToolTipPopup* toolTip) override;

    // The blitter set, else the manager's standard operation, remembered on first use.
    virtual RenderOperation* GetBlitter();
    // A change of the image rectangle invalidates the measure.
    virtual void SetImage(Image* image);
    // A change of either flag invalidates the arrangement.
    virtual void SetTiling(bool tileX, bool tileY);
    // Kept for layouts that ask for it; pictures size themselves through the measure.
    virtual void AutoSize();

    // Null selects the manager's standard operation again.
    void SetBlitter(RenderOperation* blitter) override;

    // An empty path changes nothing; a missing file fails as GuiManager::GetImage does.
    void SetImagePath(const std::string& path);
    void SetSourceLocation(std::int32_t x, std::int32_t y);
    // Image pixels per logical unit; a change invalidates the measure.
    void SetScale(float scale);
    // (0, width / scale, 0, height / scale) of the image; empty without one.
    RectF GetImageRect() const;

    Image* GetImage() const { return m_image; }
    float GetScale() const { return m_scale; }
    bool GetTileX() const { return m_tileX; }
    bool GetTileY() const { return m_tileY; }
    std::int32_t GetSourceX() const { return m_sourceX; }
    std::int32_t GetSourceY() const { return m_sourceY; }

    // Registry functions of "Picture"; Button's reader runs this one first.
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(Picture); }
    void Trace() override;

protected:
    ~Picture() override = default;

    // An empty path gives no image.
    Image* LoadImage(const std::string& path);

private:
    Image* m_image = nullptr;
    float m_scale = 1.0f;
    RenderOperation* m_blitter = nullptr;
    bool m_tileX = false;
    bool m_tileY = false;
    std::int32_t m_sourceX = 0;
    std::int32_t m_sourceY = 0;
};

} // namespace Corvanth
