/*
 * Works out the start-up label's fade purely from elapsed seconds and builds the label control; no
 * state is kept here, so the caller has to apply each LabelFade to the label.
 */
#include "BuildLabel.h"

#include "core/GC.h"
#include "core/Text.h"
#include "gui/Desktop.h"
#include "gui/Thickness.h"
#include "gui/controls/Label.h"

namespace Corvanth
{

LabelFade ComputeBuildLabelFade(double seconds)
{
    LabelFade fade;
    // At 7.5 seconds x is 0.25, which gives an alpha of 1 - 2.5 * 0.0625 = 0.84375.
    const double x = (seconds - 7.0) * 0.5;
    if (x >= 1.0)
    {
        fade.remove = true;
        fade.alpha = 0.0f;
    }
    else if (x >= 0.0)
    {
        fade.fading = true;
        fade.alpha = static_cast<float>(1.0 - (3.0 - 2.0 * x) * x * x);
    }
    return fade;
}

std::u16string BuildLabelText()
{
    return FromLatin1(std::string("Built ") + __DATE__ + ", " + __TIME__ + "\n\nCorvanth Studios\n");
}

Label* CreateBuildLabel(Desktop* desktop)
{
    auto* label = GC::New<Label>(desktop, BuildLabelText());
    label->SetHAlign(HAlign::Right);
    label->SetVAlign(VAlign::Bottom);
    label->SetMargin(Thickness{0.0f, 5.0f, 35.0f, 0.0f});
    label->SetTextAlignment(TextAlignment::Right);
    return label;
}

} // namespace Corvanth
