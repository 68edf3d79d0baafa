// The spawn editor inside the running client against the test game server with the sample
// world's map under the player: the background fetch of the 1024 slots, the rows it shows, what
// Save sends, the searches, and a change of map.

#include "ToolsDisplaySupport.h"
#include "core/Text.h"
#include "data/storage/ObjectStorage.h"
#include "gui/controls/Label.h"
#include "gui/controls/RadioBox.h"
#include "gui/controls/SForm.h"
#include "net/wire/GameChannels.h"
#include "support/gameserver/SampleWorld.h"
#include "tools/editors/ScriptEditorForm.h"
#include "tools/editors/SpawnEditorForm.h"

#include <SDL.h>

namespace Corvanth
{
namespace
{

using namespace Testing;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kMap = SampleWorld::kMap;

// Makes a record on the sample map. Level, flags and description keep their defaults, and a test
// that needs them, or another map, sets them on the result.
TestSpawn Spawn(std::uint16_t number, std::uint8_t type, std::uint16_t x, std::uint16_t y, std::string script = {})
{
    TestSpawn spawn;
    spawn.map = kMap;
    spawn.number = number;
    spawn.monsterType = type;
    spawn.x = x;
    spawn.y = y;
    spawn.script = std::move(script);
    return spawn;
}

// Enter brings the client into the world and prepares the server before it fetches the form, so
// the tests begin there. The server's answer mode sets the pace of the background fetch, which the
// tests follow through the requests on channel 28 and the editor's count of loaded slots. Saves
// are read from channel 29.
class SpawnEditorDisplayTest : public ::testing::Test
{
protected:
    void TearDown() override { m_harness.Stop(); }

    void Enter(TestSpawnAnswers answers, const std::vector<TestSpawn>& spawns = {})
    {
        ASSERT_TRUE(EnterWorld(m_harness)) << m_harness.GetStandardError();
        m_harness.CallServer(
            [&](TestGameServer& server)
            {
                // The mode and the spawns are in place before GetEditor is called below, so the
                // editor's first requests already meet them.
                server.SetSpawnAnswers(answers);
                for (const TestSpawn& spawn : spawns)
                    server.SetSpawn(spawn);
            });
        m_harness.Call([this](GuiManager* manager) { m_editor = GetSpawnEditorMonitor(manager)->GetEditor(); });
        ASSERT_NE(m_editor, nullptr);
    }
    std::vector<Bytes> Received(int channel)
    {
        std::vector<Bytes> received;
        m_harness.CallServer([&](TestGameServer& server) { received = server.GetReceivedOn(channel); });
        return received;
    }
    // Counts the slot requests since the start, repeated ones and those for an earlier map
    // included.
    bool WaitForRequests(std::size_t count)
    {
        return m_harness.RunUntil([&](GuiManager*) { return Received(28).size() >= count; });
    }
    // Waits for the exact number and not for at least that many, so it suits a count at which
    // loading comes to rest.
    bool WaitForLoaded(std::size_t count)
    {
        return m_harness.RunUntil([&](GuiManager*) { return m_editor->GetLoadedCount() == count; });
    }
    std::u16string Row(std::size_t row)
    {
        return m_harness.Call([&](GuiManager*) { return Spawns()->GetItemText(row); });
    }
    // Looked up anew on each use and, like Box, called inside m_harness.Call.
    ListBox* Spawns() const { return dynamic_cast<ListBox*>(m_editor->FindControl("Spawns")); }
    TextBox* Box(const std::string& name) const { return dynamic_cast<TextBox*>(m_editor->FindControl(name)); }
    std::int32_t Selected()
    {
        return m_harness.Call([&](GuiManager*) { return Spawns()->GetSelectedIndex(); });
    }
    void Select(std::int32_t row)
    {
        m_harness.Call([&](GuiManager*) { Spawns()->SetSelectedIndex(row); });
    }
    void Click(const std::string& name)
    {
        m_harness.ClickElement([&](GuiManager*) { return m_editor->FindControl(name); });
        // The passes let the click take effect before the caller reads the form or the selection.
        m_harness.RunPasses(2);
    }
    void Set(const std::string& name, const std::u16string& text)
    {
        m_harness.Call([&](GuiManager*) { Box(name)->SetText(text); });
    }
    std::u16string Get(const std::string& name)
    {
        return m_harness.Call([&](GuiManager*) { return Box(name)->GetText(); });
    }

