/*
 * Adds a thin control to its parent and gives it a height that follows the DPI scale.
 */
#include "gui/controls/MenuSeparator.h"

#include "core/Exceptions.h"
#include "gui/ContainerControl.h"
#include "gui/GuiManager.h"

#include <cmath>

namespace Corvanth
{

namespace
{

constexpr float kHeight = 4.0f;

} // namespace

MenuSeparator::MenuSeparator(ContainerControl* parent)
{
    if (parent == nullptr)
        ThrowNullPointerException("##variable");
    AddChild(parent, this);
}

SizeF MenuSeparator::MeasureOverride(const SizeF&)
{
    // At scale 1.3 the height is 5.2, rounded up to 6.
    return SizeF{1.0f, std::ceil(kHeight * GetManager()->GetDpiScale().GetScale())};
}

} // namespace Corvanth
