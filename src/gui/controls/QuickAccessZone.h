#pragma once
// A control that shows one quick-access item, cross-fading from the items it showed before,
// over an optional background picture and with a highlight outline while the item asks for one.
// It fills the room it is given; a visual rectangle can fix where items are drawn. It follows
// its item: an item that discards itself fades out, a game item that changes is redrawn.
// Collectable; main thread.

#include "core/Event.h"
#include "gui/Control.h"
#include "gui/TimerEventArgs.h"
#include "platform/color/Color.h"
#include "platform/math/RectI.h"

#include <cstddef>
#include <cstdint>

namespace Corvanth
{

class ContainerControl;
class Image;
class ItemFader;
class QuickAccessItem;
class RenderOperation;

class QuickAccessZone : public Control
{
public:
    // Becomes the last child of parent (null throws NullPointerException) and reads its fade
    // time and selection colour from "Gui/Controls/QuickAccessZone.xml".
    explicit QuickAccessZone(ContainerControl* parent);

    Event<QuickAccessZone, EventArgs> ItemChanged;

    std::string_view GetTypeName() const override { return "QuickAccessZone"; }
    // With PixelPerfect only over a drawn pixel of a shown item.
    Element* HitTest(const PointI& point, std::uint32_t state, std::int32_t mode) override;
    void Paint(Painter* painter) override;
    // The current item's tool tip, else the control's.
    ToolTipPopup* GetToolTip() override;
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;

    // The item fades in over the fade time, or shows at once when instant; null fades the
    // current one out.
    void SetItem(QuickAccessItem* item, bool instant);
    void SetItem(QuickAccessItem* item) { SetItem(item, !UsesTransitions()); }
    void ClearItem() { SetItem(nullptr, !UsesTransitions()); }
    QuickAccessItem* GetItem() const;
    ItemFader* GetFader() const { return m_fader; }
    bool IsRunning() const { return m_running; }

    // The background picture; invalidates the measure when either changes.
    void SetImage(RenderOperation* blitter, Image* image);
    Image* GetImage() const { return m_backgroundImage; }
    RenderOperation* GetImageBlitter() const { return m_backgroundBlitter; }
    // Items are drawn into rectangle, whatever the zone's size.
    void SetVisualRect(const RectI& rectangle);
    // The current item's image, made on first use.
    Image* GetCurrentImage();
    // Every fully shown item through the manager's quarter-colour blitter.
    void PaintItem(Painter* painter);
    // Whether point lies on a drawn pixel of a shown item.
    bool HitTestItem(const PointI& point);

    // Layout reading: "VisualWidth", "VisualHeight", "VisualOffsetX", "VisualOffsetY".
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(QuickAccessZone); }
    void Trace() override;

protected:
    ~QuickAccessZone() override = default;

    virtual void OnItemChanged(QuickAccessItem* oldItem, QuickAccessItem* newItem);
    virtual void RaiseItemChanged(EventArgs& args);
    virtual void OnItemUpdated(QuickAccessItem* item);
    virtual RenderOperation* GetSelectionBlitter() { return m_selectionBlitter; }
    // The kind of picture asked of the items; empty for their plain one.
    virtual std::string_view GetImageName() { return {}; }
    // The size asked of an item's picture; 0 is the item's own.
    virtual std::int32_t GetImageSize() { return 0; }
    virtual RectI GetItemRect(Image* image);
    // False makes every change instant.
    virtual bool UsesTransitions() { return true; }

    // Reads the visual rectangle attributes into a zone or a zone's subclass.
    static void ReadZoneXml(ElementXmlContext& context, QuickAccessZone* zone);

private:
    void UpdateRunning();
    void OnFrame(TimerEventArgs& args);
    void OnItemNotification(QuickAccessItem* sender);
    void OnGameItemChanged(QuickAccessItem* sender);
    void Subscribe(QuickAccessItem* item);
    void Unsubscribe(QuickAccessItem* item);
    Image* ImageOf(std::size_t index);
    Image* ItemImage(QuickAccessItem* item);

    RenderOperation* m_backgroundBlitter = nullptr;
    Image* m_backgroundImage = nullptr;
    ItemFader* m_fader;
    RenderOperation* m_selectionBlitter = nullptr;
    Color m_selectionColor;
    bool m_running = false;
    RectI m_visualRect{};
    bool m_hasVisualRect = false;
    // The manager whose frame event drives the fade while it runs.
    GuiManager* m_frameManager = nullptr;
};

} // namespace Corvanth
