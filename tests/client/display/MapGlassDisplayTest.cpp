// The map glass in the whole client, through the harness against the test game server's sample
// world: opened large by the toolbar, resized, toggled and closed by clicks, opened and pinged
// by the server's map pings, its sector label following the server's sector name, and the ping
// drag of its "Ping" button.

#include "LoginTestSupport.h"
#include "client/forms/character/MapGlassForm.h"
#include "client/forms/character/MapGlassHolder.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/Text.h"
#include "game/model/creatures/Creature.h"
#include "game/view/controls/Minimap.h"
#include "game/view/controls/PingDragObject.h"
#include "gameserver/MapGlassPackets.h"
#include "client/forms/CreateActionQuickAccessItem.h"
#include "game/view/controls/ActionQuickAccessItem.h"
#include "gui/controls/Form.h"
#include "gui/controls/ItemDragObject.h"
#include "gui/controls/QuickAccessTarget.h"
#include "gui/controls/SBorder.h"
#include "gui/controls/SButton.h"
#include "gui/controls/ToolTip.h"
#include "net/wire/GameChannels.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

MapGlassHolder* Glass(GuiManager* manager)
{
    return LowerGameToolbar::Find(manager)->GetMapGlass();
}

// The width of the open glass's click area: 260 in the large layout, 150 in the small one.
float ClickAreaWidth(GuiManager* manager)
{
    MapGlassForm* glass = Glass(manager)->GetController();
    return glass != nullptr ? glass->FindControl("Click Area")->GetWidth() : 0.0f;
}

// The toolbar's button with that text.
Element* ToolbarButton(Element* element, const std::u16string& text)
{
    if (auto* button = dynamic_cast<SButton*>(element); button != nullptr && button->GetText() == text)
        return button;
    for (std::size_t i = 0; i < element->GetChildCount(); ++i)
        if (Element* found = ToolbarButton(element->GetChild(i), text))
            return found;
    return nullptr;
}

class MapGlassDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError(); }

    void Send(int channel, const ScriptBytes& payload)
    {
        harness.CallServer([channel, payload](TestGameServer& server) { server.SendToGame(channel, payload); });
    }
    // The sector name arrived at the player's creature (packets arrive in order, so whatever
    // was sent before it arrived too).
    bool SectorNameArrives(const std::u16string& name)
    {
        return harness.RunUntil(
            [name](GuiManager* manager)
            {
                Model::Creature* creature = LowerGameToolbar::Find(manager)->GetPlayerCreature();
                return creature != nullptr && creature->GetStringProperty("Sector Name") == name;
            });
    }
    void ClickMapButton()
    {
        harness.ClickElement([](GuiManager* manager)
                             { return ToolbarButton(LowerGameToolbar::Find(manager)->GetForm(), u"Map"); });
    }

    ClientHarness harness;
};

TEST_F(MapGlassDisplayTest, TheToolbarOpensItLargeAndItsButtonsResizeToggleAndClose)
{
    Form* first = harness.Call(
        [](GuiManager* manager)
        {
            MapGlassHolder* glass = Glass(manager);
            EXPECT_TRUE(glass->IsOpen());
            EXPECT_TRUE(glass->IsLarge());
            EXPECT_EQ(ClickAreaWidth(manager), 260.0f);
            EXPECT_NE(glass->GetMinimap(), nullptr);
            return glass->GetForm();
        });

    harness.Click("Resize");
    Form* second = harness.Call(
        [first](GuiManager* manager)
        {
            MapGlassHolder* glass = Glass(manager);
            EXPECT_TRUE(glass->IsOpen());
            EXPECT_FALSE(glass->IsLarge());
            EXPECT_EQ(ClickAreaWidth(manager), 150.0f);
            EXPECT_NE(glass->GetForm(), first);
            EXPECT_EQ(first->GetParentElement(), nullptr);
            return glass->GetForm();
        });
    // Twice: the first size again, in a window of its own.
    harness.Click("Resize");
    harness.Call(
        [first, second](GuiManager* manager)
        {
            MapGlassHolder* glass = Glass(manager);
            EXPECT_TRUE(glass->IsLarge());
            EXPECT_EQ(ClickAreaWidth(manager), 260.0f);
            EXPECT_NE(glass->GetForm(), first);
            EXPECT_NE(glass->GetForm(), second);
            EXPECT_EQ(second->GetParentElement(), nullptr);
        });

    // The map button closes the glass and opens it again in the size chosen last.
    harness.Click("Resize");
    ClickMapButton();
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_FALSE(Glass(manager)->IsOpen());
            EXPECT_EQ(ClientHarness::FindControl(manager, "Resize"), nullptr);
        });
    ClickMapButton();
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_TRUE(Glass(manager)->IsOpen());
            EXPECT_EQ(ClickAreaWidth(manager), 150.0f);
        });

    // "World Map" does nothing; "Close" closes.
    harness.Click("World Map");
    EXPECT_TRUE(harness.Call([](GuiManager* manager) { return Glass(manager)->IsOpen(); }));
    harness.Click("Close");
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_FALSE(Glass(manager)->IsOpen());
            EXPECT_EQ(Glass(manager)->GetMinimap(), nullptr);
        });
}

