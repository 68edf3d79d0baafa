/*
 * Shows one entry of the art database as a control: its picture, shrunk to fit a scaled box and
 * centred, with an optional banner and description on top. SetArt chooses the entry; measuring
 * needs just the entry's recorded size, so layout works before the picture is loaded. Paint loads
 * the picture and builds the texts when first needed and keeps them in members. DropCache empties
 * that cache when the entry changes or the control is paged out, and the next Paint fills it
 * again.
 */
#include "Art.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/GuiManager.h"
#include "media/art/ArtArchive.h"
#include "media/art/ArtArchiveManager.h"
#include "media/art/ArtDatabase.h"
#include "media/art/ImageChain.h"
#include "platform/gl/RenderOperation.h"
#include "platform/image/Image.h"
#include "platform/text/TextAlignment.h"
#include "platform/text/TextBounds.h"
#include "tools/art/ArtFilter.h"

#include <algorithm>
#include <exception>

namespace Corvanth
{

namespace
{

// NaN fails the comparison too and becomes 0.
float NonNegative(float value)
{
    return value > 0.0f ? value : 0.0f;
}

// A text area in a font of the art style, bounded to the control's width.
Painter::TextArea* MakeTextArea(GuiManager* manager, const char* fontKey, const char* sizeKey,
                                const std::u16string& text, float width, bool multiline)
{
    auto* area = GC::New<Painter::TextArea>();
    area->SetFont(manager->GetStyleFont(Art::kStylePath, fontKey, sizeKey));
    // A control collapsed to no width still gets a formatter at least 1 wide.
    area->SetFormatter(FixedWidthTextBounds::Create(std::max(width, 1.0f)));
    area->SetMultiline(multiline);
    area->SetText(text);
    return area;
}

} // namespace

// Entry 0 stands in until SetArt is called, so m_entry is dereferenced elsewhere without a null
// check.
Art::Art() : m_entry(&ArtDatabase::GetEntry(0)) {}

Art::Art(Element* parent) : Art()
{
    if (parent == nullptr)
        ThrowNullPointerException("parent");
    AddChild(parent, this);
}

void Art::SetArt(std::int32_t artId, std::int32_t variant)
{
    m_artId = artId;
    m_variant = variant;
    m_entry = &ArtDatabase::GetEntry(artId);
    // The cached picture and texts belong to the previous entry; LoadImage would return early and
    // keep the old picture if they stayed.
    DropCache();
    InvalidateMeasure();
    InvalidateArrange();
}

bool Art::IsValid() const
{
    return !m_entry->filename.empty() && m_entry->width > 0 && m_entry->height > 0;
}

void Art::SetScale(float scale)
{
    if (scale == m_scale)
        return;
    // The cache can stay: Paint works out the display size anew from the scale, so just the layout
    // is outdated.
    m_scale = scale;
    InvalidateMeasure();
}

void Art::HideDescriptions()
{
    m_descriptionsHidden = true;
}

// Shrinks to the box with the proportions kept, and never enlarges. With a box of 100 x 50, a
// picture of 200 x 150 becomes 100 x 75 by the width step, then about 66.7 x 50 by the height
// step.
SizeF Art::GetDisplaySize() const
{
    float boxWidth = kBoxWidth * m_scale;
    float boxHeight = kBoxHeight * m_scale;
    if (const GuiManager* manager = GetManager())
        manager->GetDpiScale().SnapPoint(boxWidth, boxHeight);
    float width = static_cast<float>(m_entry->width);
    float height = static_cast<float>(m_entry->height);
    if (width > boxWidth)
    {
        // The height is scaled before width is overwritten, because the ratio needs the old width.
        height = height * boxWidth / width;
        width = boxWidth;
    }
    if (height > boxHeight)
    {
        width = width * boxHeight / height;
        height = boxHeight;
    }
    return SizeF{std::max(width, 1.0f), std::max(height, 1.0f)};
}

SizeF Art::MeasureArt() const
{
    if (!IsValid())
        return SizeF{1.0f, 1.0f};
    const SizeF display = GetDisplaySize();
    return SizeF{std::max(display.width, kMinimumWidth), std::max(display.height, kMinimumHeight)};
}

SizeF Art::MeasureOverride(const SizeF&)
{
    return MeasureArt();
}

// Like the measuring, this ignores the size offered, so the control keeps its own size whatever
// room its parent has.
SizeF Art::ArrangeOverride(const SizeF&)
{
    return MeasureArt();
}

// Does nothing once a picture is held. After a failure m_picture stays null, so the next Paint
// tries again.
void Art::LoadImage()
{
    if (m_picture != nullptr || !IsValid())
        return;
    GuiManager* manager = GetManager();
    if (manager == nullptr)
        return;
    Image* picture = nullptr;
    std::int32_t variantCount = 0;
    bool opened = false;
    // A file of no archive format goes straight to the plain picture, so that the archive
    // manager does not report it as unsupported.
    if (ArtArchiveManager::IsArchivePath(m_entry->filename))
    {
        try
        {
            // The variants of tile art are the directions of its archive, one chain per direction.
            ArtArchive* archive = manager->GetArchiveManager()->OpenArchive(m_entry->filename);
            variantCount = static_cast<std::int32_t>(archive->GetDirectionCount());
            // A variant out of range falls back to the first: with 4 directions, 3 is kept while 4
            // and -1 give 0.
            const std::int32_t variant = m_variant >= 0 && m_variant < variantCount ? m_variant : 0;
            ImageChain* chain = archive->GetImageChain(archive->GetFirstImageChainName(), variant, 0);
            // False only for an archive without directions, where variant is 0 as well; no frame
            // is then asked for.
            if (variant < variantCount)
                picture = chain->GetFrame(0, 0);
            // Set last, so that an exception from any step above leads to the plain picture below.
            opened = true;
        }
        catch (const std::exception&)
        {
        }
    }
    if (!opened)
    {
        try
        {
            picture = manager->GetImage(m_entry->filename);
            variantCount = 1;
        }
        catch (const std::exception&)
        {
            picture = nullptr;
        }
    }
    if (picture == nullptr)
        return;
    // Both members change together, so the variant count is 0 as long as no picture is held.
    m_picture = picture;
    m_variantCount = variantCount;
}

void Art::PageOut()
{
    Control::PageOut();
    DropCache();
}

void Art::DropCache()
{
    m_picture = nullptr;
    m_variantCount = 0;
    m_bannerBlitter = nullptr;
    m_bannerText = nullptr;
    m_descriptionText = nullptr;
}

void Art::Paint(Painter* painter)
{
    if (painter == nullptr)
        ThrowNullPointerException("painter");
    if (!IsValid())
        return;
    const RectF clip = painter->GetCurrentClip();
    // Comes before LoadImage, so art that is fully clipped away does not load its file.
    if (clip.Width() <= 0.0f || clip.Height() <= 0.0f)
        return;
    const RectF client = GetClientRectangle();
    const float width = NonNegative(client.Width());
    const float height = NonNegative(client.Height());
    LoadImage();
    GuiManager* manager = GetManager();
    if (m_picture != nullptr && manager != nullptr)
    {
        const SizeF display = GetDisplaySize();
        // Negative when the picture is wider than the control: 100 against 120 gives -10, an equal
        // overhang on both sides.
        const float left = (width - display.width) / 2.0f;
        const float top = (height - display.height) / 2.0f;
        // RectF takes left, right, top, bottom. The source area comes from the size recorded in
        // the entry, not from the loaded image.
        const RectF source{0.0f, static_cast<float>(m_entry->width), 0.0f, static_cast<float>(m_entry->height)};
        // The standard operation, not the manager's multiplying default blitter, which would
        // multiply the picture into whatever lies behind the palette.
        painter->DrawImageClipped(m_picture, manager->GetStandardOperation(),
                                  RectF{left, left + display.width, top, top + display.height}, source, 0);
    }
    // Drawn after the picture to lie over it, and also when no picture could be loaded. PaintTexts
    // relies on this check for a manager that is not null.
    if (!m_descriptionsHidden && manager != nullptr)
        PaintTexts(painter, width, height);
}

void Art::PaintTexts(Painter* painter, float width, float height)
{
    GuiManager* manager = GetManager();
    const DpiScale& dpi = manager->GetDpiScale();
    if (ArtDatabase::HasAnyTag(ArtFilter::kDeprecatedKeyword, *m_entry))
    {
        if (m_bannerText == nullptr)
            m_bannerText = MakeTextArea(manager, "Deprecated.Font", "Deprecated.Font.Size", kDeprecatedText, width,
                                        false);
        if (m_bannerBlitter == nullptr)
            m_bannerBlitter = manager->GetTintBlitter(1.0f, 0.5f, 0.5f, 0.4f);
        const RectF bounds = m_bannerText->GetBounds();
        // Subtracts the centre of the bounds, not half their width, as they need not start at 0:
        // in a width of 100, bounds from 10 to 50 give 20, and the text spans 30 to 70.
        const PointF position = dpi.SnappedPoint(
            PointF{width / 2.0f - (bounds.left + bounds.right) / 2.0f, height / 2.0f - (bounds.top + bounds.bottom) / 2.0f});
        painter->DrawTextArea(m_bannerBlitter, m_bannerText, position);
    }
    if (!m_entry->description.empty())
    {
        if (m_descriptionText == nullptr)
        {
            m_descriptionText = MakeTextArea(manager, "Description.Font", "Description.Font.Size",
                                             m_entry->description, width, true);
            m_descriptionText->SetAlignment(TextAlignment::Center);
        }
        const RectF bounds = m_descriptionText->GetBounds();
        // Anchored by its lower edge, 2 above the control's, so longer text grows upwards: height
        // 80 with a bottom of 30 gives 48, and the text ends at 78 before snapping.
        const PointF position = dpi.SnappedPoint(
            PointF{width / 2.0f - (bounds.left + bounds.right) / 2.0f, height - bounds.bottom - 2.0f});
        painter->DrawTextArea(manager->GetStandardOperation(), m_descriptionText, position);
    }
}

// A newly cached collected object has to be added here too, or a collection could free it while
// the control still points to it. m_entry is left out because the database holds it.
void Art::Trace()
{
    Control::Trace();
    GC::AddRoot(m_picture);
    GC::AddRoot(m_bannerBlitter);
    GC::AddRoot(m_bannerText);
    GC::AddRoot(m_descriptionText);
}

} // namespace Corvanth
