// The windows about other players and NPCs in the whole client, through the harness against the
// test game server's social world: the party tracker's status header and members window, the
// player context menu from list rows and sprites, the who's-online and join-party windows and
// the NPC conversation window, with the requests each sends.

#include "LoginTestSupport.h"
#include "client/GuiNamedObjects.h"
#include "core/Text.h"
#include "client/forms/MessageBox.h"
#include "client/forms/game/GameWindowSlots.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "client/forms/social/ChatBubble.h"
#include "client/forms/social/JoinPartyForm.h"
#include "client/forms/social/PartyTracker.h"
#include "client/forms/social/PlayerContextMenu.h"
#include "client/forms/social/SocialWindowSlots.h"
#include "client/forms/social/WhosOnlineForm.h"
#include "core/GC.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/Player.h"
#include "game/session/models/NpcDialogueModel.h"
#include "game/session/party/PartyModel.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/world/SessionSprites.h"
#include "game/view/controls/StatusMessageArea.h"
#include "game/view/draw/GameControl2D.h"
#include "game/view/draw/SpriteDrawable.h"
#include "game/view/frame/GameControlBase.h"
#include "gui/GuiManager.h"
#include "gui/IconHolder.h"
#include "gui/TextStyle.h"
#include "gui/controls/CheckBox.h"
#include "gui/controls/Grid.h"
#include "gui/controls/Menu.h"
#include "gui/controls/MenuItem.h"
#include "gui/controls/Picture.h"
#include "gui/controls/PortraitViewContainer.h"
#include "gui/controls/SForm.h"
#include "gui/controls/SLabel.h"
#include "gui/controls/Stack.h"
#include "net/session/GameSession.h"
#include "net/stages/NetService.h"
#include "net/wire/GameChannels.h"
#include "support/client/KeptWindowSlots.h"
#include "support/gameserver/SampleWorld.h"
#include "support/gameserver/SocialWorld.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

// The tests run a whole client against a test game server and play the server's part themselves. A
// step queues a record through the server or raises input on the client, then waits in RunUntil
// for the client state that proves the record or input arrived. Only then does it compare controls
// through harness.Call, or the packets the server has collected through Received. Those packet
// lists keep growing during a test, so counts are totals and not differences. The helpers before
// the fixture read client objects and belong inside a harness.Call or RunUntil callback.
constexpr int kChatChannel = kChannelChatLine;
// Trade requests share the channel for skill use, so anything else sent on that channel would show
// up in the same packet list. The tests therefore compare the whole payload, 43, 251 and the
// target's id.
constexpr int kTradeChannel = kChannelUseSkill;
constexpr int kCommandChannel = kChannelCommand;
constexpr int kAnswerChannel = kChannelNpcDialogueAnswer;
constexpr int kMailChannel = kChannelFeatureRequest;
constexpr int kPlayerStatusChannel = kChannelPlayerStatusScrambled;
constexpr std::uint8_t kOwnId = 1;
constexpr std::uint8_t kAnnLee = 3;
constexpr std::uint8_t kBob = 7;
// The name behind this id is lower case, "ann", beside "Ann Lee" for id 3. Ordinal order puts
// lower case after upper case, so this player sorts behind Bob and Zed, and the expected list
// orders below depend on it.
constexpr std::uint8_t kAnn = 9;

// The cast yields null when there is no game session or it is of another type. Callers use the
// result unchecked, so this is for use after the fixture has entered the world.
ClientGameSession* SessionOf(GuiManager* manager)
{
    return dynamic_cast<ClientGameSession*>(GetNetService(manager)->FindGameSession());
}

// The tracker hangs on the lower toolbar, which is dereferenced here without a check. It can be
// asked for once the game view with its toolbar stands.
PartyTracker* TrackerOf(GuiManager* manager)
{
    return GetPartyTracker(*LowerGameToolbar::Find(manager));
}

// Reads the text from the status area's control, while PartyTracker::GetText gives the tracker's
// own text. The control follows in later passes, which is why tests run two passes before they
// call this. A missing text area counts as an empty header.
std::u16string Header(GuiManager* manager)
{
    const auto* area = LowerGameToolbar::Find(manager)->GetStatusArea()->GetStatusTextArea();
    return area != nullptr ? area->GetText() : std::u16string();
}

// A null list gives an empty vector, so a missing list fails a comparison with expected rows and
// does not crash the loop. Rows with no text at all still add an empty string, which keeps
// positions equal to item indexes.
std::vector<std::u16string> ItemTexts(ListBox* list)
{
    std::vector<std::u16string> texts;
    for (std::size_t index = 0; list != nullptr && index < list->GetItemCount(); ++index)
    {
        // A row's text is its label's.
        std::u16string text = list->GetItemText(index);
        Element* item = list->GetItem(index);
        // The item's own text wins. Otherwise the children are searched until a label gives a text
        // that is not empty, so a row made of two pictures and a label is read through its third
        // child.
        for (std::size_t child = 0; text.empty() && child < item->GetChildCount(); ++child)
            if (auto* label = dynamic_cast<Label*>(item->GetChild(child)))
                text = label->GetText();
        texts.push_back(text);
    }
    return texts;
}

// The shown player context menu (the last popup on the desktop), or null.
Menu* OpenMenu(GuiManager* manager)
{
    Desktop* desktop = manager->GetDesktop();
    // Walks from the newest child to the oldest. The index is tested before it is lowered, so with
    // 3 children the body sees 2, 1 and 0, and the unsigned index never wraps inside the body.
    for (std::size_t index = desktop->GetChildCount(); index-- > 0;)
        if (auto* menu = dynamic_cast<Menu*>(desktop->GetChild(index)); menu != nullptr && menu->IsPopup())
            return menu;
    return nullptr;
}

// A null menu, or a menu without an item container, gives an empty list, so callers can pass
// OpenMenu's result directly. Children that are not menu items are skipped, and positions here may
// therefore differ from child positions.
std::vector<MenuItem*> MenuItems(Menu* menu)
{
    std::vector<MenuItem*> items;
    if (menu == nullptr || menu->GetItems() == nullptr)
        return items;
    for (std::size_t index = 0; index < menu->GetItems()->GetChildCount(); ++index)
        if (auto* item = dynamic_cast<MenuItem*>(menu->GetItems()->GetChild(index)))
            items.push_back(item);
    return items;
}

// The icon and text of every entry.
using EntryList = std::vector<std::pair<std::string, std::u16string>>;

EntryList Entries(GuiManager* manager)
{
    EntryList entries;
    for (MenuItem* item : MenuItems(OpenMenu(manager)))
    {
        auto* icon = dynamic_cast<IconHolder*>(item->GetLabel());
        std::string path = "<other>";
        // The icon is recognised by comparing image pointers with what the manager returns for
        // known paths, so it relies on GetImage handing out the same object for the same path. An
        // entry without an icon, or with one not in this list, stays "<other>". A new menu icon
        // has to be added here before a test can expect it.
        for (const char* known : {"minicons:party@4x.png", "minicons:mail@4x.png", "minicons:chat-bubble@4x.png",
                                  "minicons:mail-compose@4x.png", "minicons:trade@4x.png", "minicons:spells@4x.png",
                                  "minicons:player-kick-block-mute@4x.png"})
            if (icon != nullptr && icon->GetIconImage() == manager->GetImage(known))
                path = known;
        entries.emplace_back(path, item->GetText());
    }
    return entries;
}

void CloseMenus(GuiManager* manager)
{
    // Looks for the open menu afresh after each close, so several popups go one after another. The
    // loop ends only because closing takes the menu off the desktop; a popup that stayed there
    // would keep it running forever.
    while (Menu* menu = OpenMenu(manager))
        Menu::CloseSubmenus(menu, true);
}

// The order is part of what the tests compare. The party case also picks entries 1 and 2 by index
// to leave out the join entry, so inserting a line here shifts that expectation too.
const EntryList kStrangerEntries = {{"minicons:party@4x.png", u"Join Party"},
                                    {"minicons:chat-bubble@4x.png", u"Private Message"},
                                    {"minicons:mail-compose@4x.png", u"Send Mail"}};
