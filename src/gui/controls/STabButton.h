#pragma once
// The tab of a tab book: a skinned button that names a page by layout key, makes that page the
// shown one when clicked, and shows the "-Active" face while its page is the shown one of the
// tab book its bar belongs to. Collectable; main thread.

#include "gui/ElementXmlContext.h"
#include "gui/HandlerBox.h"
#include "gui/controls/SButton.h"

#include <string>

namespace Corvanth
{

class STabButton : public SButton
{
public:
    static constexpr float kHeight = 28.0f;

    // A null parent throws NullPointerException; a failure after the insertion takes the button
    // out of parent again.
    explicit STabButton(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "STabButton"; }
    // The button's update, then UpdateActiveState, so the face follows whatever changed the page.
    void OnUpdate() override;
    // Raises ButtonClick, then shows the target page when it has a parent.
    void OnButtonClick(EventArgs& args) override;
    float GetSkinHeight() const override;
    // "Gui/Art/Skin/TabButton", "-Glow" when glowing or else "-Active" when active, and the part's
    // "-L@4x.png", "-M@4x.png" or "-R@4x.png"; pressed or not alike.
    std::string GetSkinPath(std::int32_t part, bool glow, bool pressed) const override;
    // None: the text stays centred in the tab, at the tab's mid height.
    PointF GetTextOffset() override;
    // Just left of the laid-out text, at mid height.
    PointF GetIconCentre() override;

    // Active only in a TabBar of an STabBook whose switcher shows the target; a change fetches
    // the skin again.
    void UpdateActiveState();
    // The element under the target key in a finished layout's keys, or none.
    void ResolveTarget(const ElementKeyMap& keys);
    bool IsActive() const { return m_active; }
    Element* GetTarget() const { return m_target; }
    void SetTarget(Element* target) { m_target = target; }
    const std::string& GetTargetKey() const { return m_targetKey; }
    void SetTargetKey(std::string key) { m_targetKey = std::move(key); }

    // The layout elements "STabButton" and "TabButton": the skinned button's attributes, then
    // "Target", resolved once the whole layout has been read.
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(STabButton); }
    void Trace() override;

protected:
    ~STabButton() override = default;

private:
    // The post-load step; the delegate holds the button weakly.
    void OnLayoutLoaded(PostLoadEventArgs& args);

    std::string m_targetKey;
    Element* m_target = nullptr;
    bool m_active = false;
};

} // namespace Corvanth
