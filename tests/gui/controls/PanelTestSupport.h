#pragma once
// What the layout-panel tests share: a desktop with a manager of its own, children of a given
// fixed size, and the box a layout pass gave an element.

#include "core/CollectTestSupport.h"
#include "core/GC.h"
#include "gui/Control.h"
#include "gui/Desktop.h"
#include "gui/ElementTestSupport.h"
#include "gui/GuiManager.h"

namespace Corvanth::Testing
{

class PanelTest : public CollectingTest
{
protected:
    void SetUp() override
    {
        manager = GC::New<GuiManager>(RectI{0, 800, 0, 600}, 1.0f);
        desktop = GC::New<Desktop>(manager);
        desktop->SetClientRectangle(RectF{0, 800, 0, 600});
    }

    // A leaf whose desired size is its fixed size; a negative side stays automatic (0).
    static Control* Leaf(Element* parent, float width, float height)
    {
        auto* leaf = GC::New<Control>();
        Element::AddChild(parent, leaf);
        if (width >= 0.0f)
            leaf->SetWidth(width);
        if (height >= 0.0f)
            leaf->SetHeight(height);
        return leaf;
    }

    // Measures and arranges the panel alone in (0, 0) .. size.
    static void Pass(Element* panel, const SizeF& size)
    {
        panel->Measure(size);
        panel->Arrange(RectF{0, size.width, 0, size.height});
    }

    // Location and client size, in the parent's client coordinates.
    static RectF Box(const Element* element)
    {
        const PointF location = element->GetLocation();
        return RectF{location.x, location.x + element->GetClientWidth(), location.y,
                     location.y + element->GetClientHeight()};
    }

    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
};

} // namespace Corvanth::Testing