const EntryList kGameMasterEntries = {{"minicons:spells@4x.png", u"GM: Warp To Them"},
                                      {"minicons:spells@4x.png", u"GM: Warp To Me"},
                                      {"minicons:player-kick-block-mute@4x.png", u"GM: Mute"},
                                      {"minicons:player-kick-block-mute@4x.png", u"GM: Kick"}};

// The first list is taken by value and extended, so the shared constants passed in stay unchanged.
EntryList Joined(EntryList first, const EntryList& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

GameControlBase* GameView(GuiManager* manager)
{
    return LowerGameToolbar::Find(manager)->GetGameControl();
}

// The who's-online windows shown, oldest first.
std::vector<WhosOnlineForm*> WhoWindows(GuiManager* manager)
{
    std::vector<WhosOnlineForm*> windows;
    Desktop* desktop = manager->GetDesktop();
    for (std::size_t index = 0; index < desktop->GetChildCount(); ++index)
        if (auto* window = dynamic_cast<WhosOnlineForm*>(GetFormController(desktop->GetChild(index))))
            windows.push_back(window);
    return windows;
}

// The skinned windows shown, but the map glass, which the toolbar opens with the game.
std::size_t FormCount(GuiManager* manager)
{
    std::size_t count = 0;
    Desktop* desktop = manager->GetDesktop();
    for (std::size_t index = 0; index < desktop->GetChildCount(); ++index)
    {
        Element* child = desktop->GetChild(index);
        const WindowController* controller = GetFormController(child);
        // The map glass is told apart by its "Minimap" control, not by its type. A form without a
        // controller cannot be recognised that way and is counted like any other window.
        const bool mapGlass = controller != nullptr && controller->FindControl("Minimap") != nullptr;
        // The conditional binds weaker than the && before it, so a child adds 1 when it is a
        // skinned form and is not the map glass, and 0 otherwise.
        count += dynamic_cast<SForm*>(child) != nullptr && !mapGlass ? 1 : 0;
    }
    return count;
}

// Takes just the manager so that it can be handed to RunUntil and harness.Call by name, without a
// lambda around it.
bool Conversing(GuiManager* manager)
{
    return LowerGameToolbar::Find(manager)->GetConversationWindow() != nullptr;
}

bool ShowsMessage(GuiManager* manager, const std::u16string& text)
{
    return ShowsText(manager->GetDesktop(), text);
}

// Counts the Changed events of a toolbar action.
class ChangeCounter final : public virtual GCObject
{
public:
    void OnChanged() { ++count; }
    std::string_view GetTypeName() const override { return "ChangeCounter"; }
    std::size_t GetSize() const override { return sizeof(ChangeCounter); }

    int count = 0;
};

// Gives each test a logged-in client and a server with the social world. The helpers with ASSERT
// inside return only from themselves when a check fails, so tests wrap them in
// ASSERT_NO_FATAL_FAILURE to stop as well.
class SocialDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The world is installed before the client enters, so that the login already meets it. The
        // social world owns the sample world it wraps and must stay the outer one, because a test
        // casts the server's world back to SocialWorld to hold its answers.
        harness.CallServer(
            [](TestGameServer& server)
            {
                server.SetWorld(std::make_unique<SocialWorld>(
                    server, std::make_unique<SampleWorld>(server, std::string(VELMOR_SOURCE_DIR) + "/data")));
            });
        ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();
        // Being in the world is not enough, since the party texts and rows show names looked up
        // from the online table by id. A test that started before "ann" was known could see empty
        // rows.
        ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                     { return SessionOf(manager)->GetOnlinePlayerName(kAnn) == u"ann"; }));
    }

    // Returning from here means the server has sent the payload, not that the client has handled
    // it. Follow it with a wait for the effect before checking client state.
    void Send(int channel, const ScriptBytes& payload)
    {
        harness.CallServer([&](TestGameServer& server) { server.SendToGame(channel, payload); });
    }
    // Returns a copy of everything received on the channel so far. The local vector can be filled
    // by reference because CallServer comes back only after the callback has run.
    std::vector<ScriptBytes> Received(int channel)
    {
        std::vector<ScriptBytes> packets;
        harness.CallServer([&](TestGameServer& server) { packets = server.GetReceivedOn(channel); });
        return packets;
    }
    // The count is the total since the server started, not the number of new packets, so a test's
    // successive requests wait for 1, 2 and 3. More packets than asked for also satisfy the wait;
    // tests that care about surplus compare the size or the whole list afterwards.
    bool WaitForReceived(int channel, std::size_t count)
    {
        return harness.RunUntil([&](GuiManager*) { return Received(channel).size() >= count; });
    }
    // Chat lines the server received, as text.
    std::vector<std::string> ChatLines()
    {
        // The list holds whatever else the client said on the chat channel too, so a test notes
        // its size first and looks at the lines added after that.
        std::vector<std::string> lines;
        for (const ScriptBytes& payload : Received(kChatChannel))
            lines.emplace_back(payload.begin(), payload.end());
        return lines;
    }
    // The party of the ids, the own player first, as the server tells it.
    void FormParty(const std::vector<std::uint8_t>& others)
    {
        // The own id has to go first, as it starts the party on the client. The others follow in
        // the given order, which becomes the order of rows in the members window and, reversed,
        // the order of names in the header.
        Send(SocialWorld::kPartyChannel, PartyJoinRecord(kOwnId));
        for (std::uint8_t id : others)
            Send(SocialWorld::kPartyChannel, PartyJoinRecord(id));
        // The model counts the own player as well: {kBob} waits for 2 members, and an empty list
        // waits for a party of 1.
        const std::size_t count = others.size() + 1;
        ASSERT_TRUE(harness.RunUntil(
            [count](GuiManager* manager)
            {
                PartyModel* party = TrackerOf(manager)->GetParty();
                return party != nullptr && party->GetCount() == count;
            }));
    }
    // Needs a party first. Without one the toolbar command opens nothing and the wait for the
    // "Members" list would fail.
    void OpenPartyWindow()
    {
        harness.Call([](GuiManager* manager) { LowerGameToolbar::Find(manager)->OpenPartyWindow(); });
        ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                     { return ClientHarness::FindControl(manager, "Members") != nullptr; }));
    }
    void ClickMenuEntry(const std::u16string& text)
    {
        // The menu must already be open. A text that matches no entry throws with that text in the
        // message, which tells more than a click on a null element would; a closed menu ends the
        // same way, because its item list is empty.
        harness.ClickElement(
            [text](GuiManager* manager) -> Element*
            {
                for (MenuItem* item : MenuItems(OpenMenu(manager)))
                    if (item->GetText() == text)
                        return item;
                throw std::runtime_error("No menu entry " + ToUtf8(text));
            });
    }
    // The who's-online window of the sample answer, opened by the chat line "who".
    void AskWhoIsOnline(std::size_t windows = 1)
    {
        harness.Call([](GuiManager* manager) { SessionOf(manager)->RequestWhoList(); });
        // The number is the total of who's-online windows on the desktop, because a further answer
        // opens another one. With the default of 1 a window left from an earlier request satisfies
        // the wait at once.
        ASSERT_TRUE(harness.RunUntil([windows](GuiManager* manager) { return WhoWindows(manager).size() >= windows; }));
    }
    // A "Player" sprite told by the server, standing next to the own character.
    void PlacePlayer(std::uint8_t id, int dx, int dy)
    {
        // The offsets are added to the spawn cell, so dx 1 and dy 1 put the player diagonally next
        // to the start. The record goes out scrambled because the client expects this channel that
        // way.
        Send(kPlayerStatusChannel,
             Scrambled(PlayerStatusBytes({.id = id,
                                          .x = static_cast<std::uint16_t>(SampleWorld::kSpawnX + dx),
                                          .y = static_cast<std::uint16_t>(SampleWorld::kSpawnY + dy),
                                          .health = 100,
                                          .updateCode = 1,
                                          .movementCode = 4,
                                          .attackDivisor = 10})));
        // Waits for the sprite in the session's collection. That does not yet mean the view can
        // draw or pick it, which MenuClickOnSprite waits for separately.
        ASSERT_TRUE(harness.RunUntil([id](GuiManager* manager)
                                     { return SessionOf(manager)->GetSprites()->FindSprite("Player", id) != nullptr; }));
    }
    // The view's menu input over the sprite: a point where the view picks it, the pointer
    // there until the view hovers it, then the menu button.
    bool MenuClickOnSprite(std::uint8_t id)
    {
        // The sprite's drawable may still be waiting for its art.
        std::pair<bool, PointF> found{false, PointF{}};
        // Finds a clickable point by asking the view itself, so the test needs no knowledge of the
        // projection or the art. It returns the hit as a screen position, since mouse input is
        // given in screen coordinates while picking works in client coordinates.
        const auto pick = [id](GuiManager* manager) -> std::pair<bool, PointF>
            {
                Sprite* sprite = SessionOf(manager)->GetSprites()->FindSprite("Player", id);
                auto* view = dynamic_cast<GameControl2D*>(GameView(manager));
                const RectF client = view->GetClientRectangle();
                // Scans in steps of 6 units from the top left and stops at the first hit. A coarse
                // grid keeps the repeated scans cheap, and a sprite covering less than a step in
                // either direction could fall between its points.
                for (float y = client.top; y < client.bottom; y += 6.0f)
                    for (float x = client.left; x < client.right; x += 6.0f)
                    {
                        TilePosition cell{};
                        TilePosition floor{};
                        SpriteDrawable* drawable = nullptr;
                        const PointI point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
                        // The hit must be this very sprite. Another creature drawn over it, or a
                        // floor cell with no drawable, does not count, so the later click cannot
                        // open a menu for someone else.
                        if (view->PickAt(point, cell, floor, drawable) && drawable != nullptr &&
                            drawable->GetSprite() == sprite)
                        {
                            return {true, view->ClientToScreen(PointF{x, y})};
                        }
                    }
                return {false, PointF{}};
            };
        // The result of the wait is not needed, as the flag in found carries it. The scan repeats
        // until the sprite can be picked, and a timeout leaves the flag false.
        harness.RunUntil(
            [&](GuiManager* manager)
            {
                found = pick(manager);
                return found.first;
            });
        if (!found.first)
            return false;
        harness.MoveMouse(found.second.x, found.second.y);
        // Clicking right after the move could reach the view before its hover target has changed.
        // The sprite is looked up again in each check and compared with the hovered drawable's, so
        // no pointer is kept between passes.
        const bool hovered = harness.RunUntil(
            [id](GuiManager* manager)
            {
                auto* drawable = dynamic_cast<SpriteDrawable*>(GameView(manager)->GetHoverTarget());
                return drawable != nullptr &&
                       drawable->GetSprite() == SessionOf(manager)->GetSprites()->FindSprite("Player", id);
            });
        if (!hovered)
            return false;
        // The game view opens its menu with the middle button here, unlike the list rows, which
        // the tests open with a right click.
        harness.ClickAt(found.second.x, found.second.y, SDL_BUTTON_MIDDLE);
        return harness.RunUntil([](GuiManager* manager) { return OpenMenu(manager) != nullptr; });
    }
    bool ConversationShown() { return harness.Call(Conversing); }
    // The index counts from zero, while the answer on the wire counts from one: clicking option 2
    // sends 3. A conversation window must be open, since its pointer is used unchecked.
    void ClickOption(std::size_t index)
    {
        harness.ClickElement(
            [index](GuiManager* manager) -> Element*
            { return LowerGameToolbar::Find(manager)->GetConversationWindow()->GetOptionList()->GetItem(index); });
    }

    // Members are destroyed in reverse order of declaration, so the harness with its client goes
    // first and this object outlives it. Keep it declared above the harness.
    KeptWindowSlots keptSlots;
    ClientHarness harness;
};

