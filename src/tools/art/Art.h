#pragma once
// A control showing one variant of one art-database entry, fitted into a box of 64 x 128 units
// times its scale, with the entry's description under it and a "DEPRECATED" banner over
// deprecated art; the map editor's palettes and previews are made of these. Created by code only.
// Collectable; main thread.

#include "gui/Control.h"
#include "gui/Painter.h"
#include "gui/SizeF.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace Corvanth
{

struct ArtEntry;
class Image;
class RenderOperation;

class Art : public Control
{
public:
    static constexpr const char* kStylePath = "Gui/Controls/GMArtControl.xml";
    static constexpr const char16_t* kDeprecatedText = u"DEPRECATED";
    // The fit box in units at scale 1, and the smallest measured size (not scaled).
    static constexpr float kBoxWidth = 64.0f;
    static constexpr float kBoxHeight = 128.0f;
    static constexpr float kMinimumWidth = 64.0f;
    static constexpr float kMinimumHeight = 16.0f;

    // Shows nothing (art id 0) until SetArt.
    Art();
    // Becomes the last child of parent (any element that holds children); null throws
    // NullPointerException.
    explicit Art(Element* parent);

    // Drops the cached picture and texts and invalidates measure and arrange.
    void SetArt(std::int32_t artId, std::int32_t variant);
    // (art id, variant).
    std::pair<std::int32_t, std::int32_t> GetArt() const { return {m_artId, m_variant}; }
    // 0 until the picture was first loaded.
    std::int32_t GetVariantCount() const { return m_variantCount; }
    // The entry has a file name and a positive size.
    bool IsValid() const;
    // GUI units per art pixel; a change invalidates the measure.
    void SetScale(float scale);
    float GetScale() const { return m_scale; }
    void HideDescriptions();
    bool AreDescriptionsHidden() const { return m_descriptionsHidden; }
    const ArtEntry& GetEntry() const { return *m_entry; }

    // The entry's size fitted into the box, each side at least 1.
    SizeF GetDisplaySize() const;
    // The display size raised to 64 x 16; 1 x 1 for an invalid entry.
    SizeF MeasureArt() const;
    // Loads the picture (and the variant count) when none is cached; a file that is no art
    // archive is loaded as a plain image of one variant; nothing when that fails too.
    void LoadImage();
    Image* GetPicture() const { return m_picture; }

    std::string_view GetTypeName() const override { return "Art"; }
    void PageOut() override;
    // A null painter throws NullPointerException.
    void Paint(Painter* painter) override;
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;

    std::size_t GetSize() const override { return sizeof(Art); }
    void Trace() override;

protected:
    ~Art() override = default;

private:
    void DropCache();
    void PaintTexts(Painter* painter, float width, float height);

    std::int32_t m_artId = 0;
    std::int32_t m_variant = 0;
    const ArtEntry* m_entry;
    Image* m_picture = nullptr;
    std::int32_t m_variantCount = 0;
    RenderOperation* m_bannerBlitter = nullptr;
    Painter::TextArea* m_bannerText = nullptr;
    Painter::TextArea* m_descriptionText = nullptr;
    bool m_descriptionsHidden = false;
    float m_scale = 1.0f;
};

} // namespace Corvanth