TEST_F(MapGlassDisplayTest, PingsOpenAClosedGlassOnlyWhenAskedAndShowOnIt)
{
    harness.Click("Resize");
    harness.Click("Close");

    Send(kMapPingChannel, MapPingBytes(0, 305, 248, false));
    Send(kSectorNameChannel, SectorNameBytes("Old Town"));
    ASSERT_TRUE(SectorNameArrives(u"Old Town")) << harness.GetStandardError();
    EXPECT_FALSE(harness.Call([](GuiManager* manager) { return Glass(manager)->IsOpen(); }));

    Send(kMapPingChannel, MapPingBytes(0, 305, 248, true));
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return Glass(manager)->IsOpen(); }))
        << harness.GetStandardError();
    harness.Call(
        [](GuiManager* manager)
        {
            MapGlassHolder* glass = Glass(manager);
            // Opened in the size chosen last, showing the ping.
            EXPECT_FALSE(glass->IsLarge());
            EXPECT_EQ(ClickAreaWidth(manager), 150.0f);
            ASSERT_NE(glass->GetMinimap(), nullptr);
            EXPECT_TRUE(glass->GetMinimap()->IsPingActive());
            EXPECT_EQ(glass->GetMinimap()->GetCurrentSpace(),
                      LowerGameToolbar::Find(manager)->GetPlayerCreature()->GetSpace());
        });

    // An open glass shows a ping that does not ask to be shown: the ping starts over.
    harness.RunPasses(10);
    const float before = harness.Call([](GuiManager* manager) { return Glass(manager)->GetMinimap()->GetPingTime(); });
    ASSERT_GT(before, 0.0f);
    Send(kMapPingChannel, MapPingBytes(0, 290, 240, false));
    EXPECT_TRUE(harness.RunUntil([before](GuiManager* manager)
                                 { return Glass(manager)->GetMinimap()->GetPingTime() < before; }));
}

TEST_F(MapGlassDisplayTest, TheSectorLabelIsSetOnceForEachNewName)
{
    Send(kSectorNameChannel, SectorNameBytes("Old Town"));
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        { return Glass(manager)->GetController()->GetSectorLabel()->GetText() == u"Old Town"; }))
        << harness.GetStandardError();
    // The label is left alone while the name stays: a text put there stays too.
    harness.Call([](GuiManager* manager) { Glass(manager)->GetController()->GetSectorLabel()->SetText(u"marker"); });
    harness.RunPasses(5);
    EXPECT_EQ(harness.Call([](GuiManager* manager)
                           { return Glass(manager)->GetController()->GetSectorLabel()->GetText(); }),
              u"marker");

    Send(kSectorNameChannel, SectorNameBytes("Harbour"));
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        { return Glass(manager)->GetController()->GetSectorLabel()->GetText() == u"Harbour"; }));
    harness.Call(
        [](GuiManager* manager)
        {
            MapGlassForm* glass = Glass(manager)->GetController();
            EXPECT_EQ(glass->GetShownSectorName(), "Harbour");
            glass->GetSectorLabel()->SetText(u"marker");
        });
    harness.RunPasses(5);
    EXPECT_EQ(harness.Call([](GuiManager* manager)
                           { return Glass(manager)->GetController()->GetSectorLabel()->GetText(); }),
              u"marker");

    // A new glass shows the name on its first frame.
    harness.Click("Resize");
    EXPECT_EQ(harness.Call([](GuiManager* manager)
                           { return Glass(manager)->GetController()->GetSectorLabel()->GetText(); }),
              u"Harbour");
}

