/*
 * Keeps one registered tool tip per manager and draws it over the finished frame. GetOrCreate
 * closes the registered one, builds its successor and registers that; SetBounds stores its size
 * and SetAnchor its placement. Nothing is positioned until the Painted event reaches
 * OnPaintedOverlay, which turns the stored values into an offset and paints the children there.
 * Attach only leaves a provider with the control, which builds the text tool tip when asked.
 * CloseActive ends the subscription, the registration and the place in the tree.
 */
#include "gui/controls/ToolTip.h"

#include "core/Delegate.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/controls/Label.h"
#include "gui/controls/SBorder.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace Corvanth
{

namespace
{

constexpr const char* kActiveToolTip = "ActiveToolTip";
constexpr float kTextToolTipMaxWidth = 320.0f;
// The tool tip's bottom edge overlaps its anchor's top edge by this much.
constexpr float kAnchorOverlap = 2.0f;

// The provider behind a text tool tip: asked with its control, it shows the text.
class TextToolTipProvider final : public virtual GCObject
{
public:
    explicit TextToolTipProvider(std::u16string text) : m_text(std::move(text)) {}

    void Provide(Control* owner, ToolTipRequestEventArgs& args) const
    {
        Label* label = nullptr;
        args.SetResult(ToolTip::ShowText(owner, m_text, label));
    }

    std::string_view GetTypeName() const override { return "TextToolTipProvider"; }
    std::size_t GetSize() const override { return sizeof(TextToolTipProvider); }
    std::size_t GetExternalSize() const override { return m_text.capacity() * sizeof(char16_t); }

protected:
    ~TextToolTipProvider() override = default;

private:
    std::u16string m_text;
};

// Holds its provider strongly: the control's tool-tip source is the provider's only holder, and a
// weak hold would lose the tool tip at the next collection.
class TextToolTipDelegate final : public Delegate<Control, ToolTipRequestEventArgs>
{
public:
    explicit TextToolTipDelegate(TextToolTipProvider* provider) : m_provider(provider) {}
    TextToolTipDelegate(const TextToolTipDelegate&) = default;

    void Trace() override { GC::AddRoot(m_provider); }
    bool IsAlive() const override { return m_provider != nullptr; }
    // Equality goes by provider object, so two providers with the same text differ. The class
    // check comes first because the static_cast is valid only after it.
    bool Equals(const DelegateBase* other) const override
    {
        return IsSameClass(other) && static_cast<const TextToolTipDelegate*>(other)->m_provider == m_provider;
    }
    std::size_t GetSize() const override { return sizeof(TextToolTipDelegate); }
    // The copy shares the provider; destination must offer GetSize() bytes, suitably aligned.
    DelegateBase* CopyTo(void* destination) const override
    {
        return ::new (destination) TextToolTipDelegate(*this);
    }
    void Invoke(Control* sender, ToolTipRequestEventArgs& args) const override
    {
        m_provider->Provide(sender, args);
    }

private:
    TextToolTipProvider* m_provider;
};

} // namespace

ToolTip::ToolTip(Desktop* desktop, Element* owner)
    : ContainerControl(desktop), m_frame(GC::New<SBorder>(this, SBorder::kNarrowPadding)), m_owner(owner)
{
    SetFlag(AcceptsFocus, false);
    SetFlag(Unpickable, true);
    m_frame->SetShaded(true);
    // CloseActive ends this subscription while the manager can still be reached.
    desktop->GetManager()->Painted.Subscribe<&ToolTip::OnPaintedOverlay>(this);
}

std::string_view ToolTip::GetTypeName() const
{
    return "ToolTip";
}

void ToolTip::Paint(Painter*) {}

void ToolTip::PaintChildren(Painter*) {}

// An inverted rectangle gives an empty size, not a negative one: left 50 and right 40 store a
// width of 0.
void ToolTip::SetBounds(const RectF& rectangle)
{
    m_width = std::max(rectangle.right - rectangle.left, 0.0f);
    m_height = std::max(rectangle.bottom - rectangle.top, 0.0f);
}

// Null when the owner is an element but not a Control; GetOwnerElement still returns it then.
Control* ToolTip::GetOwner() const
{
    return dynamic_cast<Control*>(m_owner);
}

void ToolTip::Anchor(Control* anchor)
{
    SetAnchor(this, anchor, 0.0f);
}

void ToolTip::Close()
{
    CloseActive(this);
}

// Both owner checks come before the active tool tip is closed, so a refused owner leaves it
// showing.
ToolTip* ToolTip::GetOrCreate(Element* owner)
{
    if (owner == nullptr)
        ThrowNullPointerException("owner");
    if (!owner->IsAttached())
        throw std::invalid_argument("owner: Can't get manager.");
    GuiManager* manager = owner->GetManager();
    if (ToolTip* active = GetActive(manager))
        CloseActive(active);
    auto* toolTip = GC::New<ToolTip>(manager->GetDesktop(), owner);
    toolTip->CreateParts();
    toolTip->ApplyStyle();
    SetActive(toolTip, manager);
    return toolTip;
}

ToolTip* ToolTip::ShowText(Element* owner, const std::u16string& text, Label*& label)
{
    ToolTip* toolTip = GetOrCreate(owner);
    toolTip->CreateParts();
    toolTip->ApplyStyle();
    label = GC::New<Label>(toolTip->m_frame, text);
    label->SetTextAlignment(TextAlignment::Center);
    label->SetMeasureTextBounds();
    label->SetMaxWidth(kTextToolTipMaxWidth);
    return toolTip;
}

ToolTip* ToolTip::ShowText(Element* owner, const std::u16string& text)
{
    Label* label = nullptr;
    return ShowText(owner, text, label);
}

// Shows nothing yet: the text waits in the provider until the tool-tip source is invoked, and each
// request builds a new tool tip.
void ToolTip::Attach(Control* control, const std::u16string& text)
{
    if (control == nullptr)
        ThrowNullPointerException("##variable");
    if (text.empty())
    {
        control->SetToolTipSource(nullptr);
        return;
    }
    auto* provider = GC::New<TextToolTipProvider>(text);
    control->SetToolTipSource(GC::New<ToolTipSource>(TextToolTipDelegate(provider)));
}

void ToolTip::Detach(Control* control)
{
    if (control == nullptr)
        ThrowNullPointerException("##variable");
    control->SetToolTipSource(nullptr);
}

ToolTip* ToolTip::GetActive(GuiManager* manager)
{
    if (manager == nullptr)
        ThrowNullPointerException("manager");
    // Read without inserting: asking must not register an empty entry.
    const auto& named = manager->GetNamedObjects();
    const auto found = named.find(kActiveToolTip);
    // A null entry or an object of another type also counts as no active tool tip.
    return found == named.end() ? nullptr : dynamic_cast<ToolTip*>(found->second);
}

// Overwrites the entry without closing the tool tip it named; GetOrCreate closes that one
// beforehand. A null toolTip leaves a null entry, which GetActive reads as none.
void ToolTip::SetActive(ToolTip* toolTip, GuiManager* manager)
{
    if (manager == nullptr)
        ThrowNullPointerException("manager");
    (*manager)[kActiveToolTip] = toolTip;
}

void ToolTip::CloseActive(ToolTip* toolTip)
{
    if (toolTip == nullptr)
        return;
    // The manager is reached through the tree, so unsubscribing and unregistering must come before
    // RemoveChild.
    if (toolTip->IsAttached())
    {
        GuiManager* manager = toolTip->GetManager();
        manager->Painted.Unsubscribe<&ToolTip::OnPaintedOverlay>(toolTip);
        auto& named = manager->GetNamedObjects();
        const auto found = named.find(kActiveToolTip);
        // Erases the entry only if it names this tool tip, so closing an older one keeps its
        // successor registered.
        if (found != named.end() && found->second == toolTip)
            named.erase(found);
    }
    if (Element* parent = toolTip->GetParentElement())
        Element::RemoveChild(parent, toolTip);
}

bool ToolTip::IsShownFor(Element* element)
{
    if (element == nullptr || !element->IsAttached())
        return false;
    const ToolTip* active = GetActive(element->GetManager());
    return active != nullptr && active->m_owner == element;
}

void ToolTip::CloseFor(Element* element)
{
    // IsShownFor has already ruled out null and detached elements, so GetManager is reached only
    // for an attached one.
    if (IsShownFor(element))
        CloseActive(GetActive(element->GetManager()));
}

void ToolTip::SetAnchor(ToolTip* toolTip, Element* anchor, float gap, float horizontalOffset,
                        float verticalOffset, float anchorWidth)
{
    if (toolTip == nullptr)
        ThrowNullPointerException("toolTip");
    // This quiet return precedes the anchor check, so a null anchor throws only for a tool tip in
    // an attached tree.
    if (toolTip->GetParentElement() == nullptr || !toolTip->IsAttached())
        return;
    if (anchor == nullptr)
        ThrowNullPointerException("anchor");
    // These values are only stored; each painted frame works out the position again, so the tool
    // tip follows a moving anchor.
    toolTip->m_anchor = anchor;
    toolTip->m_verticalGap = gap;
    toolTip->m_horizontalOffset = horizontalOffset;
    toolTip->m_verticalOffset = verticalOffset;
    toolTip->m_anchorWidth = anchorWidth;
}

void ToolTip::SetAnchor(ToolTip* toolTip, Element* anchor, float gap)
{
    SetAnchor(toolTip, anchor, gap, 0.0f, 0.0f, -1.0f);
}

void ToolTip::OnPaintedOverlay(GuiManager*, PaintEventArgs& args)
{
    // A closed tool tip may still hear one last frame before its handler drops out.
    if (GetParentElement() == nullptr || !IsAttached())
        return;
    Painter* painter = args.GetPainter();
    if (painter == nullptr)
        ThrowNullPointerException("##variable");
    PointF translation;
    if (m_anchor != nullptr)
    {
        // Zero is a real width here and centres the tool tip on the anchor's left edge; only a
        // negative value selects the client width.
        const float anchorWidth =
            m_anchorWidth >= 0.0f ? m_anchorWidth : std::max(m_anchor->GetClientWidth(), 0.0f);
        // In the anchor's client coordinates: an anchor 100 wide and a tool tip of 60 by 20 give
        // (20, -20), centred with its bottom on the anchor's top edge.
        PointF point = m_anchor->ClientToScreen(PointF{anchorWidth / 2.0f - m_width / 2.0f, -m_height});
        point.x += m_horizontalOffset;
        point.y += m_verticalGap + m_verticalOffset + kAnchorOverlap;
        const GuiManager* manager = GetManager();
        const DpiScale& scale = manager->GetDpiScale();
        // Going through whole device pixels and back puts the corner on a pixel: device x 21 with
        // an inverse scale of 0.5 gives 10.5.
        const PointI device = scale.ToDevicePoint(point);
        point = PointF{static_cast<float>(device.x) * scale.GetInverseScale(),
                       static_cast<float>(device.y) * scale.GetInverseScale()};
        // Clamping comes last, so neither the offsets nor the rounding can move the result
        // afterwards.
        const RectF placed =
            manager->ClampToScreen(RectF{point.x, point.x + m_width, point.y, point.y + m_height});
        translation = PointF{placed.left, placed.top};
    }
    // The offset must be popped on the throwing path too, or later painting with this painter
    // would stay shifted.
    painter->PushOffset(translation);
    try
    {
        // Named explicitly, because a virtual call would land in the empty override above.
        ContainerControl::PaintChildren(painter);
    }
    catch (...)
    {
        painter->Pop();
        throw;
    }
    painter->Pop();
}

// Reports the owner and the anchor as well, so both stay alive as long as the tool tip is
// reachable.
void ToolTip::Trace()
{
    ContainerControl::Trace();
    GC::AddRoot(m_frame);
    GC::AddRoot(m_owner);
    GC::AddRoot(m_anchor);
}

} // namespace Corvanth