    ClientHarness m_harness;
    SpawnEditorForm* m_editor = nullptr;
};

TEST_F(SpawnEditorDisplayTest, OpeningAsksForAHundredSlotsAndOneMorePerAnswer)
{
    // Held answers stay on the server until they are released by number, so the half-loaded state
    // can be examined at rest.
    Enter(TestSpawnAnswers::Held, {Spawn(5, 0, 1, 2, "boss")});
    ASSERT_TRUE(WaitForRequests(100));
    // One hundred is reached already. The extra passes show that it is also the limit while no
    // answer comes.
    m_harness.RunPasses(5);
    std::vector<Bytes> requests = Received(28);
    ASSERT_EQ(requests.size(), 100u);
    // A request is the map followed by the slot's number, low byte first.
    EXPECT_EQ(requests[0], (Bytes{kMap, 0, 0}));
    EXPECT_EQ(requests[1], (Bytes{kMap, 1, 0}));
    EXPECT_EQ(requests[99], (Bytes{kMap, 99, 0}));
    EXPECT_EQ(Row(0), u"0. loading...");

    // Ten answers free ten places, so ten more requests follow: 110 sent, 10 answered and 100
    // still open.
    m_harness.CallServer([](TestGameServer& server) { server.ReleaseSpawnAnswers(10); });
    ASSERT_TRUE(WaitForLoaded(10));
    ASSERT_TRUE(WaitForRequests(110));
    m_harness.RunPasses(3);
    EXPECT_EQ(Received(28).size(), 110u);
    // Three states of a row: slot 4 is answered but empty, slot 5 holds a spawn with its script in
    // quotes, and slot 10 has been asked for but not answered.
    EXPECT_EQ(Row(4), u"4. ");
    EXPECT_EQ(Row(5), u"5. none \"boss\" X=1 Y=2 Z=0");
    EXPECT_EQ(Row(10), u"10. loading...");
    m_harness.Call(
        [this](GuiManager*)
        {
            const auto* scripted = dynamic_cast<Label*>(Spawns()->GetItem(5));
            ASSERT_NE(scripted, nullptr);
            // Each span gives its start and its end, not its length. The first covers the three
            // characters "5. ", the second the rest of the row.
            const std::vector<ColorSpan> expected{
                {0, 3, Color::FromPacked(SpawnEditorForm::kPrefixColor)},
                {3, static_cast<std::uint32_t>(Spawns()->GetItemText(5).size()), Color::FromPacked(0x80FF80FF)}};
            EXPECT_EQ(scripted->GetTextArea()->GetSpans(), expected);
            const auto* loading = dynamic_cast<Label*>(Spawns()->GetItem(10));
            EXPECT_EQ(loading->GetTextArea()->GetSpans()[1].color, Color::FromPacked(0xFFFFFF80));
        });

    // The frame: the half-loaded list beside the script editor showing a loaded script.
    m_harness.Call(
        [](GuiManager* manager)
        {
            ScriptEditorForm* script = ScriptEditorForm::Open(manager->GetDesktop());
            dynamic_cast<TextBox*>(script->FindControl("Name"))->SetText(u"boss");
            dynamic_cast<TextBox*>(script->FindControl("NPC Name"))->SetText(u"Boss");
            dynamic_cast<TextBox*>(script->FindControl("Contents"))->SetText(u"on talk {\n  say(\"Begone!\")\n}");
            // The script is saved first so that the server has one to give back to the Load below.
            script->Save();
        });
    ASSERT_TRUE(m_harness.RunUntil([](GuiManager* manager) { return MessageBoxShows(manager, u"Saved!\nSaved boss."); }));
    m_harness.Call(
        [this](GuiManager* manager)
        {
            // The message box has to go first, because the script editor is then found again as
            // the top window.
            CloseMessageBoxes(manager);
            auto* script = dynamic_cast<ScriptEditorForm*>(GetFormController(TopWindow(manager)));
            // Emptied before loading, so that any text found later must have come from the server.
            dynamic_cast<TextBox*>(script->FindControl("Contents"))->Clear();
            script->Load();
            // Side by side: the list on the left, the script editor over the slot details.
            m_editor->GetForm()->SetStartPosition(1, 1, -260.0f, 0.0f);
            script->GetForm()->SetStartPosition(1, 1, 280.0f, 20.0f);
            Spawns()->ScrollToItem(0);
        });
    ASSERT_TRUE(m_harness.RunUntil(
        [](GuiManager* manager)
        {
            auto* script = dynamic_cast<ScriptEditorForm*>(GetFormController(TopWindow(manager)));
            // Both conditions are needed: the text shows that the reply was taken in, and the end
            // of the wait that the frame shows the client at rest.
            return !manager->IsWaiting() && !dynamic_cast<TextBox*>(script->FindControl("Contents"))->GetText().empty();
        }));
    m_harness.SaveFrame("gm-spawn-script");
}

TEST_F(SpawnEditorDisplayTest, RowsNameTheMonsterTypeOrTheDescriptionAndTellTheTimeOfDay)
{
    TestSpawn described = Spawn(6, 1, 7, 8);
    described.description = "Rat king";
    TestSpawn day = Spawn(1, 1, 3, 4);
    day.flags = 2;
    TestSpawn night = Spawn(2, 3, 5, 6);
    night.flags = 1;
    night.z = 2;
    // Each record takes another way to a name: a named type, an NPC type, a type without a name,
    // an unknown type, and a description that replaces the type's name.
    Enter(TestSpawnAnswers::Immediate, {day, night, Spawn(3, 4, 0, 0), Spawn(4, 7, 9, 9), described});
    ASSERT_TRUE(WaitForLoaded(1024));
    EXPECT_EQ(Row(1), u"1. Giant Rat X=3 Y=4 Z=0 (day only)");
    EXPECT_EQ(Row(2), u"2. NPC type 3 X=5 Y=6 Z=2 (night only)");
    EXPECT_EQ(Row(3), u"3. unnamed type 4 X=0 Y=0 Z=0");
    EXPECT_EQ(Row(4), u"4. unknown type 7 X=9 Y=9 Z=0");
    EXPECT_EQ(Row(6), u"6. Rat king X=7 Y=8 Z=0");
    EXPECT_EQ(Row(1023), u"1023. ");
    // Exactly one request for each slot, with none repeated when the answers come at once.
    EXPECT_EQ(Received(28).size(), 1024u);

    m_harness.Call(
        [this](GuiManager* manager)
        {
            ObjectStorage* storage = manager->GetObjectStorage();
            EXPECT_EQ(MonsterTypeName(storage, 0, true), u"none");
            EXPECT_EQ(MonsterTypeName(storage, 3, false), u"NPC");
            EXPECT_EQ(MonsterTypeName(storage, 4, false), u"unnamed");
            // An unknown type gives an empty name here, and the "unknown type 7" seen above
            // belongs to the row's text.
            EXPECT_EQ(MonsterTypeName(storage, 7, false), u"");
            auto* monsters = dynamic_cast<ListBox*>(m_editor->FindControl("Monster"));
            // There is a row for every value of a byte, even for types without a name, so a row's
            // index is the type's number.
            ASSERT_EQ(monsters->GetItemCount(), 256u);
            EXPECT_EQ(monsters->GetItemText(1), u"1. Giant Rat");
            EXPECT_EQ(monsters->GetItemText(7), u"7. ");
        });
    // The details of a day-only slot.
    Select(1);
    // Selecting a row copies its record into the detail boxes. Flag value 2, shown as "day only"
    // in the list, sets the day button.
    EXPECT_EQ(Get("X"), u"3");
    EXPECT_TRUE(m_harness.Call([this](GuiManager*)
                               { return dynamic_cast<RadioBox*>(m_editor->FindControl("Spawn Day"))->GetChecked(); }));
}

TEST_F(SpawnEditorDisplayTest, SaveSendsTheAreaOfTheDistanceAndShowsWhatTheServerStored)
{
    Enter(TestSpawnAnswers::Immediate);
    ASSERT_TRUE(WaitForLoaded(1024));
    // Fills in one slot and saves it, returning the number of saves received before the click. The
    // row is selected first because a selection refills the boxes and would overwrite what was
    // typed.
    const auto saveAt = [&](std::int32_t row, const std::u16string& x, const std::u16string& distance,
                            const std::u16string& respawn)
    {
        Select(row);
        m_harness.Call([this](GuiManager*) { dynamic_cast<ListBox*>(m_editor->FindControl("Monster"))->SetSelectedIndex(1); });
        Set("X", x);
        Set("Y", x);
        Set("Max Distance", distance);
        Set("Respawn Time", respawn);
        const std::size_t before = Received(29).size();
        Click("Save");
        return before;
    };
    // The area is low and high for one axis, then for the other. Around 10 with distance 20 the
    // low end stops at 0 and not at -10, so 0 to 30 is stored and shown as half its width, 15.
    // Around 100 it is 80 to 120, shown as 20. An empty distance counts as 1 and gives 99 to 101.
    const struct
    {
        std::int32_t row;
        std::u16string position, distance;
        Bytes area;
        std::u16string shown;
    } kCases[] = {{7, u"10", u"20", {0, 0, 30, 0, 0, 0, 30, 0}, u"15"},
                  {8, u"100", u"20", {80, 0, 120, 0, 80, 0, 120, 0}, u"20"},
                  {9, u"100", u"", {99, 0, 101, 0, 99, 0, 101, 0}, u"1"}};
    for (const auto& c : kCases)
    {
        const std::size_t before = saveAt(c.row, c.position, c.distance, u"");
        ASSERT_TRUE(m_harness.RunUntil([&](GuiManager*) { return Received(29).size() == before + 1; }));
        const Bytes payload = Received(29).back();
        ASSERT_EQ(payload.size(), 36u);
        // The map, the slot's number low byte first, and the monster type, which is the row chosen
        // in the monster list.
        EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 4), (Bytes{kMap, static_cast<std::uint8_t>(c.row), 0, 1}));
        EXPECT_EQ(Bytes(payload.begin() + 4, payload.begin() + 6), (Bytes{1, 0})) << "an empty respawn time is 1";
        EXPECT_EQ(Bytes(payload.begin() + 6, payload.begin() + 14), c.area);
        // The slot is asked for again and shows what the server stored.
        ASSERT_TRUE(m_harness.RunUntil(
            [&](GuiManager*) { return Spawns()->GetItemText(static_cast<std::size_t>(c.row)).find(u"Giant Rat") != std::u16string::npos; }));
        // Leaving the row and coming back fills the boxes from the stored record, so the value
        // read is not the one that was typed.
        Select(0);
        Select(c.row);
        EXPECT_EQ(Get("Max Distance"), c.shown);
    }