// Follows one party from none to four members and back to two, checking that the header names the
// newest member first while the window lists members in the order they joined.
TEST_F(SocialDisplayTest, TheStatusHeaderNamesTheOtherMembersLastJoinedFirst)
{
    harness.Call(
        [](GuiManager* manager)
        {
            PartyTracker* tracker = TrackerOf(manager);
            EXPECT_EQ(tracker->GetPlayer(), LowerGameToolbar::Find(manager)->GetPlayerCreature());
            EXPECT_TRUE(tracker->GetText().empty());
            EXPECT_FALSE(tracker->IsActive());
            // Opening the party window without a party has to do nothing: the form stays null and
            // no "Members" list appears.
            LowerGameToolbar::Find(manager)->OpenPartyWindow();
            EXPECT_EQ(tracker->GetForm(), nullptr);
            EXPECT_EQ(ClientHarness::FindControl(manager, "Members"), nullptr);
        });
    harness.RunPasses(2);
    EXPECT_EQ(harness.Call(Header), u"");

    ASSERT_NO_FATAL_FAILURE(FormParty({}));
    harness.RunPasses(2);
    EXPECT_EQ(harness.Call(Header), u"You are in a party with no one else.");
    ASSERT_NO_FATAL_FAILURE(OpenPartyWindow());
    harness.Call([](GuiManager* manager)
                 { EXPECT_EQ(ItemTexts(Find<ListBox>(manager, "Members")), std::vector<std::u16string>{u"Newcomer"}); });

    // These three join while the window is already open, so the rows checked below come from
    // updates to the window and not from filling it when it opened.
    for (std::uint8_t id : {kAnnLee, kBob, kAnn})
        Send(SocialWorld::kPartyChannel, PartyJoinRecord(id));
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return TrackerOf(manager)->GetParty()->GetCount() == 4; }));
    harness.RunPasses(2);
    // They joined as Ann Lee, Bob, ann, so the header reads backwards. Commas separate the names
    // except before the last, which gets "and".
    EXPECT_EQ(harness.Call(Header), u"You are in a party with ann, Bob and Ann Lee.");
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_TRUE(TrackerOf(manager)->IsActive());
            EXPECT_EQ(ItemTexts(Find<ListBox>(manager, "Members")),
                      (std::vector<std::u16string>{u"Newcomer", u"Ann Lee", u"Bob", u"ann"}));
            // A second run leaves the one window.
            LowerGameToolbar::Find(manager)->OpenPartyWindow();
            EXPECT_EQ(FormCount(manager), 1u);
        });

    // A member the window no longer lists leaves only the text changed.
    harness.Call([](GuiManager* manager) { Find<ListBox>(manager, "Members")->RemoveItemAt(2); });
    // Row 2 of Newcomer, Ann Lee, Bob, ann was Bob's and has just been taken out by hand. His
    // leave record must then find no row and leave the others alone; removing by position would
    // take ann instead.
    Send(SocialWorld::kPartyChannel, PartyLeaveRecord(kBob));
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return TrackerOf(manager)->GetParty()->GetCount() == 3; }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(TrackerOf(manager)->GetText(), u"You are in a party with ann and Ann Lee.");
            EXPECT_EQ(ItemTexts(Find<ListBox>(manager, "Members")),
                      (std::vector<std::u16string>{u"Newcomer", u"Ann Lee", u"ann"}));
        });
    Send(SocialWorld::kPartyChannel, PartyLeaveRecord(kAnn));
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return TrackerOf(manager)->GetParty()->GetCount() == 2; }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(TrackerOf(manager)->GetText(), u"You are in a party with Ann Lee.");
            EXPECT_EQ(ItemTexts(Find<ListBox>(manager, "Members")),
                      (std::vector<std::u16string>{u"Newcomer", u"Ann Lee"}));
        });
}

