// The art palette's tag bar in a real GUI: the links it shows for the filter's state, the search
// box's entry, and the tag menu's items.

#include "ControlsDisplayTest.h"
#include "core/Text.h"
#include "gui/controls/LinkLabel.h"
#include "gui/controls/Menu.h"
#include "gui/controls/MenuItem.h"
#include "gui/controls/Stack.h"
#include "gui/controls/TextBox.h"
#include "media/art/ArtDatabase.h"
#include "support/ArtDatabaseFile.h"
#include "tools/art/ArtFilter.h"
#include "tools/art/ArtTagBar.h"

namespace Corvanth
{
namespace
{

using Texts = std::vector<std::u16string>;

// Drives the tag bar over a two-entry art database and checks that bar, filter and menus stay in
// step. SetUp loads the database first, then builds the filter and, in the layout below, the bar
// that works on it. The tests change the filter, complete a search entry or click menu items, then
// read the outcome from the filter or from the element tree. Links come from the bar's tag stack
// and menu items from the desktop, and both are compared in tree order.
const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <VStack Key="Filter" X="10" Y="10" Width="200" Height="200">
    <TextBox Key="Search" Width="150" Height="20" />
  </VStack>
</Gui>
)";

class ArtTagBarDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    ArtTagBarDisplayTest() : ControlsLayoutDisplayTest(kLayout) {}

    void SetUp() override
    {
        ControlsLayoutDisplayTest::SetUp();
        // Load takes no path, so the working directory points at the temporary folder while it
        // runs. It is put back before FromFile, which also uses a relative path.
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(m_artFolder.Path());
        // Meadow (1001) carries Grass and Plain, Beach (1002) only Sand. Plain has no category, so
        // its link shows the bare name and the menu files it under Other.
        Testing::WriteArtDatabase(
            m_artFolder / "Data/Art.frc",
            "INSERT INTO tags VALUES (1, 'Grass', 'Ground', 'ground');"
            "INSERT INTO tags VALUES (2, 'Sand', 'Ground', 'ground');"
            "INSERT INTO tags VALUES (3, 'Plain', NULL, '');"
            "INSERT INTO entries VALUES (1, 1001, 'Meadow');"
            "INSERT INTO entry_files VALUES (1, 'g.pc1', 64, 32);"
            "INSERT INTO entries VALUES (2, 1002, 'Beach');"
            "INSERT INTO entry_files VALUES (2, 's.pc1', 64, 32);"
            "INSERT INTO entry_tags VALUES (1, 1); INSERT INTO entry_tags VALUES (1, 3);"
            "INSERT INTO entry_tags VALUES (2, 2);");
        ArtDatabase::Load();
        std::filesystem::current_path(previous);
        keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
        search = Find<TextBox>(keys, "Search");
        filter = GC::New<ArtFilter>();
        bar = GC::New<ArtTagBar>(Find<Element>(keys, "Filter"), search, filter);
    }
    void TearDown() override
    {
        // The database is reached through static calls and outlives the fixture, so its rows are
        // dropped here before another test can see them.
        ArtDatabase::Clear();
        ControlsLayoutDisplayTest::TearDown();
    }

    static void CollectLinks(Element* element, Texts& texts)
    {
        // A parent is tested before its children, so the texts come out in tree order.
        if (auto* link = dynamic_cast<LinkLabel*>(element))
            texts.push_back(link->GetText());
        for (std::size_t index = 0; index < element->GetChildCount(); ++index)
            CollectLinks(element->GetChild(index), texts);
    }
    Texts Links() const
    {
        Texts texts;
        CollectLinks(bar->GetTagStack(), texts);
        return texts;
    }
    static void CollectItems(Element* element, std::vector<MenuItem*>& items)
    {
        if (auto* item = dynamic_cast<MenuItem*>(element))
            items.push_back(item);
        for (std::size_t index = 0; index < element->GetChildCount(); ++index)
            CollectItems(element->GetChild(index), items);
    }
    // The items of the menus open on the desktop, in order.
    std::vector<MenuItem*> MenuItems() const
    {
        // The pointers belong to the open menus, so the tests collect them again after a click
        // that changes a menu.
        std::vector<MenuItem*> items;
        for (std::size_t index = 0; index < desktop->GetChildCount(); ++index)
            if (dynamic_cast<Menu*>(desktop->GetChild(index)) != nullptr)
                CollectItems(desktop->GetChild(index), items);
        return items;
    }
    static Texts ItemTexts(const std::vector<MenuItem*>& items)
    {
        Texts texts;
        for (MenuItem* item : items)
            texts.push_back(item->GetText());
        return texts;
    }

