#pragma once
// What top-level windows tell the desktop about themselves: where they want to be shown, and
// whether they fill the screen. Forms and menus of the controls library implement them; the
// desktop, which cannot name those classes, asks through these. Main thread.

#include "gui/SizeF.h"
#include "platform/math/RectF.h"

namespace Corvanth
{

class Placeable
{
public:
    // The rectangle, in the desktop's client coordinates, in which the desktop arranges the
    // element, given its measured size and the desktop's size.
    virtual RectF GetPlacement(const SizeF& desiredSize, const SizeF& availableSize) = 0;

protected:
    ~Placeable() = default;
};

// A form that can fill the screen. Maximized forms with a window group make the desktop's window
// groups, of which one is shown at a time.
class MaximizableForm
{
public:
    virtual bool IsMaximized() const = 0;

protected:
    ~MaximizableForm() = default;
};

} // namespace Corvanth