TEST_F(MapGlassDisplayTest, PingStartsAPingDragThatTheMinimapDropsAsAPosition)
{
    const auto positionCommands = [this]
    {
        std::size_t count = 0;
        harness.CallServer([&count](TestGameServer& server)
                           { count = server.GetReceivedOn(kChannelCommand).size(); });
        return count;
    };
    const std::size_t before = positionCommands();
    harness.Click("Ping");
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_NE(dynamic_cast<PingDragObject*>(manager->GetDragObject()), nullptr);
            EXPECT_EQ(manager->GetCursorName(true), "Ping");
        });
    // Dropped on the minimap, the ping becomes the position command for the tile under it.
    harness.ClickElement([](GuiManager* manager) -> Element* { return Glass(manager)->GetMinimap(); });
    EXPECT_TRUE(harness.Call([](GuiManager* manager) { return manager->GetDragObject() == nullptr; }));
    bool sent = false;
    for (int pass = 0; pass < 500 && !sent; ++pass)
    {
        harness.RunPasses(1);
        sent = positionCommands() > before;
    }
    EXPECT_TRUE(sent) << harness.GetStandardError();
}

TEST_F(MapGlassDisplayTest, FrameOfTheSmallGlassWithAPingAndASlotsToolTip)
{
    harness.Click("Resize");
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            Model::Creature* creature = toolbar->GetPlayerCreature();
            creature->LockSpells();
            creature->SetSpellEntry("Data/Spells/1.xml", 3, 4);
            creature->UnlockSpells();
            DragEventArgs drop(PointF{4.0f, 4.0f},
                               GC::New<ItemDragObject>(CreateActionQuickAccessItem(creature, "Data/Spells/1.xml", manager)));
            toolbar->GetQuickAccessSlot(2)->OnDragDrop(drop);
        });
    Send(kSectorNameChannel, SectorNameBytes("Old Town"));
    Send(kMapPingChannel, MapPingBytes(0, 296, 254, true));
    // Past the ping's pan and fade-in, well before it fades out.
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            Minimap* minimap = Glass(manager)->GetMinimap();
            return minimap != nullptr && minimap->IsPingActive() && minimap->GetPingTime() > 3.0f;
        }))
        << harness.GetStandardError();
    // The pointer rests on the slot: a click selects its spell, and its tool tip comes up.
    harness.ClickElement([](GuiManager* manager) -> Element*
                         { return LowerGameToolbar::Find(manager)->GetQuickAccessSlot(2); });
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return ToolTip::GetActive(manager) != nullptr; }))
        << harness.GetStandardError();
    harness.RunPasses(5);
    const std::vector<std::uint32_t> frame = harness.SaveFrame("mapglass");
    harness.Call(
        [&frame, this](GuiManager* manager)
        {
            const float scale = static_cast<float>(harness.GetFrameWidth()) / manager->GetScreenRectangleF().Width();
            const auto pixel = [&](PointF point)
            {
                const auto x = std::clamp(static_cast<int>(point.x * scale), 0, harness.GetFrameWidth() - 1);
                const auto y = std::clamp(static_cast<int>(point.y * scale), 0, harness.GetFrameHeight() - 1);
                return frame.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(harness.GetFrameWidth()) +
                                static_cast<std::size_t>(x));
            };
            const auto blue = [](std::uint32_t colour) { return static_cast<int>((colour >> 16) & 0xFF); };
            // The map's picture has no blue; the ping's white spot lights the middle of the minimap.
            Minimap* minimap = Glass(manager)->GetMinimap();
            const RectF area = minimap->GetClientRectangle();
            const PointF middle =
                minimap->ClientToScreen(PointF{(area.left + area.right) / 2.0f, (area.top + area.bottom) / 2.0f});
            int brightest = 0;
            for (float dy = -6.0f; dy <= 6.0f; dy += 1.0f)
                for (float dx = -6.0f; dx <= 6.0f; dx += 1.0f)
                    brightest = std::max(brightest, blue(pixel(PointF{middle.x + dx, middle.y + dy})));
            EXPECT_GT(brightest, 100);
            EXPECT_EQ(Glass(manager)->GetController()->GetSectorLabel()->GetText(), u"Old Town");

            // The tool tip names the spell in a title over its lines, as wide as they are.
            ToolTip* tip = ToolTip::GetActive(manager);
            ASSERT_NE(tip, nullptr);
            EXPECT_GE(tip->GetFrame()->GetClientRectangle().Width(), 240.0f);
            auto* item = dynamic_cast<ActionQuickAccessItem*>(LowerGameToolbar::Find(manager)->GetQuickAccessSlot(2)->GetItem());
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(item->IsSelected());
        });
}

} // namespace
} // namespace Corvanth
