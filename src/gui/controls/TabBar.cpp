/*
 * Runs the stack's horizontal layout and replaces the resulting height with kHeight.
 */
#include "gui/controls/TabBar.h"

#include "core/GC.h"
#include "gui/ElementXmlContext.h"

namespace Corvanth
{

TabBar::TabBar(Element* parent) : Stack(parent, true) {}

SizeF TabBar::MeasureOverride(const SizeF& available)
{
    // The buttons are still measured against the available height; the fixed height applies to the
    // bar's own size.
    return SizeF{Stack::MeasureOverride(available).width, kHeight};
}

SizeF TabBar::ArrangeOverride(const SizeF& finalSize)
{
    return SizeF{Stack::ArrangeOverride(finalSize).width, kHeight};
}

Element* TabBar::Create(ElementXmlContext& context)
{
    return GC::New<TabBar>(context.GetContainer());
}

void TabBar::ReadXml(ElementXmlContext& context)
{
    Stack::ReadXml(context);
    // The stack's reader makes every name but "HStack" vertical.
    context.Get<TabBar>()->SetHorizontal(true);
}

} // namespace Corvanth
