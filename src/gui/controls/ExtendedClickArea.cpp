/*
 * Stands in for another element when the mouse is over it. ReadXml stores the target's key and
 * queues a TargetResolveHandler, which sets the target once it is invoked with the layout's
 * finished key map. From then on HasFlag and GetClickTarget answer through the target; without one
 * the area answers for itself.
 */
#include "gui/controls/ExtendedClickArea.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/WeakReference.h"
#include "gui/ContainerControl.h"

#include <cmath>
#include <new>

namespace Corvanth
{

ExtendedClickArea::ExtendedClickArea(ContainerControl* parent)
{
    if (!parent)
        ThrowNullPointerException("##parent");
    AddChild(parent, this);
}

bool ExtendedClickArea::HasFlag(std::uint32_t mask) const
{
    // The mask is compared as a whole, so a query that combines Hidden with another flag is
    // answered from the area's own flags.
    if (m_target && (mask == Hidden || mask == Unpickable))
        return m_target->HasFlag(mask);
    return Control::HasFlag(mask);
}

void ExtendedClickArea::Paint(Painter* painter)
{
    if (!painter)
        ThrowNullPointerException("##painter");
}

Element* ExtendedClickArea::GetClickTarget()
{
    if (!m_target)
        return this;
    Element* current = m_target;
    if (current->HasFlag(PickChildrenOnly))
    {
        // Goes down only where there is exactly one child: a PickChildrenOnly box around one
        // button yields the button, while a box with no child or with two is itself the result.
        while (current->GetChildCount() == 1)
        {
            current = current->GetChild(0);
            if (!current->HasFlag(PickChildrenOnly))
                break;
        }
    }
    return current;
}

SizeF ExtendedClickArea::MeasureOverride(const SizeF& available)
{
    // An unbounded slot (a stack's open axis) would otherwise ask for infinite space.
    return {std::isfinite(available.width) ? available.width : 0.0f,
            std::isfinite(available.height) ? available.height : 0.0f};
}

SizeF ExtendedClickArea::ArrangeOverride(const SizeF& finalSize)
{
    return finalSize;
}

Element* ExtendedClickArea::Create(ElementXmlContext& context)
{
    return GC::New<ExtendedClickArea>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void ExtendedClickArea::ReadXml(ElementXmlContext& context)
{
    ExtendedClickArea* area = context.Get<ExtendedClickArea>();
    std::string target;
    if (!context.ReadString("Target", target))
        ThrowCorruptXml("Target attribute must be specified.");
    area->m_targetKey = target;
    // The target may stand later in the layout than the area, so only its key is known here and
    // the lookup has to wait.
    if (PostLoadList* postLoad = context.GetPostLoadList())
        postLoad->push_back(HandlerBox::Create(TargetResolveHandler(area)));
}

void ExtendedClickArea::Trace()
{
    Control::Trace();
    GC::AddRoot(m_target);
}

TargetResolveHandler::TargetResolveHandler(ExtendedClickArea* area) : m_area(GC::GetWeakReference(area)) {}

void TargetResolveHandler::Trace()
{
    GC::AddRoot(m_area);
}

bool TargetResolveHandler::IsAlive() const
{
    return m_area && m_area->Get() != nullptr;
}

bool TargetResolveHandler::Equals(const DelegateBase* other) const
{
    // Two handlers are equal when they share the same weak reference object, whether or not its
    // area is still alive.
    return IsSameClass(other) && static_cast<const TargetResolveHandler*>(other)->m_area == m_area;
}

DelegateBase* TargetResolveHandler::CopyTo(void* destination) const
{
    return ::new (destination) TargetResolveHandler(*this);
}

void TargetResolveHandler::Invoke(GuiManager*, PostLoadEventArgs& args) const
{
    // The cast of a null pointer is null, so a collected area also ends at the check below.
    auto* area = dynamic_cast<ExtendedClickArea*>(m_area->Get());
    if (!area)
        return;
    const ElementKeyMap& keys = args.GetKeys();
    const auto found = keys.find(area->GetTargetKey());
    // A key missing from the map is no error: the target becomes null and the area takes the
    // clicks itself.
    area->SetTarget(found == keys.end() ? nullptr : found->second);
}

} // namespace Corvanth
