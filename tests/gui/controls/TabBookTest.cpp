// The parts of a tab book laid out without a window: the switcher that shows one page, pages that
// live only in switchers, the tab bar's fixed height, and the tab book's measure and arrangement.

#include "PanelTestSupport.h"
#include "core/Exceptions.h"
#include "gui/controls/Page.h"
#include "gui/controls/SBorder.h"
#include "gui/controls/STabBook.h"
#include "gui/controls/Switcher.h"
#include "gui/controls/TabBar.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

class TabBookTest : public Testing::PanelTest
{
protected:
    // A page with one leaf of that size.
    static Page* AddPage(Element* switcher, float width, float height)
    {
        auto* page = GC::New<Page>(switcher);
        Leaf(page, width, height);
        return page;
    }
};

TEST_F(TabBookTest, ASwitcherShowsOnlyItsActiveChild)
{
    auto* switcher = GC::New<Switcher>(desktop);
    EXPECT_EQ(switcher->GetZOrderCount(), 0u);
    std::vector<Page*> pages{AddPage(switcher, 50, 40), AddPage(switcher, 80, 20), AddPage(switcher, 30, 90)};
    // Pages accept the focus: the first one added became the active child.
    EXPECT_EQ(switcher->GetActiveChild(), pages[0]);
    EXPECT_EQ(switcher->GetZOrderCount(), 1u);
    EXPECT_EQ(switcher->GetZOrderChild(0), pages[0]);
    EXPECT_EQ(switcher->GetChildCount(), 3u);
    EXPECT_FALSE(switcher->HasFlag(Element::TabCycle));
    EXPECT_EQ(switcher->GetTypeName(), "Switcher");

    Pass(switcher, SizeF{400, 300});
    EXPECT_EQ(switcher->GetDesiredSize(), (SizeF{50, 40}));
    switcher->SetActiveChild(pages[1]);
    EXPECT_FALSE(switcher->IsMeasureValid());
    EXPECT_FALSE(pages[1]->IsMeasureValid());
    EXPECT_FALSE(pages[1]->IsArrangeValid());
    Pass(switcher, SizeF{400, 300});
    EXPECT_EQ(switcher->GetDesiredSize(), (SizeF{80, 20}));
    // Only the shown page is hit.
    EXPECT_EQ(switcher->HitTest(PointI{10, 10}, 0, 0), pages[1]->GetChild(0));

    // Measuring every page, the switcher covers the largest in each direction.
    switcher->SetSizeToCurrentPage(false);
    EXPECT_FALSE(switcher->IsMeasureValid());
    EXPECT_TRUE(switcher->MeasuresLogicalChildren());
    Pass(switcher, SizeF{400, 300});
    EXPECT_EQ(switcher->GetDesiredSize(), (SizeF{80, 90}));

    switcher->SetActiveChild(nullptr);
    EXPECT_EQ(switcher->GetZOrderCount(), 0u);
    ExpectThrowText<ArgumentOutOfRangeException>([&] { switcher->GetZOrderChild(0); },
                                                 "index: Out of range.");
    EXPECT_EQ(switcher->HitTest(PointI{10, 10}, 0, 0), switcher);
    auto* stranger = GC::New<Page>(GC::New<Switcher>(desktop));
    ExpectThrowText<std::invalid_argument>([&] { switcher->SetActiveChild(stranger); },
                                           "child: Not a child.");
}

TEST_F(TabBookTest, PagesLiveOnlyInSwitchers)
{
    auto* switcher = GC::New<Switcher>(desktop);
    auto* page = GC::New<Page>(switcher);
    EXPECT_EQ(page->GetTypeName(), "Page");
    auto* loose = GC::New<Page>(nullptr);
    EXPECT_EQ(loose->GetParentElement(), nullptr);

    auto* panel = GC::New<ContainerControl>(desktop);
    const char* refusal = "Pages must be parented to Switcher controls, if anything.";
    ExpectThrowText<NotSupportedException>([&] { GC::New<Page>(panel); }, refusal);
    ExpectThrowText<NotSupportedException>([&] { Element::AddChild(panel, page); }, refusal);
    // The refused move leaves the page where it was.
    EXPECT_EQ(page->GetParentElement(), switcher);
    EXPECT_EQ(panel->GetChildCount(), 0u);
    Element::RemoveChild(switcher, page);
    EXPECT_EQ(page->GetParentElement(), nullptr);
}

