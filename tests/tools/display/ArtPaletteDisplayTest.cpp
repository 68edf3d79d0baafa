// The art palette in a real GUI over the sample art database: the list it fills from its filter,
// the strip of recently used pieces, and the preview it sets from a click or from the variant
// menu.

#include "ArtDisplaySupport.h"
#include "core/Exceptions.h"
#include "gui/controls/Grid.h"
#include "gui/controls/Label.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Menu.h"
#include "gui/controls/MenuItem.h"
#include "gui/controls/Stack.h"
#include "gui/controls/TextBox.h"
#include "tools/art/Art.h"
#include "tools/art/ArtFilter.h"
#include "tools/art/ArtPalette.h"
#include "tools/art/ArtTagBar.h"

namespace Corvanth
{
namespace
{

using Ids = std::vector<std::int32_t>;
using Piece = std::pair<std::int32_t, std::int32_t>;
using P = Testing::SampleArtPlaces;
using T = Testing::SampleArtTagIds;

const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <VStack Key="Filter" X="4" Y="4" Width="150" Height="56">
    <TextBox Key="Search" Width="150" Height="20" />
  </VStack>
  <ListBox Key="List" X="4" Y="62" Width="150" Height="132" />
  <Container Key="Selection" X="160" Y="4" Width="156" Height="190" />
  <Grid Key="Recent" X="0" Y="198" Width="320" Height="40" />
</Gui>
)";

// A ground entry tagged like the others whose file row has a blank name, so it has no file.
const char* const kExtraRows =
    "INSERT INTO entries VALUES (901, 1777, 'Nameless');"
    "INSERT INTO entry_files VALUES (901, '  ', 64, 32);"
    "INSERT INTO entry_tags VALUES (901, 1);"
    "INSERT INTO entry_tags VALUES (901, 3);";

class ArtPaletteDisplayTest : public Testing::ArtDisplayTest
{
protected:
    ArtPaletteDisplayTest() : Testing::ArtDisplayTest(kLayout, kExtraRows) {}

    // The palette of the keyword's art, with a tag bar over its filter.
    void Open(const char* keyword, std::int32_t cellSize)
    {
        keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
        list = Find<ListBox>(keys, "List");
        strip = Find<Grid>(keys, "Recent");
        filter = GC::New<ArtFilter>();
        filter->RequireKeyword(keyword);
        bar = GC::New<ArtTagBar>(Find<Element>(keys, "Filter"), Find<TextBox>(keys, "Search"), filter);
        palette = GC::New<ArtPalette>(strip, list, filter, Find<Element>(keys, "Selection"), cellSize);
    }

    Ids Listed() const
    {
        Ids ids;
        for (std::size_t index = 0; index < list->GetItemCount(); ++index)
            ids.push_back(dynamic_cast<Art*>(list->GetItem(index)->GetChild(0))->GetArt().first);
        return ids;
    }
    std::vector<Piece> Strip() const
    {
        std::vector<Piece> pieces;
        for (std::size_t cell = 0; cell < ArtPalette::kRecentCount; ++cell)
            pieces.push_back(palette->GetRecentArt(cell)->GetArt());
        return pieces;
    }
    // The screen centre of an element.
    static PointF Centre(const Element* element)
    {
        const RectF box = element->ClientRectToScreen(element->GetClientRectangle());
        return PointF{(box.left + box.right) / 2.0f, (box.top + box.bottom) / 2.0f};
    }
    void ClickOn(const Element* element)
    {
        const PointF centre = Centre(element);
        Click(centre.x, centre.y);
    }
    std::vector<Menu*> Menus() const
    {
        std::vector<Menu*> menus;
        for (std::size_t index = 0; index < desktop->GetChildCount(); ++index)
            if (auto* menu = dynamic_cast<Menu*>(desktop->GetChild(index)))
                menus.push_back(menu);
        return menus;
    }
    static void CollectTexts(Element* element, std::vector<std::u16string>& texts)
    {
        if (auto* label = dynamic_cast<Label*>(element); label != nullptr && !label->GetText().empty())
            texts.push_back(label->GetText());
        if (auto* item = dynamic_cast<MenuItem*>(element); item != nullptr && !item->GetText().empty())
            texts.push_back(item->GetText());
        for (std::size_t index = 0; index < element->GetChildCount(); ++index)
            CollectTexts(element->GetChild(index), texts);
    }

