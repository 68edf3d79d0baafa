#pragma once
// An invisible element of a layout that passes the clicks and hovers it receives to a target
// element named by key, so that a small control can be clicked over a larger area. The target is
// found once the whole layout has been read. Collectable; main thread.

#include "gui/Control.h"
#include "gui/HandlerBox.h"

#include <cstddef>
#include <string>

namespace Corvanth
{

class ContainerControl;

class ExtendedClickArea : public Control
{
public:
    // Becomes the last child of parent; null throws NullPointerException.
    explicit ExtendedClickArea(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "ExtendedClickArea"; }
    // Asked for Hidden or Unpickable alone, answers for the target: the area hides and stops
    // taking the mouse together with it.
    bool HasFlag(std::uint32_t mask) const override;
    void Paint(Painter* painter) override;
    // The target (descending through single children while they have PickChildrenOnly); itself
    // without a target.
    Element* GetClickTarget() override;
    // Fills its slot.
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;

    const std::string& GetTargetKey() const { return m_targetKey; }
    void SetTargetKey(std::string key) { m_targetKey = std::move(key); }
    Element* GetTarget() const { return m_target; }
    void SetTarget(Element* target) { m_target = target; }

    // Layout reading: "Target" is required; the key is looked up once the layout is complete.
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(ExtendedClickArea); }
    void Trace() override;

protected:
    ~ExtendedClickArea() override = default;

private:
    std::string m_targetKey;
    Element* m_target = nullptr;
};

// The post-load step of a click area: looks the area's target key up in the finished key map.
// Holds the area weakly, so an area collected before the layout is finished is skipped.
class TargetResolveHandler final : public PostLoadDelegate
{
public:
    explicit TargetResolveHandler(ExtendedClickArea* area);
    TargetResolveHandler(const TargetResolveHandler&) = default;

    void Trace() override;
    bool IsAlive() const override;
    bool Equals(const DelegateBase* other) const override;
    std::size_t GetSize() const override { return sizeof(TargetResolveHandler); }
    DelegateBase* CopyTo(void* destination) const override;
    void Invoke(GuiManager* sender, PostLoadEventArgs& args) const override;

private:
    WeakReference* m_area;
};

} // namespace Corvanth