    // Refused: a distance that does not parse, and no monster row.
    Select(20);
    Set("X", u"5");
    Set("Max Distance", u"abc");
    const std::size_t before = Received(29).size();
    Click("Save");
    // The distance is valid again, which leaves the missing monster as the reason for the second
    // refusal.
    Set("Max Distance", u"3");
    m_harness.Call([this](GuiManager*) { dynamic_cast<ListBox*>(m_editor->FindControl("Monster"))->SetSelectedIndex(-1); });
    Click("Save");
    m_harness.RunPasses(5);
    // The count was taken before both clicks, so one check covers the two refusals.
    EXPECT_EQ(Received(29).size(), before);
}

TEST_F(SpawnEditorDisplayTest, NearMeAndSearchFindTheNextMatchingRowButNotTheSelectedOne)
{
    const int x = SampleWorld::kSpawnX;
    const int y = SampleWorld::kSpawnY;
    // These slots mark the edge of "near": 19 tiles away counts, while 20 does not on either axis.
    // Slots 11 and 12 would be picked by the second click if the limit took in 20.
    Enter(TestSpawnAnswers::Immediate,
          {Spawn(10, 1, x + 19, y), Spawn(11, 1, x + 20, y), Spawn(12, 1, x, y + 20), Spawn(30, 0, 3, 3, "boss")});
    ASSERT_TRUE(WaitForLoaded(1024));
    ASSERT_EQ(Selected(), 0);
    Click("Near Me");
    EXPECT_EQ(Selected(), 10);
    Click("Near Me");
    EXPECT_EQ(Selected(), 10) << "the only match is the selected row";

    m_harness.ClickElement([this](GuiManager*) { return m_editor->FindControl("Search"); });
    // Upper case finds the script "boss", so the search ignores case.
    m_harness.Type("BOSS");
    m_harness.Press(SDLK_RETURN);
    m_harness.RunPasses(2);
    EXPECT_EQ(Selected(), 30);
    // Return searches again from the selected row. Slot 30 is the one match, so the selection
    // stays.
    m_harness.Press(SDLK_RETURN);
    m_harness.RunPasses(2);
    EXPECT_EQ(Selected(), 30);

    Click("Here");
    EXPECT_EQ(Get("X"), IntToWString(x));
    EXPECT_EQ(Get("Y"), IntToWString(y));
}