// With seven other members the header stops naming them after four and sums up the rest.
TEST_F(SocialDisplayTest, SevenOthersShowFourNamesAndTheCountOfTheRest)
{
    const std::vector<std::pair<std::uint8_t, std::string>> more = {{11, "Cid"}, {12, "Dee"}, {13, "Eve"}, {14, "Fay"}};
    for (const auto& [id, name] : more)
        Send(SocialWorld::kOnlineChannel, OnlineRecord(id, name));
    // The four records go out in order on one channel, so once the last name, Fay, is known, the
    // three before it are known too.
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return SessionOf(manager)->GetOnlinePlayerName(14) == u"Fay"; }));
    ASSERT_NO_FATAL_FAILURE(FormParty({kAnnLee, kBob, kAnn, 11, 12, 13, 14}));
    harness.RunPasses(2);
    // The newest four of the seven are named, Fay back to Cid. That leaves 7 - 4 = 3: ann, Bob and
    // Ann Lee.
    EXPECT_EQ(harness.Call(Header), u"You are in a party with Fay, Eve, Dee, Cid and 3 others.");
}

// Shows that the members window changes nothing by itself: the check box and leaving both send a
// request, and the window follows what the server answers.
TEST_F(SocialDisplayTest, MembersWindowAsksTheServerAndFollowsItsAnswers)
{
    ASSERT_NO_FATAL_FAILURE(FormParty({kBob}));
    ASSERT_NO_FATAL_FAILURE(OpenPartyWindow());
    harness.Call([](GuiManager* manager) { EXPECT_TRUE(Find<CheckBox>(manager, "Accept New Members")->GetChecked()); });

    // The click asks; the box waits for the server's answer.
    harness.CallServer([](TestGameServer& server) { static_cast<SocialWorld*>(server.GetWorld())->HoldPartyAnswers(true); });
    harness.Click("Accept New Members");
    // From the checked state the click asks with 69 to stop accepting members; from the unchecked
    // state, further down, it asks with 70 to accept them again.
    ASSERT_TRUE(WaitForReceived(kCommandChannel, 1));
    EXPECT_EQ(Received(kCommandChannel).back(), ScriptBytes{69});
    // The answer is still held, so these passes give the box a chance to change too early. It has
    // to stay checked until the server is released below.
    harness.RunPasses(3);
    harness.Call([](GuiManager* manager) { EXPECT_TRUE(Find<CheckBox>(manager, "Accept New Members")->GetChecked()); });
    harness.CallServer([](TestGameServer& server)
                       { static_cast<SocialWorld*>(server.GetWorld())->HoldPartyAnswers(false); });
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return !Find<CheckBox>(manager, "Accept New Members")->GetChecked(); }));
    harness.Click("Accept New Members");
    ASSERT_TRUE(WaitForReceived(kCommandChannel, 2));
    EXPECT_EQ(Received(kCommandChannel).back(), ScriptBytes{70});
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return Find<CheckBox>(manager, "Accept New Members")->GetChecked(); }));

    // A right click on a row selects it and opens the menu for that name.
    harness.RightClickListItem("Members", 1);
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return OpenMenu(manager) != nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(Find<ListBox>(manager, "Members")->GetSelectedIndex(), 1);
            // Bob is in the player's party: no join entry.
            EXPECT_EQ(Entries(manager), (EntryList{{"minicons:chat-bubble@4x.png", u"Private Message"},
                                                   {"minicons:mail-compose@4x.png", u"Send Mail"}}));
            CloseMenus(manager);
        });

    // A member the online table does not know is an empty row, which opens nothing.
    Send(SocialWorld::kPartyChannel, PartyJoinRecord(20));
    // The three rows are Newcomer, Bob and the one for id 20, which has no name in the online
    // table.
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return Find<ListBox>(manager, "Members")->GetItemCount() == 3; }));
    harness.Call(
        [](GuiManager* manager)
        {
            // The empty row has no height to click on; its selection and right click come
            // straight from the list.
            ListBox* members = Find<ListBox>(manager, "Members");
            members->SetSelectedIndex(2);
            HandledEventArgs rightClick;
            members->RaiseItemRightClick(rightClick);
            // The right click counts as handled even though no menu comes of it, and choosing the
            // same row opens nothing either.
            EXPECT_TRUE(rightClick.IsHandled());
            EventArgs chosen;
            members->RaiseItemChosen(chosen);
            EXPECT_EQ(OpenMenu(manager), nullptr);
        });

    // Leaving asks; the window closes when the party ends.
    harness.Click("Leave Party");
    // Third packet in all on this channel, after 69 and 70.
    ASSERT_TRUE(WaitForReceived(kCommandChannel, 3));
    EXPECT_EQ(Received(kCommandChannel).back(), ScriptBytes{76});
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return ClientHarness::FindControl(manager, "Members") == nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(TrackerOf(manager)->GetForm(), nullptr);
            EXPECT_FALSE(TrackerOf(manager)->IsActive());
            EXPECT_TRUE(TrackerOf(manager)->GetText().empty());
        });
}

// Rebinds the tracker to another creature and back, counting how often it reports a change.
TEST_F(SocialDisplayTest, TheTrackerFollowsTheControlledCreature)
{
    ASSERT_NO_FATAL_FAILURE(FormParty({kBob}));
    // In a party the party key opens the members window.
    harness.Press(SDLK_F6);
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return ClientHarness::FindControl(manager, "Members") != nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            PartyTracker* tracker = TrackerOf(manager);
            auto* changes = GC::New<ChangeCounter>();
            tracker->Changed().Subscribe<&ChangeCounter::OnChanged>(changes);
            Model::Creature* player = tracker->GetPlayer();
            // Binding to nobody drops the party, empties the text and closes the members window,
            // all under a single Changed event.
            tracker->Bind(nullptr);
            EXPECT_EQ(changes->count, 1);
            EXPECT_EQ(tracker->GetParty(), nullptr);
            EXPECT_TRUE(tracker->GetText().empty());
            EXPECT_EQ(tracker->GetForm(), nullptr);
            EXPECT_EQ(ClientHarness::FindControl(manager, "Members"), nullptr);
            tracker->Bind(player);
            EXPECT_NE(tracker->GetParty(), nullptr);
            EXPECT_EQ(tracker->GetText(), u"You are in a party with Bob.");
            // Binding the same player again changes nothing.
            tracker->Bind(player);
            // Two events in all: one for unbinding and one for binding the player again. The
            // repeated bind is recognised as no change and raises none.
            EXPECT_EQ(changes->count, 2);
            // Takes the counter off the event again, so that changes during the rest of the
            // client's run do not reach an object this test no longer uses.
            tracker->Changed().Unsubscribe<&ChangeCounter::OnChanged>(changes);
        });
}

