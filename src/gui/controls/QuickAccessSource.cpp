/*
 * Turns presses on a zone into uses or drags of its item. A press of button 0 just stores its
 * position and sets the pressed flag; the move that reaches the drag distance, or the release
 * before that, clears the flag and calls StartDrag, so one press leads to one drag at most. Button
 * 2 goes straight to UseItem.
 */
#include "gui/controls/QuickAccessSource.h"

#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/QuickAccessItem.h"
#include "gui/controls/ItemDragObject.h"

#include <cmath>

namespace Corvanth
{

namespace
{

// How far the pointer moves while pressed before the item goes with it.
constexpr double kDragDistance = 4.0;

} // namespace

QuickAccessSource::QuickAccessSource(ContainerControl* parent) : QuickAccessZone(parent) {}

void QuickAccessSource::OnMouseDown(MouseButtonEventArgs& args)
{
    QuickAccessZone::OnMouseDown(args);
    if (args.GetButton() == 0)
    {
        m_pressed = true;
        m_pressX = args.GetX();
        m_pressY = args.GetY();
        args.MarkHandled();
    }
    else if (args.GetButton() == 2)
    {
        UseItem();
        args.MarkHandled();
    }
}

void QuickAccessSource::OnMouseMove(MouseMotionEventArgs& args)
{
    QuickAccessZone::OnMouseMove(args);
    if (!m_pressed)
        return;
    const double dx = static_cast<double>(args.GetX()) - m_pressX;
    const double dy = static_cast<double>(args.GetY()) - m_pressY;
    args.MarkHandled();
    // The distance is measured in a straight line: offsets of 3 and 3 give about 4.24 and start
    // the drag, while 3 and 2 give about 3.61 and leave the press waiting.
    if (std::sqrt(dx * dx + dy * dy) >= kDragDistance)
    {
        // Cleared first, so that the release ending this held drag does not start a second one in
        // OnMouseUp.
        m_pressed = false;
        StartDrag(true);
    }
}

void QuickAccessSource::OnMouseUp(MouseButtonEventArgs& args)
{
    QuickAccessZone::OnMouseUp(args);
    if (!m_pressed)
        return;
    m_pressed = false;
    StartDrag(false);
    args.MarkHandled();
}

void QuickAccessSource::StartDrag(bool held)
{
    QuickAccessItem* item = GetItem();
    if (!item)
        return;
    OnDragStarting();
    GetManager()->SetDragObject(GC::New<ItemDragObject>(item), held);
}

Element* QuickAccessSource::Create(ElementXmlContext& context)
{
    return GC::New<QuickAccessSource>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void QuickAccessSource::ReadXml(ElementXmlContext& context)
{
    ReadZoneXml(context, context.Get<QuickAccessSource>());
}

void QuickAccessSource::UseItem()
{
    if (QuickAccessItem* item = GetItem())
        item->Use();
}

void QuickAccessSource::OnDragStarting() {}

} // namespace Corvanth
