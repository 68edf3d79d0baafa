#pragma once
// The skinned tab book: a page frame, a switcher of pages inside it and a bar of tab buttons
// across its top edge, drawn over the frame. A layout's tab buttons written inside a tab book
// land in its bar, everything else becomes a page. By default it is as large as its largest
// page. Collectable; main thread.

#include "gui/ElementXmlContext.h"
#include "gui/controls/Container.h"

#include <string_view>

namespace Corvanth
{

class SBorder;
class Switcher;
class TabBar;

class STabBook : public Container
{
public:
    // The bar overlaps the top of the page frame by this much less than its own height.
    static constexpr float kFrameTop = 22.0f;

    // Becomes the last child of parent (null throws NullPointerException); a failure while its
    // parts are built takes it out of parent again.
    explicit STabBook(Element* parent);

    std::string_view GetTypeName() const override { return "STabBook"; }
    // The switcher below the bar, the frame around it, the bar at the top.
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;

    SBorder* GetBorder() const { return m_border; }
    Switcher* GetSwitcher() const { return m_switcher; }
    TabBar* GetTabBar() const { return m_tabBar; }
    // True: as large as the active page only.
    void SetSizeToCurrentTab(bool value);

    // The layout elements "STabBook" and "TabBook": "SizeToCurrentTab", and the frame's own
    // attributes ("Bright", "Decorative", "Shaded").
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(STabBook); }
    void Trace() override;

protected:
    ~STabBook() override = default;

private:
    SBorder* m_border = nullptr;
    Switcher* m_switcher = nullptr;
    TabBar* m_tabBar = nullptr;
};

// Sorts the XML children of a tab book: tab buttons into its bar, the rest into its switcher.
// Holds the tab book weakly, as every container provider does.
class TabBookContainerProvider final : public ContainerProvider
{
public:
    explicit TabBookContainerProvider(STabBook* tabBook) : ContainerProvider(tabBook) {}

    std::size_t GetSize() const override { return sizeof(TabBookContainerProvider); }

protected:
    Element* SelectContainer(Element* element, std::string_view childName) const override;
};

} // namespace Corvanth