// The entries depend on three things: whether the target is oneself, whether a sprite is at hand,
// and the player's own state, being a game master or in a party.
TEST_F(SocialDisplayTest, ContextMenuEntriesFollowWhoTheyAreFor)
{
    ASSERT_NO_FATAL_FAILURE(PlacePlayer(kBob, 1, 1));
    // Bob's sprite through the view's menu input: the name comes from the sprite.
    ASSERT_TRUE(MenuClickOnSprite(kBob));
    harness.Call(
        [](GuiManager* manager)
        {
            // Trade comes last and is there because the menu was opened on a sprite; the same name
            // from a list, further down, gets no such entry.
            EXPECT_EQ(Entries(manager), Joined(kStrangerEntries, {{"minicons:trade@4x.png", u"Trade"}}));
            CloseMenus(manager);
        });

    // Oneself, by sprite and by name: "View mail" alone.
    ASSERT_TRUE(MenuClickOnSprite(kOwnId));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(Entries(manager), (EntryList{{"minicons:mail@4x.png", u"View Mail"}}));
            CloseMenus(manager);
            PlayerContextMenu::Open(u"Newcomer", manager->GetDesktop(), nullptr, GameView(manager));
            EXPECT_EQ(Entries(manager), (EntryList{{"minicons:mail@4x.png", u"View Mail"}}));
            CloseMenus(manager);
            // Nothing applies: no menu.
            EXPECT_EQ(PlayerContextMenu::Open(u"", manager->GetDesktop(), nullptr, GameView(manager))->GetMenu(), nullptr);
            EXPECT_EQ(OpenMenu(manager), nullptr);
        });

    // "Bob" from a list: no sprite, so no trade.
    ASSERT_NO_FATAL_FAILURE(AskWhoIsOnline());
    // Row 1 of the answer is Bob: the rows are Ann Lee, Bob, Zed and ann.
    harness.RightClickListItem("Players", 1);
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return OpenMenu(manager) != nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(Entries(manager), kStrangerEntries);
            CloseMenus(manager);
        });

    // A game master gets the four commands for anyone but oneself.
    Send(kChannelGmTag, GameMasterRecord(true));
    // The menu is put together when it opens, so the tag must have arrived before the next right
    // click for the commands to appear.
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return SessionOf(manager)->HasTag("GM"); }));
    harness.RightClickListItem("Players", 1);
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return OpenMenu(manager) != nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(Entries(manager), Joined(kStrangerEntries, kGameMasterEntries));
            CloseMenus(manager);
            PlayerContextMenu::Open(u"Newcomer", manager->GetDesktop(), nullptr, GameView(manager));
            EXPECT_EQ(Entries(manager), (EntryList{{"minicons:mail@4x.png", u"View Mail"}}));
            CloseMenus(manager);
        });

    // In a party there is no join entry.
    ASSERT_NO_FATAL_FAILURE(FormParty({kAnnLee}));
    harness.Call(
        [](GuiManager* manager)
        {
            PlayerContextMenu::Open(u"Bob", manager->GetDesktop(), nullptr, GameView(manager));
            // Bob is not in this party, yet the join entry is gone: what counts is that the player
            // is already in one. Entries 1 and 2 are the stranger's list without its first line,
            // "Join Party".
            EXPECT_EQ(Entries(manager), Joined({kStrangerEntries[1], kStrangerEntries[2]}, kGameMasterEntries));
            CloseMenus(manager);
        });
}

// Picks the entries one by one and checks the exact payload each sends, as well as the cases in
// which nothing may go out.
TEST_F(SocialDisplayTest, ContextMenuActionsSendTheirRequests)
{
    ASSERT_NO_FATAL_FAILURE(PlacePlayer(kBob, 1, 1));
    Send(kChannelGmTag, GameMasterRecord(true));
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return SessionOf(manager)->HasTag("GM"); }));
    // Opens the menu by name with no sprite, so the actions have to work from the name alone. The
    // name is copied into the inner callback.
    const auto openFor = [this](std::u16string name)
    {
        harness.Call([name](GuiManager* manager)
                     { PlayerContextMenu::Open(name, manager->GetDesktop(), nullptr, GameView(manager)); });
    };

    // Private message: the chat line, ready for the text.
    openFor(u"Ann Lee");
    ClickMenuEntry(u"Private Message");
    harness.Call(
        [](GuiManager* manager)
        {
            TextBox* line = LowerGameToolbar::Find(manager)->GetChatLine();
            // The space inside the name becomes a slash, so the name stays one word and the text
            // can follow it. "t Ann/Lee " has 2 + 7 + 1 = 10 characters, and the caret stands at
            // 10 with nothing selected, ready for typing.
            EXPECT_EQ(line->GetText(), u"t Ann/Lee ");
            std::uint32_t start = 0;
            std::uint32_t end = 0;
            line->GetSelection(start, end);
            EXPECT_EQ(start, 10u);
            EXPECT_EQ(end, 10u);
            EXPECT_EQ(line->GetCaret(), 10u);
            // The line is emptied again because a check near the end of this test expects to find
            // it empty.
            line->Clear();
        });

    // Join Bob: channel 21, 74 and Bob's id; Zed is not online, so nothing goes.
    openFor(u"Bob");
    ClickMenuEntry(u"Join Party");
    ASSERT_TRUE(WaitForReceived(kCommandChannel, 1));
    EXPECT_EQ(Received(kCommandChannel), (std::vector<ScriptBytes>{{74, kBob}}));
    openFor(u"Zed");
    ClickMenuEntry(u"Join Party");
    // There is no event to wait for when nothing should be sent, so a few passes give a wrong
    // request time to show up. The count must still be 1.
    harness.RunPasses(5);
    EXPECT_EQ(Received(kCommandChannel).size(), 1u);

    // View mail asks for the mailbox.
    const std::size_t mailBefore = Received(kMailChannel).size();
    // Here the name is empty and the own sprite is given. The menu takes the name from it and so
    // offers "View Mail".
    harness.Call([](GuiManager* manager)
                 { PlayerContextMenu::Open(u"", manager->GetDesktop(), SessionOf(manager)->FindPlayer(), GameView(manager)); });
    ClickMenuEntry(u"View Mail");
    ASSERT_TRUE(WaitForReceived(kMailChannel, mailBefore + 1));
    EXPECT_EQ(Received(kMailChannel).back(), ScriptBytes{0});

    // Send mail opens the compose window addressed to the name.
    openFor(u"Bob");
    ClickMenuEntry(u"Send Mail");
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            auto* to = dynamic_cast<TextBox*>(ClientHarness::FindControl(manager, "To"));
            return to != nullptr && to->GetText() == u"Bob";
        }));

    // Trade on Bob's sprite: channel 16, 43, 251 and the sprite's id.
    harness.Call([](GuiManager* manager)
                 {
                     PlayerContextMenu::Open(u"", manager->GetDesktop(),
                                             SessionOf(manager)->GetSprites()->FindSprite("Player", kBob), GameView(manager));
                 });
    // Trading works from the sprite, whose id 7 ends the payload.
    ClickMenuEntry(u"Trade");
    ASSERT_TRUE(WaitForReceived(kTradeChannel, 1));
    EXPECT_EQ(Received(kTradeChannel), (std::vector<ScriptBytes>{{43, 251, kBob}}));

    // The GM commands carry the name the way "t " lines do.
    const std::size_t chatBefore = ChatLines().size();
    for (const char16_t* entry : {u"GM: Warp To Them", u"GM: Warp To Me", u"GM: Mute", u"GM: Kick"})
    {
        openFor(u"Bob");
        ClickMenuEntry(entry);
    }
    openFor(u"Ann Lee");
    ClickMenuEntry(u"GM: Kick");
    ASSERT_TRUE(harness.RunUntil([&](GuiManager*) { return ChatLines().size() >= chatBefore + 5; }));
    const std::vector<std::string> lines = ChatLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(chatBefore), lines.end()),
              (std::vector<std::string>{"GM WARP TO Bob", "GM WARP Bob", "GM MUTE Bob", "GM KICK Bob",
                                        "GM KICK Ann/Lee"}));
    // A name with a control character is never sent.
    harness.Call(
        [](GuiManager* manager)
        {
            PlayerContextMenu* menu =
                PlayerContextMenu::Open(u"Bob\nKICK Ann", manager->GetDesktop(), nullptr, GameView(manager));
            // The handlers are called directly, which skips the click on an entry. The line break
            // in the name would split the command in two, so neither a kick line may be sent nor
            // the chat line be filled.
            menu->OnKick();
            menu->OnPrivateMessage();
            EXPECT_TRUE(LowerGameToolbar::Find(manager)->GetChatLine()->GetText().empty());
            CloseMenus(manager);
        });
    harness.RunPasses(5);
    EXPECT_EQ(ChatLines().size(), chatBefore + 5);
}

