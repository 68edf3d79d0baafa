/*
 * Shows an item through an ItemFader, whose entries hold the current item and those still fading.
 * SetItem drives it: it moves the event subscriptions to the new current item, updates the fader
 * and has UpdateRunning start or stop the frame updates that advance the fade. Item images are
 * looked up on first need and kept in the fader entries, where painting and hit testing share
 * them. A change in a game item empties those entries, so the next use looks the image up again.
 */
#include "gui/controls/QuickAccessZone.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "gui/ContainerControl.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/QuickAccessItem.h"
#include "gui/ToolTipSource.h"
#include "gui/controls/GameQuickAccessItem.h"
#include "gui/controls/ItemFader.h"
#include "platform/image/Image.h"
#include "platform/math/Matrix4.h"
#include "platform/gl/RenderOperation.h"

#include <cmath>

namespace Corvanth
{

namespace
{

constexpr const char* kStyleFile = "Gui/Controls/QuickAccessZone.xml";

// Eases a fade weight so that it starts and ends slowly: 0.25 becomes 0.15625, 0.5 stays 0.5 and
// 0.75 becomes 0.84375. The ends 0 and 1 map exactly to themselves, which PaintItem relies on.
float SmoothStep(float progress)
{
    return (3.0f - 2.0f * progress) * progress * progress;
}

} // namespace

QuickAccessZone::QuickAccessZone(ContainerControl* parent) : m_fader(GC::New<ItemFader>())
{
    if (!parent)
        ThrowNullPointerException("##parent");
    AddChild(parent, this);
    GuiManager* manager = GetManager();
    StorageObject* style = manager->GetStorage(kStyleFile);
    m_fader->SetDuration(style->GetFloat("Transition.Delay"));
    m_selectionColor = manager->GetColor(style->GetString("Selection.Color.Default"));
    Matrix4 selection{};
    // With the other elements zero, this diagonal matrix scales each component to 0.4 of its value
    // without mixing them.
    selection[0] = selection[5] = selection[10] = selection[15] = 0.4f;
    m_selectionBlitter = manager->GetBlitter(selection);
}

Element* QuickAccessZone::HitTest(const PointI& point, std::uint32_t state, std::int32_t mode)
{
    Element* hit = Control::HitTest(point, state, mode);
    // The item test can only narrow the control's own hit. The background picture does not count:
    // with PixelPerfect, a point over the background alone is a miss.
    if (hit && HasFlag(PixelPerfect) && !HitTestItem(point))
        return nullptr;
    return hit;
}

void QuickAccessZone::Paint(Painter* painter)
{
    if (!painter)
        ThrowNullPointerException("##painter");
    const RectF clip = painter->GetCurrentClip();
    // With an empty clip nothing could show, so this also avoids looking up images for the
    // entries.
    if (clip.Width() <= 0.0f || clip.Height() <= 0.0f)
        return;
    if (m_backgroundBlitter && m_backgroundImage)
    {
        // Passing a copy leaves the member as it is, whatever DrawAt does with its argument.
        RenderOperation* blitter = m_backgroundBlitter;
        QuickAccessItem::DrawAt(nullptr, blitter, m_backgroundImage, 1.0f, painter,
                                GetItemRect(m_backgroundImage));
    }
    // Entries are drawn in the fader's order, so where they overlap a later one lies over an
    // earlier one.
    for (ItemFader::Entry& entry : m_fader->GetEntries())
    {
        if (!entry.item)
            continue;
        if (!entry.image)
            entry.image = ItemImage(entry.item);
        if (!entry.image)
            continue;
        QuickAccessItem::DrawAt(entry.item, entry.blitter, entry.image, SmoothStep(entry.weight), painter,
                                GetItemRect(entry.image));
    }
    QuickAccessItem* current = m_fader->GetCurrent();
    // Drawn last so that it lies over the items. It follows the client rectangle, even when a
    // visual rectangle places the items elsewhere.
    if (current && current->GetFlag())
        painter->DrawRectangleOutline(GetClientRectangle().Truncated(), GetSelectionBlitter(),
                                      m_selectionColor);
}

ToolTipPopup* QuickAccessZone::GetToolTip()
{
    // An item whose tool tip is null or of another type falls through to the control's own.
    if (QuickAccessItem* current = m_fader->GetCurrent())
        if (auto* toolTip = dynamic_cast<ToolTipPopup*>(current->CreateToolTip(this)))
            return toolTip;
    return Control::GetToolTip();
}

// Available room of infinity by 48 gives a wish of 0 by 48. ArrangeOverride accepts the final size
// as given, so a wish of 0 does not stop the zone from filling its slot.
SizeF QuickAccessZone::MeasureOverride(const SizeF& available)
{
    // An unbounded slot (a stack's open axis) would otherwise ask for infinite room.
    return {std::isfinite(available.width) ? available.width : 0.0f,
            std::isfinite(available.height) ? available.height : 0.0f};
}

SizeF QuickAccessZone::ArrangeOverride(const SizeF& finalSize)
{
    return finalSize;
}

void QuickAccessZone::SetItem(QuickAccessItem* item, bool instant)
{
    QuickAccessItem* old = m_fader->GetCurrent();
    // Unsubscribing comes before subscribing even when the same item is set again; otherwise the
    // zone would be subscribed to it twice.
    Unsubscribe(old);
    m_fader->SetCurrent(item, instant);
    // Must follow SetCurrent, because it asks the fader whether there is now something to animate.
    UpdateRunning();
    // Read back from the fader, so that the subscriptions and the comparison below follow the item
    // it really holds.
    QuickAccessItem* current = m_fader->GetCurrent();
    Subscribe(current);
    // Setting the current item again raises no event. On a real change the OnItemChanged hook runs
    // before the ItemChanged handlers.
    if (current != old)
    {
        OnItemChanged(old, current);
        EventArgs args;
        RaiseItemChanged(args);
        Control::RefreshToolTip(this, false);
    }
}

QuickAccessItem* QuickAccessZone::GetItem() const
{
    return m_fader->GetCurrent();
}

void QuickAccessZone::SetImage(RenderOperation* blitter, Image* image)
{
    if (blitter == m_backgroundBlitter && image == m_backgroundImage)
        return;
    m_backgroundBlitter = blitter;
    m_backgroundImage = image;
    InvalidateMeasure();
}

void QuickAccessZone::SetVisualRect(const RectI& rectangle)
{
    m_visualRect = rectangle;
    m_hasVisualRect = true;
}

Image* QuickAccessZone::GetCurrentImage()
{
    QuickAccessItem* current = m_fader->GetCurrent();
    if (!current)
        return nullptr;
    for (ItemFader::Entry& entry : m_fader->GetEntries())
        if (entry.item == current)
        {
            // Stored in the entry, so the next Paint or hit test uses the same image.
            if (!entry.image)
                entry.image = ItemImage(current);
            return entry.image;
        }
    return nullptr;
}

void QuickAccessZone::PaintItem(Painter* painter)
{
    RenderOperation* quarter = GetManager()->GetOutlineBlitter();
    for (ItemFader::Entry& entry : m_fader->GetEntries())
    {
        // The exact comparison holds because SmoothStep gives 1 for a weight of 1. An entry
        // halfway through its fade has 0.5 and is skipped.
        if (!entry.item || SmoothStep(entry.weight) != 1.0f)
            continue;
        if (!entry.image)
            entry.image = ItemImage(entry.item);
        if (!entry.image)
            continue;
        RenderOperation* blitter = quarter;
        QuickAccessItem::DrawAt(entry.item, blitter, entry.image, 1.0f, painter, GetItemRect(entry.image));
    }
}

bool QuickAccessZone::HitTestItem(const PointI& point)
{
    for (ItemFader::Entry& entry : m_fader->GetEntries())
    {
        if (!entry.item)
            continue;
        if (!entry.image)
            entry.image = ItemImage(entry.item);
        // The weight plays no part here: an item that is still fading out can be hit as long as
        // its entry remains.
        if (entry.image && QuickAccessItem::HitTestImage(entry.image, point, GetItemRect(entry.image)))
            return true;
    }
    return false;
}

Element* QuickAccessZone::Create(ElementXmlContext& context)
{
    return GC::New<QuickAccessZone>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void QuickAccessZone::ReadXml(ElementXmlContext& context)
{
    ReadZoneXml(context, context.Get<QuickAccessZone>());
}

void QuickAccessZone::ReadZoneXml(ElementXmlContext& context, QuickAccessZone* zone)
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    const bool hasWidth = context.ReadInt("VisualWidth", width);
    const bool hasHeight = context.ReadInt("VisualHeight", height);
    // A width or height alone sets no rectangle, and the offsets are then not read.
    if (hasWidth && hasHeight)
    {
        if (width < 0 || height < 0)
            context.ThrowDeserializeError();
        std::int32_t x = 0;
        std::int32_t y = 0;
        context.ReadInt("VisualOffsetX", x);
        context.ReadInt("VisualOffsetY", y);
        // The order is left, right, top, bottom: a width of 64 and height of 32 at offset 4, 6
        // give 4, 68, 6, 38.
        zone->SetVisualRect(RectI{x, x + width, y, y + height});
    }
}

void QuickAccessZone::Trace()
{
    // A new member that points to a collectable object must be reported here too, or the collector
    // could reclaim it while the zone still uses it.
    Control::Trace();
    GC::TraceMember(ItemChanged);
    GC::AddRoot(m_backgroundBlitter);
    GC::AddRoot(m_backgroundImage);
    GC::AddRoot(m_fader);
    GC::AddRoot(m_selectionBlitter);
    GC::AddRoot(m_frameManager);
}

void QuickAccessZone::OnItemChanged(QuickAccessItem*, QuickAccessItem*) {}

void QuickAccessZone::RaiseItemChanged(EventArgs& args)
{
    ItemChanged.Raise(this, args);
}

void QuickAccessZone::OnItemUpdated(QuickAccessItem*) {}

RectI QuickAccessZone::GetItemRect(Image*)
{
    return m_hasVisualRect ? m_visualRect : GetClientRectangle().Truncated();
}

Image* QuickAccessZone::ItemImage(QuickAccessItem* item)
{
    const std::string_view name = GetImageName();
    return name.empty() ? item->GetImage() : item->GetNamedImage(name);
}

void QuickAccessZone::UpdateRunning()
{
    const bool running = m_fader->IsAnimating();
    // Acting only on a change keeps the zone to one frame subscription. While the zone is
    // detached, the running state stays as it was.
    if (running == m_running || !IsAttached())
        return;
    m_running = running;
    if (running)
    {
        // Remembered so that the later Unsubscribe reaches the same manager that was subscribed
        // to.
        m_frameManager = GetManager();
        m_frameManager->Update.Subscribe<&QuickAccessZone::OnFrame>(this);
    }
    else if (m_frameManager)
    {
        m_frameManager->Update.Unsubscribe<&QuickAccessZone::OnFrame>(this);
        m_frameManager = nullptr;
    }
}

void QuickAccessZone::OnFrame(TimerEventArgs& args)
{
    // A raise already under way may still reach a handler that has just been removed.
    if (!m_running)
        return;
    m_fader->Advance(args.GetSecondsActual());
    // Ends the frame subscription once this step has finished the fade.
    UpdateRunning();
}

void QuickAccessZone::OnItemNotification(QuickAccessItem* sender)
{
    // A notification from an item that is no longer current must not clear the one that replaced
    // it.
    if (sender && sender == m_fader->GetCurrent())
        ClearItem();
}

void QuickAccessZone::OnGameItemChanged(QuickAccessItem* sender)
{
    // The loop does not stop at the first match, so each entry showing the item loses its cached
    // blitter and image.
    for (ItemFader::Entry& entry : m_fader->GetEntries())
        if (entry.item == sender)
        {
            entry.blitter = nullptr;
            entry.image = nullptr;
        }
    OnItemUpdated(sender);
}

void QuickAccessZone::Subscribe(QuickAccessItem* item)
{
    if (!item)
        return;
    item->Notification.Subscribe<&QuickAccessZone::OnItemNotification>(this);
    if (auto* game = dynamic_cast<GameQuickAccessItem*>(item))
        game->GetChangedEvent().Subscribe<&QuickAccessZone::OnGameItemChanged>(this);
}

// Must mirror Subscribe: an event added there and not removed here would go on calling the zone
// for an item it has given up.
void QuickAccessZone::Unsubscribe(QuickAccessItem* item)
{
    if (!item)
        return;
    item->Notification.Unsubscribe<&QuickAccessZone::OnItemNotification>(this);
    if (auto* game = dynamic_cast<GameQuickAccessItem*>(item))
        game->GetChangedEvent().Unsubscribe<&QuickAccessZone::OnGameItemChanged>(this);
}

} // namespace Corvanth