    ElementKeyMap keys;
    ListBox* list = nullptr;
    Grid* strip = nullptr;
    ArtFilter* filter = nullptr;
    ArtTagBar* bar = nullptr;
    ArtPalette* palette = nullptr;
};

TEST_F(ArtPaletteDisplayTest, TheListFollowsTheFilterAndLeavesOutEntriesWithoutAFile)
{
    Open("ground", 32);
    struct Step
    {
        const char* what;
        void (*change)(ArtFilter*);
        Ids listed;
    };
    const Step steps[] = {
        {"every ground piece but the deprecated one", [](ArtFilter*) {}, {1002, 1003, 1004, 1020, 1040, 1500, 1999}},
        {"grass", [](ArtFilter* f) { f->AddTag(T::kGrass); }, {1002, 1003, 1004}},
        {"grass and deprecated", [](ArtFilter* f) { f->AddTag(T::kDeprecated); }, {1002, 1003, 1004, 1006}},
        {"text", [](ArtFilter* f) { f->SetText(u"old"); }, {1006}},
        {"cleared", [](ArtFilter* f) { f->Clear(); }, {1002, 1003, 1004, 1020, 1040, 1500, 1999}},
        {"all ground", [](ArtFilter* f) { f->AddTag(T::kAllGround); }, {1002, 1003, 1004, 1020, 1040, 1500, 1999}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change(filter);
        EXPECT_EQ(Listed(), step.listed);
    }
    // Each item is one art pixel per device pixel, and the click reaches the item, not the Art.
    const auto* art = dynamic_cast<const Art*>(list->GetItem(0)->GetChild(0));
    EXPECT_FLOAT_EQ(art->GetScale(), 1.0f);
    EXPECT_TRUE(art->HasFlag(Element::Unpickable));
    EXPECT_EQ(art->GetArt(), (Piece{1002, 0}));
}

TEST_F(ArtPaletteDisplayTest, TheStripKeepsTheEightPiecesUsedLast)
{
    Open("ground", 32);
    EXPECT_EQ(strip->GetDefinition(Grid::Rows, 0).length.value, 32.0f);
    palette->Remember(0, 0);
    EXPECT_EQ(Strip(), std::vector<Piece>(8, Piece{0, 0}));

    palette->Remember(1002, 0);
    palette->Remember(1003, 1);
    EXPECT_EQ(Strip()[0], (Piece{1002, 0}));
    EXPECT_EQ(Strip()[1], (Piece{1003, 1}));
    for (std::int32_t artId : {1004, 1020, 1040, 1500, 1999, 3001})
        palette->Remember(artId, 0);
    // The ninth piece takes the cell of the first.
    palette->Remember(3002, 0);
    EXPECT_EQ(Strip(), (std::vector<Piece>{{3002, 0}, {1003, 1}, {1004, 0}, {1020, 0}, {1040, 0}, {1500, 0},
                                           {1999, 0}, {3001, 0}}));
    // Another variant of a piece in the strip updates its cell and makes it the most recent, so
    // the next new piece replaces the one after it.
    palette->Remember(1003, 4);
    EXPECT_EQ(Strip()[1], (Piece{1003, 4}));
    EXPECT_EQ(palette->GetRecencyOrder()[0], 1);
    palette->Remember(3004, 0);
    EXPECT_EQ(Strip()[2], (Piece{3004, 0}));
    EXPECT_EQ(Strip()[1], (Piece{1003, 4}));

    // A click on a cell whose picture was painted puts its piece into the preview.
    PaintFrame();
    ClickOn(palette->GetRecentArt(1)->GetParentElement());
    EXPECT_EQ(palette->GetSelection(), (Piece{1003, 4}));
}

TEST_F(ArtPaletteDisplayTest, OneVariantGoesToThePreviewAndFourOpenAMenuOfPictures)
{
    Open("in-game", 128);
    EXPECT_EQ(Listed(), (Ids{3001, 3002, 3003, 3004, P::kBannerArt}));
    // Not painted yet, so its variants are not known: nothing happens.
    palette->ChooseArt(dynamic_cast<Art*>(list->GetItem(0)->GetChild(0)));
    EXPECT_EQ(palette->GetSelection(), (Piece{0, 0}));

    filter->AddTag(T::kBanners);
    filter->AddTag(T::kBrick);
    filter->RemoveTag(T::kBanners);
    EXPECT_EQ(Listed(), (Ids{3001}));
    PaintFrame();
    ClickOn(list->GetItem(0));
    EXPECT_EQ(palette->GetSelection(), (Piece{3001, 0}));
    EXPECT_TRUE(Menus().empty());

    filter->Clear();
    filter->AddTag(T::kBanners);
    PaintFrame();
    ClickOn(list->GetItem(0));
    EXPECT_EQ(palette->GetSelection(), (Piece{3001, 0}));
    const std::vector<Menu*> menus = Menus();
    ASSERT_EQ(menus.size(), 1u);
    Stack* items = menus[0]->GetItems();
    ASSERT_EQ(items->GetChildCount(), 4u);
    std::vector<std::u16string> texts;
    CollectTexts(menus[0], texts);
    EXPECT_TRUE(texts.empty());
    for (std::size_t index = 0; index < 4; ++index)
    {
        const auto* art = dynamic_cast<const Art*>(items->GetChild(index));
        ASSERT_NE(art, nullptr);
        EXPECT_EQ(art->GetArt(), (Piece{P::kBannerArt, static_cast<std::int32_t>(index)}));
        EXPECT_TRUE(art->AreDescriptionsHidden());
    }
    PaintFrame();
    SaveFrame("art-variant-menu");
    ClickOn(items->GetChild(2));
    EXPECT_EQ(palette->GetSelection(), (Piece{P::kBannerArt, 2}));
    EXPECT_TRUE(Menus().empty());

    // The preview offers the variants of the selected piece again.
    PaintFrame();
    ClickOn(palette->GetPreview()->GetParentElement());
    ASSERT_EQ(Menus().size(), 1u);
    EXPECT_EQ(Menus()[0]->GetItems()->GetChildCount(), 4u);
}

TEST_F(ArtPaletteDisplayTest, EveryPartOfTheLayoutIsRequired)
{
    Open("ground", 32);
    Element* area = Find<Element>(keys, "Selection");
    struct Case
    {
        const char* argument;
        Grid* strip;
        ListBox* list;
        ArtFilter* filter;
        Element* area;
    };
    const Case cases[] = {
        {"recentStrip", nullptr, list, filter, area},
        {"list", strip, nullptr, filter, area},
        {"filter", strip, list, nullptr, area},
        {"selectionArea", strip, list, filter, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.argument);
        try
        {
            GC::New<ArtPalette>(c.strip, c.list, c.filter, c.area, 32);
            ADD_FAILURE() << "no exception";
        }
        catch (const NullPointerException& error)
        {
            EXPECT_NE(std::string(error.what()).find(c.argument), std::string::npos) << error.what();
        }
    }
}

TEST_F(ArtPaletteDisplayTest, AGroundPaletteWithItsTagBar)
{
    Open("ground", 32);
    filter->AddTag(T::kGrass);
    filter->AddTag(T::kDeprecated);
    for (std::int32_t artId : {1002, 1500, 1999, 1040})
        palette->Remember(artId, 0);
    PaintFrame();
    ClickOn(list->GetItem(3));
    EXPECT_EQ(palette->GetSelection(), (Piece{P::kDeprecatedGroundArt, 0}));
    PaintFrame();
    SaveFrame("art-palette");
    // The preview shows the old grass in the middle of the selection area (the banner crosses
    // its middle).
    const PointF centre = Centre(palette->GetPreview());
    EXPECT_EQ(At(static_cast<std::int32_t>(centre.x) - 28, static_cast<std::int32_t>(centre.y) - 12),
              Testing::SampleArtColors::kOldGrass.Rgba());
}

} // namespace
} // namespace Corvanth