// Covers the check between a sprite's id, which is wider than a byte, and the single byte the
// trade payload has for it.
TEST_F(SocialDisplayTest, ATradeTargetWhoseIdDoesNotFitAByteIsRefused)
{
    // The wire has no larger player id: a player sprite renumbered here stands for one.
    ASSERT_NO_FATAL_FAILURE(PlacePlayer(kAnnLee, 2, 0));
    harness.Call(
        [](GuiManager* manager)
        {
            Sprite* sprite = SessionOf(manager)->GetSprites()->FindSprite("Player", kAnnLee);
            // 300 is past the largest byte, 255. Cut down to a byte it would become 300 - 256 = 44
            // and point at a different player.
            sprite->SetId(300);
            PlayerContextMenu* menu = PlayerContextMenu::Open(u"", manager->GetDesktop(), sprite, GameView(manager));
            // The id does not hide the entry. The refusal comes when the trade is asked for, with
            // a message and no packet.
            ASSERT_TRUE(menu->CanTrade());
            CloseMenus(manager);
            menu->OnTrade();
            EXPECT_TRUE(ShowsMessage(manager, u"That player cannot be reached right now."));
        });
    harness.RunPasses(5);
    EXPECT_TRUE(Received(kTradeChannel).empty());
}

// Checks order, icons and layout of the rows for the sample answer, then an empty answer and one
// with a repeated name.
TEST_F(SocialDisplayTest, WhosOnlineListsTheAnswerInOrdinalOrderWithItsIcons)
{
    ASSERT_NO_FATAL_FAILURE(AskWhoIsOnline());
    harness.Call(
        [](GuiManager* manager)
        {
            std::vector<WhosOnlineForm*> windows = WhoWindows(manager);
            ASSERT_EQ(windows.size(), 1u);
            ListBox* list = windows[0]->GetPlayerList();
            ASSERT_EQ(list->GetItemCount(), 4u);
            struct Row
            {
                std::u16string name;
                const char* rank;
                bool restricted;
            };
            // Expected rows in ordinal order: capitals come before small letters, so "ann" stands
            // behind "Zed". A null rank means the rank picture exists but shows no image.
            const Row rows[] = {{u"Ann Lee", nullptr, false},
                                {u"Bob", "minicons:gm-crown@4x.png", false},
                                {u"Zed", "minicons:m-crown@4x.png", true},
                                {u"ann", "minicons:citizen-star@4x.png", false}};
            for (std::size_t index = 0; index < std::size(rows); ++index)
            {
                auto* row = dynamic_cast<Grid*>(list->GetItem(index));
                ASSERT_NE(row, nullptr);
                ASSERT_EQ(row->GetChildCount(), 3u);
                // The children are added as marker, rank, name, which is not the order of the
                // columns checked below: rank, name, marker.
                auto* status = dynamic_cast<Picture*>(row->GetChild(0));
                auto* rank = dynamic_cast<Picture*>(row->GetChild(1));
                auto* name = dynamic_cast<Label*>(row->GetChild(2));
                ASSERT_TRUE(status != nullptr && rank != nullptr && name != nullptr);
                EXPECT_EQ(name->GetText(), rows[index].name);
                EXPECT_EQ(rank->GetImage(), rows[index].rank ? manager->GetImage(rows[index].rank) : nullptr)
                    << index;
                EXPECT_EQ(status->GetImage(),
                          rows[index].restricted ? manager->GetImage(WhosOnlineForm::kRestrictedIcon) : nullptr);
                // The item data is the row's number stored in the pointer itself. It must be
                // converted back to an integer and not followed as an address.
                EXPECT_EQ(list->GetItemData(index), reinterpret_cast<void*>(static_cast<std::intptr_t>(index)));
                // Rank, name, marker; 20, 1*, 18.
                EXPECT_EQ(row->GetDefinitionCount(Grid::Columns), 3u);
                EXPECT_EQ(row->GetDefinition(Grid::Columns, 0).length.value, 20.0f);
                EXPECT_EQ(row->GetDefinition(Grid::Columns, 1).length.kind, GridLength::Star);
                EXPECT_EQ(row->GetDefinition(Grid::Columns, 2).length.value, 18.0f);
            }
        });

    // Another answer opens another window; an empty one an empty window; equal names keep
    // the server's order.
    Send(SocialWorld::kWhoChannel, WhoListRecord({}));
    // Bob is sent twice with different flags, so that the icons tell the two rows apart after
    // sorting. With the window from the first question and the empty one this makes three.
    Send(SocialWorld::kWhoChannel, WhoListRecord({{0x08, "Bob"}, {0x01, "Bob"}, {0x10, "Al"}}));
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return WhoWindows(manager).size() == 3; }));
    harness.Call(
        [](GuiManager* manager)
        {
            std::vector<WhosOnlineForm*> windows = WhoWindows(manager);
            EXPECT_EQ(windows[1]->GetPlayerList()->GetItemCount(), 0u);
            ListBox* list = windows[2]->GetPlayerList();
            EXPECT_EQ(ItemTexts(list), (std::vector<std::u16string>{u"Al", u"Bob", u"Bob"}));
            // The crown of 0x08 comes before the star of 0x01, as sent. An unstable sort could
            // swap the two equal names and would fail here.
            EXPECT_EQ(dynamic_cast<Picture*>(list->GetItem(1)->GetChild(1))->GetImage(),
                      manager->GetImage("minicons:gm-crown@4x.png"));
            EXPECT_EQ(dynamic_cast<Picture*>(list->GetItem(2)->GetChild(1))->GetImage(),
                      manager->GetImage("minicons:citizen-star@4x.png"));
            // No selection: choosing opens nothing.
            list->SetSelectedIndex(-1);
            EventArgs chosen;
            list->RaiseItemChosen(chosen);
            EXPECT_EQ(OpenMenu(manager), nullptr);
            // With the two newer windows closed, the first one again holds the single "Players"
            // list, so the lookups by name below cannot land in another window.
            windows[2]->GetForm()->Close();
            windows[1]->GetForm()->Close();
        });

    // A right click on a row opens the menu for its name.
    harness.RightClickListItem("Players", 2);
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return OpenMenu(manager) != nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(Find<ListBox>(manager, "Players")->GetSelectedIndex(), 2);
            // Zed gets the three entries of a stranger: a name from the list brings no sprite for
            // trading, and the player is neither in a party nor a game master here.
            EXPECT_EQ(MenuItems(OpenMenu(manager)).size(), 3u);
            EXPECT_TRUE(ShowsText(OpenMenu(manager), u"Zed"));
        });
}

// Sends a join request in two ways, from the context menu and from the window's own button, after
// checking that the button does nothing without a selection.
TEST_F(SocialDisplayTest, JoinPartyListsTheOthersAndClosesOnceTheRequestWent)
{
    // The party key outside a party opens the join window.
    harness.Press(SDLK_F6);
    // The same key opens the members window when the player is in a party.
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return ClientHarness::FindControl(manager, "Players") != nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            // The player's own name, Newcomer, is left out of the list.
            EXPECT_EQ(ItemTexts(Find<ListBox>(manager, "Players")),
                      (std::vector<std::u16string>{u"Ann Lee", u"Bob", u"ann"}));
            Find<ListBox>(manager, "Players")->SetSelectedIndex(-1);
        });
    // Clicked with the selection just cleared, so no request may go out and the window has to
    // stay. Both are checked after the passes below.
    harness.Click("Join Party");
    // A player who comes online later is not added: the list is filled once.
    Send(SocialWorld::kOnlineChannel, OnlineRecord(11, "Cid"));
    // Once the session knows Cid the record has been handled, so a list still at 3 rows shows that
    // it ignores later arrivals.
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return SessionOf(manager)->GetOnlinePlayerName(11) == u"Cid"; }));
    harness.RunPasses(3);
    EXPECT_TRUE(Received(kCommandChannel).empty());
    harness.Call([](GuiManager* manager) { EXPECT_EQ(Find<ListBox>(manager, "Players")->GetItemCount(), 3u); });
    ASSERT_NE(harness.Call([](GuiManager* manager) { return ClientHarness::FindControl(manager, "Players"); }), nullptr);

    // A right click opens the context menu, whose join sends the same request.
    harness.RightClickListItem("Players", 2);
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return OpenMenu(manager) != nullptr; }));
    harness.Call([](GuiManager* manager) { EXPECT_EQ(Entries(manager), kStrangerEntries); });
    ClickMenuEntry(u"Join Party");
    ASSERT_TRUE(WaitForReceived(kCommandChannel, 1));
    // Row 2 is ann with id 9. Joining through the menu leaves the window open, and the next step
    // goes on using it.
    EXPECT_EQ(Received(kCommandChannel).back(), (ScriptBytes{74, kAnn}));

    harness.ClickListItem("Players", 1);
    harness.Click("Join Party");
    ASSERT_TRUE(WaitForReceived(kCommandChannel, 2));
    EXPECT_EQ(Received(kCommandChannel).back(), (ScriptBytes{74, kBob}));
    EXPECT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return ClientHarness::FindControl(manager, "Players") == nullptr; }));
}

