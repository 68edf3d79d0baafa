/*
 * Keeps an image and the part of it to show, and draws that part aligned to device pixels with a
 * blitter the derived class supplies. Paths given directly or by layout attributes are resolved
 * through the manager's GetImage, and each completed change ends in OnIconChanged. The stand-alone
 * form takes its blitter from the manager it is bound to.
 */
#include "gui/IconHolder.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/Element.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "platform/image/Image.h"

namespace Corvanth
{

void IconHolder::SetIcon(const std::string& path)
{
    if (path.empty())
    {
        m_image = nullptr;
        m_sourceX = m_sourceY = m_width = m_height = 0.0f;
    }
    else
    {
        // Loaded before anything changes, so a failure leaves the icon as it was.
        Image* image = GetManager()->GetImage(path);
        m_image = image;
        m_sourceX = m_sourceY = 0.0f;
        m_width = static_cast<float>(image->GetWidth());
        m_height = static_cast<float>(image->GetHeight());
    }
    OnIconChanged();
}

void IconHolder::SetIconImage(Image* image, float sourceX, float sourceY, float width, float height)
{
    m_image = image;
    m_sourceX = sourceX;
    m_sourceY = sourceY;
    m_width = width;
    m_height = height;
    // Without an image the sizes are stored as given, even 0 or less; DrawIcon returns before it
    // uses them.
    if (image != nullptr)
    {
        if (m_width <= 0.0f)
            m_width = static_cast<float>(image->GetWidth());
        if (m_height <= 0.0f)
            m_height = static_cast<float>(image->GetHeight());
    }
    OnIconChanged();
}

void IconHolder::DrawIcon(Painter* painter, const PointF& centre)
{
    if (painter == nullptr)
        ThrowNullPointerException("##variable");
    if (m_image == nullptr)
        return;
    const DpiScale& scale = GetManager()->GetDpiScale();
    // The corner is moved by +1 in x and -1 in y: a 16 by 16 icon centred on (100, 50) starts at
    // (93, 41) before snapping.
    const PointI device =
        scale.ToDevicePoint(PointF{centre.x - m_width / 2.0f + 1.0f, centre.y - m_height / 2.0f - 1.0f});
    // Back to GUI units for the painter. Only the corner is snapped; width and height stay
    // unrounded.
    const float left = static_cast<float>(device.x) * scale.GetInverseScale();
    const float top = static_cast<float>(device.y) * scale.GetInverseScale();
    painter->DrawImageCore(m_image, GetIconBlitter(),
                           RenderOperation::QuadFromRect(RectF{left, left + m_width, top, top + m_height}),
                           RectF{m_sourceX, m_sourceX + m_width, m_sourceY, m_sourceY + m_height}, 0);
}

void IconHolder::ReadXml(ElementXmlContext& context)
{
    float sourceX = 0.0f;
    float sourceY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    context.ReadFloat("IconSX", sourceX);
    context.ReadFloat("IconSY", sourceY);
    context.ReadFloat("IconWidth", width);
    context.ReadFloat("IconHeight", height);
    std::string path;
    // Without "Icon" the four numbers are dropped and OnIconChanged is not called.
    if (!context.ReadString("Icon", path))
        return;
    SetIconImage(GetManager()->GetImage(path), sourceX, sourceY, width, height);
}

void IconHolder::Trace()
{
    GC::AddRoot(m_image);
}

ManagerIconHolder::ManagerIconHolder(GuiManager* manager) : m_manager(manager)
{
    if (manager == nullptr)
        ThrowNullPointerException("manager");
}

namespace
{

// Checks the element before the delegating constructor dereferences it; a null manager is then
// caught by the constructor delegated to.
GuiManager* ManagerOf(Element* element)
{
    if (element == nullptr)
        ThrowNullPointerException("element");
    return element->GetManager();
}

} // namespace

ManagerIconHolder::ManagerIconHolder(Element* element) : ManagerIconHolder(ManagerOf(element)) {}

RenderOperation* ManagerIconHolder::GetIconBlitter()
{
    return m_manager->GetStandardOperation();
}

void ManagerIconHolder::Trace()
{
    // The base call reports the image; leaving it out would let the collector free an image still
    // in use.
    IconHolder::Trace();
    GC::AddRoot(m_manager);
}

} // namespace Corvanth