    Testing::TempDir m_artFolder;
    ElementKeyMap keys;
    TextBox* search = nullptr;
    ArtFilter* filter = nullptr;
    ArtTagBar* bar = nullptr;
};

TEST_F(ArtTagBarDisplayTest, AddShowsWhileTagsCanBeOfferedAndClearWithATagOrText)
{
    EXPECT_EQ(Links(), (Texts{u"Add"}));
    // Grass leaves only the meadow, whose other tag, Plain, can still be offered, so Add stays
    // beside the new Clear.
    filter->AddTag(1);
    EXPECT_EQ(Links(), (Texts{u"Ground \u00BB Grass", u"Add", u"Clear"}));
    filter->AddTag(3);
    // Only the meadow is left, and both its tags are selected: nothing more to offer.
    EXPECT_EQ(Links(), (Texts{u"Ground \u00BB Grass", u"Plain", u"Clear"}));
    filter->Clear();
    EXPECT_EQ(Links(), (Texts{u"Add"}));

    // The entry is trimmed before it reaches the filter, and the trimmed text is written back to
    // the box. Beach still has Sand to offer, so Add remains, and the text alone is enough for
    // Clear.
    search->SetText(u"  beach ");
    search->CompleteEntry();
    EXPECT_EQ(filter->GetText(), u"beach");
    EXPECT_EQ(filter->GetMatches(), (std::vector<std::int32_t>{1002}));
    EXPECT_EQ(search->GetText(), u"beach");
    EXPECT_EQ(Links(), (Texts{u"Add", u"Clear"}));
    PaintFrame();
    SaveFrame("art-tag-bar");
}

TEST_F(ArtTagBarDisplayTest, TheTagMenuOffersCategoriesThenRemovesOrReplacesTheTag)
{
    filter->AddTag(1);
    bar->ShowTagMenu(1);
    std::vector<MenuItem*> items = MenuItems();
    // Tags that could take Grass's place: both ground tags, and the meadow's uncategorised tag.
    EXPECT_EQ(ItemTexts(items), (Texts{u"Ground", u"Other", u"Remove 'Ground \u00BB Grass'"}));
    ASSERT_EQ(items.size(), 3u);
    // Clicking a category keeps the menu open and puts its tags after the three existing items, so
    // Grass is at index 3 and Sand at index 4.
    items[0]->Click();
    std::vector<MenuItem*> withTags = MenuItems();
    EXPECT_EQ(ItemTexts(withTags),
              (Texts{u"Ground", u"Other", u"Remove 'Ground \u00BB Grass'", u"Grass", u"Sand"}));
    ASSERT_EQ(withTags.size(), 5u);
    // Choosing Sand replaces Grass: the selection ends as tag 2 alone, not as both tags.
    withTags[4]->Click();
    EXPECT_EQ(filter->GetSelectedTags(), (std::vector<std::int32_t>{2}));

    bar->ShowTagMenu(2);
    items = MenuItems();
    ASSERT_FALSE(items.empty());
    // With no category opened yet, the Remove item is the last one.
    items.back()->Click();
    EXPECT_TRUE(filter->GetSelectedTags().empty());
}

} // namespace
} // namespace Corvanth