TEST_F(TabBookTest, TheTabBarIsAlwaysTwentyEightHigh)
{
    auto* bar = GC::New<TabBar>(desktop);
    EXPECT_TRUE(bar->IsHorizontal());
    EXPECT_EQ(bar->GetTypeName(), "TabBar");
    Leaf(bar, 40, 50);
    Leaf(bar, 30, 10);
    bar->SetSpacing(2);
    Pass(bar, SizeF{400, 300});
    EXPECT_EQ(bar->GetDesiredSize(), (SizeF{72, 28}));
    // Arranged alone, it keeps its row's width.
    EXPECT_EQ(Box(bar), (RectF{0, 72, 0, 28}));
    EXPECT_EQ(Box(bar->GetChild(1)), (RectF{42, 72, 0, 10}));
}

TEST_F(TabBookTest, ATabBookIsItsLargestPageAndAFrameBelowItsBar)
{
    struct Case
    {
        bool sizeToCurrentTab;
        std::size_t active;
        float height;
    };
    // Pages of 100 and 300 (their leaves plus the tab pages' padding of 5 on each side).
    const Case cases[] = {{false, 0, 332}, {false, 1, 332}, {true, 0, 132}, {true, 1, 332}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sizeToCurrentTab << " " << c.active);
        auto* book = GC::New<STabBook>(desktop);
        std::vector<Page*> pages{AddPage(book->GetSwitcher(), 60, 100),
                                 AddPage(book->GetSwitcher(), 120, 300)};
        for (Page* page : pages)
            page->SetPadding(Thickness{5, 5, 5, 5});
        book->SetSizeToCurrentTab(c.sizeToCurrentTab);
        book->GetSwitcher()->SetActiveChild(pages[c.active]);
        book->Measure(SizeF{1000, 1000});
        EXPECT_EQ(book->GetDesiredSize().height, c.height);
        EXPECT_GE(book->GetDesiredSize().height, c.sizeToCurrentTab ? 0.0f : 322.0f);
        Element::RemoveChild(desktop, book);
    }

    auto* book = GC::New<STabBook>(desktop);
    EXPECT_EQ(book->GetTypeName(), "STabBook");
    EXPECT_TRUE(book->HasFlag(Element::PickChildrenOnly));
    ASSERT_EQ(book->GetChildCount(), 3u);
    // Painted in this order, so the bar lies over the frame.
    EXPECT_EQ(book->GetChild(0), book->GetBorder());
    EXPECT_EQ(book->GetChild(1), book->GetSwitcher());
    EXPECT_EQ(book->GetChild(2), book->GetTabBar());
    EXPECT_TRUE(book->GetBorder()->GetHStretch() && book->GetBorder()->GetVStretch());
    EXPECT_FALSE(book->GetSwitcher()->GetSizeToCurrentPage());
    AddPage(book->GetSwitcher(), 10, 10);
    // A bar wider than its pages decides the width.
    Leaf(book->GetTabBar(), 150, 20);
    book->Measure(SizeF{1000, 1000});
    EXPECT_EQ(book->GetDesiredSize(), (SizeF{150, 32}));

    book->SetStretch(true);
    book->Arrange(RectF{0, 400, 0, 300});
    // The bar is as wide as its row of buttons.
    EXPECT_EQ(Box(book->GetTabBar()), (RectF{0, 150, 0, 28}));
    EXPECT_EQ(Box(book->GetSwitcher()), (RectF{0, 400, 22, 300}));
    EXPECT_EQ(Box(book->GetBorder()), (RectF{0, 400, 22, 300}));
    EXPECT_EQ(Box(book), (RectF{0, 400, 0, 300}));
    // Lower than the bar's overlap, the frame has no height left.
    book->Arrange(RectF{0, 400, 0, 10});
    EXPECT_EQ(book->GetSwitcher()->GetClientHeight(), 0.0f);
    EXPECT_EQ(book->GetTabBar()->GetClientHeight(), 28.0f);
}

} // namespace
} // namespace Corvanth
