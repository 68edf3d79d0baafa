#include "gui/controls/STabBook.h"

#include "core/GC.h"
#include "gui/controls/SBorder.h"
#include "gui/controls/Switcher.h"
#include "gui/controls/TabBar.h"

#include <algorithm>

namespace Corvanth
{

STabBook::STabBook(Element* parent) : Container(parent)
{
    try
    {
        SetFlag(PickChildrenOnly, true);
        m_border = GC::New<SBorder>(this);
        m_border->SetHStretch(true);
        m_border->SetVStretch(true);
        m_border->CreateParts();
        m_border->ApplyStyle();
        m_switcher = GC::New<Switcher>(this);
        // The switcher takes the whole rectangle the tab book arranges it in, as the frame does,
        // so the pages get the whole frame whatever their own size.
        m_switcher->SetStretch(true);
        m_switcher->CreateParts();
        m_switcher->ApplyStyle();
        m_tabBar = GC::New<TabBar>(this);
        m_tabBar->CreateParts();
        m_tabBar->ApplyStyle();
        m_switcher->SetSizeToCurrentPage(false);
    }
    catch (...)
    {
        RemoveChild(parent, this);
        throw;
    }
}

SizeF STabBook::MeasureOverride(const SizeF& available)
{
    m_switcher->Measure(SizeF{available.width, std::max(available.height - kFrameTop, 0.0f)});
    m_border->Measure(available);
    m_tabBar->Measure(SizeF{available.width, TabBar::kHeight});
    const SizeF& pages = m_switcher->GetDesiredSize();
    return SizeF{std::max(pages.width, m_tabBar->GetDesiredSize().width), pages.height + kFrameTop};
}

SizeF STabBook::ArrangeOverride(const SizeF& finalSize)
{
    const RectF frame{0.0f, finalSize.width, kFrameTop,
                      kFrameTop + std::max(finalSize.height - kFrameTop, 0.0f)};
    m_switcher->Arrange(frame);
    m_border->Arrange(frame);
    m_tabBar->Arrange(RectF{0.0f, std::max(finalSize.width, 0.0f), 0.0f, TabBar::kHeight});
    return finalSize;
}

void STabBook::SetSizeToCurrentTab(bool value)
{
    m_switcher->SetSizeToCurrentPage(value);
}

Element* STabBook::Create(ElementXmlContext& context)
{
    return GC::New<STabBook>(context.GetContainer());
}

void STabBook::ReadXml(ElementXmlContext& context)
{
    auto* tabBook = context.Get<STabBook>();
    // The frame's reader takes the tab book's attributes as its own; it would also make the
    // frame the container of the XML children, which the tab book sorts itself.
    context.SetElement(tabBook->m_border);
    SBorder::ReadXml(context);
    context.SetElement(tabBook);
    context.SetChildContainerProvider(GC::New<TabBookContainerProvider>(tabBook));
    bool sizeToCurrentTab = false;
    if (context.ReadBool("SizeToCurrentTab", sizeToCurrentTab))
        tabBook->SetSizeToCurrentTab(sizeToCurrentTab);
}

void STabBook::Trace()
{
    Container::Trace();
    GC::AddRoot(m_border);
    GC::AddRoot(m_switcher);
    GC::AddRoot(m_tabBar);
}

Element* TabBookContainerProvider::SelectContainer(Element* element, std::string_view childName) const
{
    auto* tabBook = dynamic_cast<STabBook*>(element);
    if (tabBook == nullptr)
        return element;
    if (childName == "STabButton" || childName == "TabButton")
        return tabBook->GetTabBar();
    return tabBook->GetSwitcher();
}

} // namespace Corvanth