TEST_F(SpawnEditorDisplayTest, AnotherMapDropsTheOldRecordsAndLateAnswersForIt)
{
    constexpr std::uint8_t kOtherMap = 3;
    TestSpawn other = Spawn(0, 1, 40, 40, "new");
    other.map = kOtherMap;
    // Slot 0 exists on both maps with different scripts, and slot 60 on the old map alone, so a
    // record from the wrong map shows in the row's text.
    Enter(TestSpawnAnswers::Held, {Spawn(0, 1, 4, 4, "old"), Spawn(60, 1, 4, 4, "old"), other});
    ASSERT_TRUE(WaitForRequests(100));
    m_harness.CallServer([](TestGameServer& server) { server.ReleaseSpawnAnswers(50); });
    ASSERT_TRUE(WaitForLoaded(50));
    // Slots 0 to 49 are loaded and the next hundred are open, slot 60 among them. Its answer is
    // the late one this test is about.
    ASSERT_TRUE(WaitForRequests(150));

    // The player is sent to map 3 (a copy of the sample map).
    opacket change(24);
    change.WriteShort(kOtherMap);
    change.WriteShort(static_cast<std::uint16_t>(SampleWorld::kSpawnX));
    change.WriteShort(static_cast<std::uint16_t>(SampleWorld::kSpawnY));
    change.WriteByte(0);
    change.WriteByte(1);
    m_harness.CallServer([&](TestGameServer& server)
                         { server.SendToGame(kChannelMapChange, PacketBytes(change)); });
    ASSERT_TRUE(m_harness.RunUntil([this](GuiManager*) { return m_editor->GetCurrentMap() == kOtherMap; }))
        << m_harness.GetStandardError();
    // The server still holds its answers, so nothing from the new map can have raised the count
    // yet.
    EXPECT_EQ(m_editor->GetLoadedCount(), 0u);
    EXPECT_EQ(Row(0), u"0. loading...");

    // The old map's answers still on their way are dropped; the new map's 1024 slots come.
    m_harness.CallServer(
        [](TestGameServer& server)
        {
            // A thousand is more than the hundred old answers still held. They go out before the
            // mode changes, so the old map's answers reach an editor that has already moved on.
            server.ReleaseSpawnAnswers(1000);
            server.SetSpawnAnswers(TestSpawnAnswers::Immediate);
        });
    ASSERT_TRUE(WaitForLoaded(1024));
    EXPECT_EQ(Row(0), u"0. Giant Rat \"new\" X=40 Y=40 Z=0");
    // Had the late answer been taken in, this row would show the old map's spawn.
    EXPECT_EQ(Row(60), u"60. ");
    const std::vector<Bytes> requests = Received(28);
    // The first and the last slot are each asked for once on the new map: FF 03 is 0x03FF, or
    // 1023.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), Bytes{kOtherMap, 0, 0}), 1);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), Bytes{kOtherMap, 0xFF, 0x03}), 1);
}