// Checks the window built from the sample conversation, then that one answer is the most it sends,
// whether by a second click or by closing.
TEST_F(SocialDisplayTest, ConversationShowsTheOptionsAndSendsOneChoice)
{
    Send(kChannelNpcDialogueScrambled, Scrambled(SampleConversation()));
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return LowerGameToolbar::Find(manager)->GetConversationWindow() != nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            ChatBubble* bubble = LowerGameToolbar::Find(manager)->GetConversationWindow();
            SForm* form = bubble->GetForm();
            EXPECT_EQ(form->GetText(), u"Old Mara");
            EXPECT_NE(form->GetFrameCloseButton(), nullptr);
            EXPECT_EQ(form->GetIconImage(), manager->GetImage(ChatBubble::kIcon));
            EXPECT_EQ(form->GetStartHorizontal(), 1);
            EXPECT_EQ(form->GetStartVertical(), 1);
            EXPECT_NE(bubble->GetPortrait(), nullptr);
            TextBox* text = bubble->GetTextBox();
            EXPECT_EQ(text->GetText(), u"Welcome, traveller. The road north is closed since the storm.");
            EXPECT_TRUE(text->IsMultiline());
            EXPECT_FALSE(text->IsEditable());
            EXPECT_EQ(text->GetWidth(), 340.0f);
            EXPECT_EQ(text->GetHeight(), 135.0f);
            ListBox* options = bubble->GetOptionList();
            EXPECT_EQ(options->GetWidth(), 340.0f);
            EXPECT_EQ(options->GetHeight(), 120.0f);
            EXPECT_TRUE(options->GetSingleClick());
            // Counted from zero, this is the last of the five options. It is the same one that
            // closing the window sends as 5 in the next test.
            EXPECT_EQ(bubble->GetDefaultOption(), 4);
            ASSERT_EQ(options->GetItemCount(), 5u);
            // One option with an icon: every row has the picture column.
            for (std::size_t index = 0; index < 5; ++index)
            {
                auto* row = dynamic_cast<Grid*>(options->GetItem(index));
                ASSERT_NE(row, nullptr) << index;
                // One icon is enough to give the whole list a picture column. The rows without an
                // icon keep an empty picture there, so the texts line up.
                EXPECT_EQ(row->GetDefinition(Grid::Columns, 0).length.value, 21.0f);
                auto* picture = dynamic_cast<Picture*>(row->GetChild(0));
                EXPECT_EQ(picture->GetImage(), index == 2 ? manager->GetImage("minicons:chat-bubble@4x.png") : nullptr);
            }
            auto* strong = dynamic_cast<Label*>(options->GetItem(1)->GetChild(1));
            EXPECT_EQ(strong->GetFont(), manager->CreateTextStyle("Strong")->GetFont());
            // Guards the check before it: if the plain style used the same font, an option not
            // drawn strong would pass unnoticed.
            EXPECT_NE(strong->GetFont(), dynamic_cast<Label*>(options->GetItem(0)->GetChild(1))->GetFont());
            auto* dimmed = dynamic_cast<Label*>(options->GetItem(3)->GetChild(1));
            // The dimmed option is drawn with the half transparent white tint. Comparing pointers
            // works as long as the manager returns the same blitter for the same four values.
            EXPECT_EQ(dimmed->GetBlitter(), manager->GetTintBlitter(1.0f, 1.0f, 1.0f, 0.5f));
        });

    // The third option, once; a second choice sends nothing.
    ClickOption(2);
    ASSERT_TRUE(WaitForReceived(kAnswerChannel, 1));
    // The last byte is the option counted from one, so the third row gives 3. The two bytes before
    // it are the same when the sample conversation is closed in the next test, with 5 at the end.
    EXPECT_EQ(Received(kAnswerChannel), (std::vector<ScriptBytes>{{0x2C, 0x01, 3}}));
    ClickOption(0);
    harness.Call(
        [](GuiManager* manager)
        {
            // The close option was not chosen, and an answer went: closing sends nothing more.
            EventArgs close;
            LowerGameToolbar::Find(manager)->GetConversationWindow()->GetForm()->RequestClose(close);
        });
    harness.RunPasses(5);
    // Neither the second click nor the close request added a packet, and the window is still
    // there, because it waits for the server to end the talk.
    EXPECT_EQ(Received(kAnswerChannel).size(), 1u);
    ASSERT_TRUE(ConversationShown());

    // The server's end closes it.
    Send(kChannelServerSignal, {});
    // A signal with an empty payload ends the conversation.
    EXPECT_TRUE(harness.RunUntil([](GuiManager* manager) { return !Conversing(manager); }));
    harness.Call([](GuiManager* manager) { EXPECT_EQ(FormCount(manager), 0u); });
}

