// The map view's label texts for every kind of tile code, lists of several codes, and the view
// without an OpenGL context.

#include "game/view/editor/DescribeTileCodes.h"

#include "core/Text.h"
#include "game/view/editor/MapView.h"
#include "game/view/support/ViewTestSupport.h"
#include "world/map/TileCode.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

// Builds a code through a setter that takes one byte, so that a table row can hold the finished
// code in one expression. One test checks the text of single codes of different kinds, another the
// joined text of a stored list, and the last one the map view's demand for an OpenGL context.
TileCode Made(void (TileCode::*set)(std::uint8_t), std::uint8_t value)
{
    TileCode code;
    (code.*set)(value);
    return code;
}

TEST(DescribeTileCodesTest, EveryKindHasItsText)
{
    // SetBank takes no value and SetScript takes text, so neither fits Made and these codes are
    // built beforehand.
    TileCode bank;
    bank.SetBank();
    TileCode script;
    script.SetScript(u"Chest");
    TileCode particles;
    particles.SetParticles(4);
    // Two rows start from raw bytes. "G" without a value byte reads as hall 0, and the unknown
    // "Q?" still gets a text. Wall modifiers are told apart by value: 0 is minus, 1 is plus, and 7
    // falls through to the fallback text.
    const struct
    {
        TileCode code;
        std::u16string text;
    } cases[] = {
        {bank, u"Bank"},
        {Made(&TileCode::SetGuildHall, 3), u"Guild Hall: 3"},
        {TileCode(std::string_view("G", 1)), u"Guild Hall: 0"},
        {Made(&TileCode::SetHouse, 12), u"House: 12"},
        {Made(&TileCode::SetWallModifier, 0), u"Wall -"},
        {Made(&TileCode::SetWallModifier, 1), u"Wall +"},
        {Made(&TileCode::SetWallModifier, 7), u"Modifier Not Implemented"},
        {script, u"Script: Chest"},
        {TileCode::FromLight(TileLight{204, 102, 51, 4.5f}), u"Lighting: R=204 G=102 B=51 Range=4.500000"},
        {particles, u"Particles: 4"},
        {TileCode::FromWarp(TileWarp{7, 300, 200, 1}), u"Warp: Map=7 X=300 Y=200 Z=1"},
        {TileCode(std::string_view("Q?", 2)), u"Property Not Implemented"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeTileCode(c.code), c.text) << ToUtf8(c.text);
}

TEST(DescribeTileCodesTest, AListGivesOneLinePerCodeAndNoneGivesNothing)
{
    TileCodeArray array;
    TileCode bank;
    bank.SetBank();
    // The codes go in as wall, bank, house, which differs from the expected order, so the result
    // cannot simply echo the insertion.
    array.Insert(Made(&TileCode::SetWallModifier, 1));
    array.Insert(bank);
    array.Insert(Made(&TileCode::SetHouse, 2));
    TileCodeRef codes;
    TileCodeTable::Store(codes, array);
    ASSERT_EQ(TileCodeList::GetCount(codes), 3u);
    // The lines follow the list's own order, which sorts the codes.
    EXPECT_EQ(DescribeTileCodes(codes), u"Bank\nHouse: 2\nWall +");
    // An empty reference gives an empty text. Line breaks stand between entries, with none after
    // the last.
    EXPECT_EQ(DescribeTileCodes(TileCodeRef()), u"");
}

using MapViewWithoutContextTest = Testing::ViewTest;

TEST_F(MapViewWithoutContextTest, NeedsTheOpenGLContext)
{
    Testing::ExpectThrowText<std::exception>([&] { GC::New<MapView>(m_desktop); },
                                             "OpenGL context not created.");
}

} // namespace
} // namespace Corvanth