TEST_F(SpawnEditorDisplayTest, RequestsWithoutAnAnswerAreAskedForAgain)
{
    Enter(TestSpawnAnswers::Dropped);
    ASSERT_TRUE(WaitForRequests(100));
    // The first hundred requests are lost for good, since a dropped answer is not kept for later.
    // All 1024 slots can load only if those are sent again.
    m_harness.CallServer([](TestGameServer& server) { server.SetSpawnAnswers(TestSpawnAnswers::Immediate); });
    ASSERT_TRUE(WaitForLoaded(1024));
    m_harness.RunPasses(3);
    std::vector<Bytes> requests = Received(28);
    // Twice and no more: the request that was dropped and the one repeated in its place.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), Bytes{kMap, 0, 0}), 2);
}

TEST_F(SpawnEditorDisplayTest, TheMonitorKeepsOneWindow)
{
    Enter(TestSpawnAnswers::Immediate);
    m_harness.Call(
        [this](GuiManager* manager)
        {
            // A second call returns the window that Enter fetched and opens no other. Without a
            // manager there is nothing to attach to, and the call throws.
            EXPECT_EQ(GetSpawnEditorMonitor(manager)->GetEditor(), m_editor);
            EXPECT_THROW(GetSpawnEditorMonitor(nullptr), NullPointerException);
        });
}

} // namespace
} // namespace Corvanth
