/*
 * Draws a tab whose skin shows whether its target is the page now active in the tab book's
 * switcher. The layout reader stores only the target's key; the element is looked up from the key
 * map handed over after loading. A click focuses the target within its parent and leaves the tab's
 * own state alone: each update compares the target with the switcher's active child and redoes the
 * skin when the answer changes.
 */
#include "gui/controls/STabButton.h"

#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/GuiManager.h"
#include "gui/controls/STabBook.h"
#include "gui/controls/Switcher.h"
#include "gui/controls/TabBar.h"

namespace Corvanth
{

namespace
{

// The icon's centre stands this far left of the text.
constexpr float kIconGap = 3.0f;
constexpr float kIconCentreY = 15.0f;

} // namespace

STabButton::STabButton(ContainerControl* parent) : SButton(parent) {}

void STabButton::OnUpdate()
{
    SButton::OnUpdate();
    UpdateActiveState();
}

void STabButton::OnButtonClick(EventArgs& args)
{
    SButton::OnButtonClick(args);
    // With no target, or one that is in no parent, a click does only what the base class does.
    if (m_target != nullptr)
        if (Element* parent = m_target->GetParentElement())
            FocusChild(parent, m_target);
}

float STabButton::GetSkinHeight() const
{
    return kHeight;
}

std::string STabButton::GetSkinPath(std::int32_t part, bool glow, bool) const
{
    std::string path = "Gui/Art/Skin/TabButton";
    if (glow)
        path += "-Glow";
    else if (m_active)
        path += "-Active";
    path += part < 0 ? "-L@4x.png" : part == 0 ? "-M@4x.png" : "-R@4x.png";
    return path;
}

PointF STabButton::GetTextOffset()
{
    // The text area already centres the text in the tab; moving it on by half its width would
    // cut it off at the tab's right edge. Unlike a plain skinned button's, the text is not lifted.
    return PointF{0.0f, 0.0f};
}

PointF STabButton::GetIconCentre()
{
    float left = 0.0f;
    Painter::TextArea* text = GetTextArea();
    // Without text to draw, left stays 0 and the centre is at x = -3; text starting at 20 puts it
    // at 17.
    if (text != nullptr && !text->GetText().empty() && text->GetEffectiveFormatter() != nullptr)
        left = text->GetBounds().left;
    return PointF{left - kIconGap, kIconCentreY};
}

void STabButton::UpdateActiveState()
{
    bool active = false;
    // A tab outside a TabBar, or whose bar is not directly in an STabBook, counts as inactive. The
    // null test on the target keeps a tab without one from matching a switcher that has no active
    // child.
    if (auto* bar = dynamic_cast<TabBar*>(GetParentElement()))
        if (auto* book = dynamic_cast<STabBook*>(bar->GetParentElement()))
            active = m_target != nullptr && book->GetSwitcher()->GetActiveChild() == m_target;
    if (active == m_active)
        return;
    m_active = active;
    InvalidateSkin();
}

void STabButton::ResolveTarget(const ElementKeyMap& keys)
{
    // An unknown key clears the target instead of failing.
    const auto found = keys.find(m_targetKey);
    m_target = found == keys.end() ? nullptr : found->second;
}

void STabButton::OnLayoutLoaded(PostLoadEventArgs& args)
{
    ResolveTarget(args.GetKeys());
}

Element* STabButton::Create(ElementXmlContext& context)
{
    return GC::New<STabButton>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void STabButton::ReadXml(ElementXmlContext& context)
{
    SButton::ReadXml(context);
    auto* button = context.Get<STabButton>();
    std::string target;
    context.ReadString("Target", target);
    button->m_targetKey = target;
    // Without a post-load list no handler is registered, and the target stays unset until
    // ResolveTarget is called some other way.
    if (PostLoadList* postLoad = context.GetPostLoadList())
        postLoad->push_back(HandlerBox::Create(
            MethodDelegate<&STabButton::OnLayoutLoaded, GuiManager, PostLoadEventArgs>(button)));
}

void STabButton::Trace()
{
    SButton::Trace();
    GC::AddRoot(m_target);
}

} // namespace Corvanth