// Goes through four conversations in a row, so the packet count and the window count carry over
// from one to the next.
TEST_F(SocialDisplayTest, ClosingSendsTheCloseOptionOnly)
{
    // With a close option, closing the window chooses it.
    Send(kChannelNpcDialogueScrambled, Scrambled(SampleConversation()));
    ASSERT_TRUE(harness.RunUntil(Conversing));
    harness.Call([](GuiManager* manager)
                 {
                     EventArgs close;
                     LowerGameToolbar::Find(manager)->GetConversationWindow()->GetForm()->RequestClose(close);
                 });
    ASSERT_TRUE(WaitForReceived(kAnswerChannel, 1));
    // Nothing was chosen before the close request, so the close option itself is sent: the fifth,
    // counted from one.
    EXPECT_EQ(Received(kAnswerChannel).back(), (ScriptBytes{0x2C, 0x01, 5}));
    // The window stays until the server ends the talk or starts the next.
    harness.RunPasses(3);
    ASSERT_TRUE(ConversationShown());

    // Two options that could be the default, no close option, no icons on a speaker without a
    // body: no default, no close button, no portrait, plain rows; closing sends nothing. The new
    // conversation replaces the old window.
    Send(kChannelNpcDialogueScrambled,
         Scrambled(ConversationRecord(301, "Which way?", {{"West.", 2}, {"East.", 4}},
                                      SpeakerAppearance("Signpost", false))));
    // Asking whether a conversation is open would be true at once because of the old window. The
    // title shows that the new one has taken its place.
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            ChatBubble* bubble = LowerGameToolbar::Find(manager)->GetConversationWindow();
            return bubble != nullptr && bubble->GetForm()->GetText() == u"Signpost";
        }));
    harness.Call(
        [](GuiManager* manager)
        {
            // A single window remains, so the old conversation was closed and not left underneath.
            EXPECT_EQ(FormCount(manager), 1u);
            ChatBubble* bubble = LowerGameToolbar::Find(manager)->GetConversationWindow();
            EXPECT_EQ(bubble->GetDefaultOption(), -1);
            EXPECT_EQ(bubble->GetForm()->GetFrameCloseButton(), nullptr);
            EXPECT_EQ(bubble->GetPortrait(), nullptr);
            // Arrows for both kinds, so the rows have the picture column.
            EXPECT_NE(dynamic_cast<Grid*>(bubble->GetOptionList()->GetItem(0)), nullptr);
            EventArgs close;
            bubble->GetForm()->RequestClose(close);
        });
    harness.RunPasses(5);
    // Still the one answer from the first conversation: without a close option a close request has
    // nothing to send.
    EXPECT_EQ(Received(kAnswerChannel).size(), 1u);

    // Without any icon the options are plain text rows; a market request closes the window
    // before its own opens (here a stand-in that counts).
    GameWindowSlots& slots = GameWindowSlots::Process();
    // The slots are shared by the whole process, so both openers are kept here and put back at the
    // end. The replacements refer to a local counter and must not remain once this test is over.
    const GameWindowSlots::SessionEventOpener buyOpener = slots.sessionEvents[1];
    const GameWindowSlots::SessionEventOpener sellOpener = slots.sessionEvents[13];
    int marketsOpened = 0;
    slots.sessionEvents[1] = slots.sessionEvents[13] = [&marketsOpened](LowerGameToolbar& toolbar, Element*, GCObject*)
    {
        // Checked inside the opener, which proves the order: the conversation is already gone when
        // the market window would be created, not just some time later.
        EXPECT_EQ(toolbar.GetConversationWindow(), nullptr);
        ++marketsOpened;
    };
    Send(kChannelNpcDialogueScrambled,
         Scrambled(ConversationRecord(302, "Yes?", {{"Nothing.", 0}, {"Bye.", 1 | 38}},
                                      SpeakerAppearance("Old Mara", true))));
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            ChatBubble* bubble = LowerGameToolbar::Find(manager)->GetConversationWindow();
            return bubble != nullptr && bubble->GetConversation()->GetText() == u"Yes?";
        }));
    harness.Call(
        [](GuiManager* manager)
        {
            ListBox* options = LowerGameToolbar::Find(manager)->GetConversationWindow()->GetOptionList();
            // A row that is not a grid has no picture column; its text then comes from the item
            // itself or its label, which ItemTexts handles both.
            EXPECT_EQ(dynamic_cast<Grid*>(options->GetItem(0)), nullptr);
            EXPECT_EQ(ItemTexts(options), (std::vector<std::u16string>{u"Nothing.", u"Bye."}));
            ModelEventArgs market(SessionOf(manager));
            // The event is raised on the session directly, so no market data from the server is
            // needed. The window is already closed when the call returns.
            SessionOf(manager)->RaiseBuyMarketOpened(market);
            EXPECT_EQ(LowerGameToolbar::Find(manager)->GetConversationWindow(), nullptr);
            EXPECT_EQ(FormCount(manager), 0u);
        });

    // So does a request of the market's selling side.
    Send(kChannelNpcDialogueScrambled, Scrambled(SampleConversation()));
    ASSERT_TRUE(harness.RunUntil(Conversing));
    harness.Call(
        [](GuiManager* manager)
        {
            ModelEventArgs market(SessionOf(manager));
            SessionOf(manager)->RaiseSellMarketOpened(market);
            EXPECT_EQ(LowerGameToolbar::Find(manager)->GetConversationWindow(), nullptr);
            EXPECT_EQ(FormCount(manager), 0u);
        });
    // One opening for the buying side in slot 1 and one for the selling side in slot 13.
    EXPECT_EQ(marketsOpened, 2);
    slots.sessionEvents[1] = buyOpener;
    slots.sessionEvents[13] = sellOpener;
}

// Puts the members window, the who's-online window with an open menu and the conversation into one
// picture, saves it and looks for two coloured details in the pixels.
TEST_F(SocialDisplayTest, PlayersAndNpcFrame)
{
    ASSERT_NO_FATAL_FAILURE(FormParty({kAnnLee, kBob, kAnn}));
    ASSERT_NO_FATAL_FAILURE(OpenPartyWindow());
    Send(kChannelGmTag, GameMasterRecord(true));
    ASSERT_NO_FATAL_FAILURE(AskWhoIsOnline());
    Send(kChannelNpcDialogueScrambled, Scrambled(SampleConversation()));
    ASSERT_TRUE(harness.RunUntil(Conversing));
    harness.Call(
        [](GuiManager* manager)
        {
            // The three windows stand side by side at the same height, starting at 16, 290 and
            // 590, so that none hides the crown or the portrait looked for below.
            dynamic_cast<SForm*>(TrackerOf(manager)->GetForm())->SetPosition(PointF{16.0f, 40.0f});
            WhoWindows(manager).front()->GetForm()->SetPosition(PointF{290.0f, 40.0f});
            LowerGameToolbar::Find(manager)->GetConversationWindow()->GetForm()->SetPosition(PointF{590.0f, 40.0f});
        });
    harness.RunPasses(10);
    harness.RightClickListItem("Players", 1);
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return OpenMenu(manager) != nullptr; }));
    // Pictures can arrive some passes after their controls, so the frame is taken after a longer
    // run to have them drawn.
    harness.RunPasses(30);
    EXPECT_EQ(harness.Call(Header), u"You are in a party with ann, Bob and Ann Lee.");
    const std::vector<std::uint32_t> frame = harness.SaveFrame("players-npc");
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(harness.GetFrameWidth() * harness.GetFrameHeight()));
    // Where the GM crown of Bob's row and the portrait are, in frame pixels.
    const auto [crown, portrait] = harness.Call(
        [this](GuiManager* manager)
        {
            // Turns interface units into frame pixels. If the frame is 1600 wide and the screen
            // rectangle 800, the scale is 2 and a control at 290 is looked for from pixel 580. The
            // width gives the factor for both axes.
            const float scale = static_cast<float>(harness.GetFrameWidth()) / manager->GetScreenRectangleF().Width();
            const auto onFrame = [scale](Element* element)
            {
                const RectF client = element->GetClientRectangle();
                const PointF topLeft = element->ClientToScreen(PointF{client.left, client.top});
                const PointF bottomRight = element->ClientToScreen(PointF{client.right, client.bottom});
                // The rectangle is filled in the order left, right, top, bottom, so both x values
                // come first.
                return RectF{topLeft.x * scale, bottomRight.x * scale, topLeft.y * scale, bottomRight.y * scale};
            };
            Element* row = WhoWindows(manager).front()->GetPlayerList()->GetItem(1);
            return std::make_pair(onFrame(row->GetChild(1)),
                                  onFrame(LowerGameToolbar::Find(manager)->GetConversationWindow()->GetPortrait()));
        });
    const auto count = [&](const RectF& area, auto&& test)
    {
        int found = 0;
        // The area is clamped to the frame, so a control reaching past the edge cannot index
        // outside the pixels. Right and bottom are not included, and an area wholly outside counts
        // 0.
        for (int y = std::max(0, static_cast<int>(area.top)); y < std::min(harness.GetFrameHeight(), static_cast<int>(area.bottom)); ++y)
            for (int x = std::max(0, static_cast<int>(area.left)); x < std::min(harness.GetFrameWidth(), static_cast<int>(area.right)); ++x)
                found += test(frame[static_cast<std::size_t>(y * harness.GetFrameWidth() + x)]) ? 1 : 0;
        return found;
    };
    // The crown's gold (rgba32, red in the lowest byte).
    const auto gold = [](std::uint32_t pixel)
    {
        const int r = static_cast<int>(pixel & 0xFF);
        const int g = static_cast<int>(pixel >> 8 & 0xFF);
        const int b = static_cast<int>(pixel >> 16 & 0xFF);
        // Wants strong red and green with clearly less blue. A pixel of 200, 160, 60 passes, as
        // 200 is above 60 + 60; a light grey of 180, 180, 180 fails on blue, which keeps text and
        // window frames from counting as gold.
        return r > 150 && g > 110 && b < 110 && r > b + 60;
    };
    // A low threshold is enough: it tells a drawn crown from an empty cell without depending on
    // its exact shape or smoothing.
    EXPECT_GT(count(crown, gold), 10);
    // The speaker's breastplate in the portrait.
    EXPECT_GT(count(portrait, [](std::uint32_t pixel) { return (pixel >> 16 & 0xFF) > 150 && (pixel & 0xFF) < 120; }),
              50);
}

} // namespace
} // namespace Corvanth
