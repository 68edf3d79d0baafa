// The map editor's "Get Current" and sector upload inside the running client: the map the player
// stands on, the changed sectors sent one at a time to the test game server, its answers, and
// the messages, busy state and title around them.

#include "ToolsDisplaySupport.h"
#include "core/UndoHistory.h"
#include "game/model/creatures/Player.h"
#include "game/session/stage/ClientGameSession.h"
#include "gui/controls/Form.h"
#include "gui/controls/SForm.h"
#include "net/wire/GameChannels.h"
#include "support/gameserver/SampleWorld.h"
#include "tools/mapeditor/MapEditorForm.h"
#include "tools/mapeditor/MapEditorMonitor.h"
#include "world/map/Map.h"

namespace Corvanth
{
namespace
{

using namespace Testing;
using Bytes = std::vector<std::uint8_t>;

// The tests look for these texts in the open message boxes, so they must keep step with the
// editor's wording. A check that a message is absent would pass unnoticed with an outdated text.
constexpr const char16_t* kNotInGame = u"You are not currently in the game.";
constexpr const char16_t* kNotInGameMap = u"This map is not in-game and cannot be uploaded directly.";
constexpr const char16_t* kNothingToUpload = u"You have not changed the map.\nThere is nothing to upload.";
constexpr const char16_t* kUploading = u"The map editor is presently uploading.";

// Sector indexes of the 512 x 512 maps.
constexpr std::int32_t SectorOf(std::int32_t x, std::int32_t y)
{
    // A sector is 16 x 16 tiles, which makes 32 to a side, numbered down each column in turn. Tile
    // (20, 40) is in sector 32 * 1 + 2 = 34 and tile (300, 250) in 32 * 18 + 15 = 591.
    return 32 * (x >> 4) + (y >> 4);
}

// Runs the client together with a test game server. Call reaches the client's side and CallServer
// the server's; the helpers wrap both, so that a test reads as edits, uploads and answers.
class MapEditorUploadDisplayTest : public ::testing::Test
{
protected:
    // Runs after a failed ASSERT as well, so the harness is stopped even when a test ends early.
    void TearDown() override { m_harness.Stop(); }

    // In the world, with the map patch done, and the editor open on the player's map.
    void EnterAndOpen()
    {
        ASSERT_TRUE(EnterWorld(m_harness)) << m_harness.GetStandardError();
        // Opening the editor in the game fetches the player's map at once, so the map patch has to
        // be done before.
        ASSERT_TRUE(m_harness.RunUntil([](GuiManager* manager)
                                       { return !GetClientGameSession(manager)->IsMapPatchPending(); }));
        Open();
    }
    void Open()
    {
        // The monitor hands out the editor; the fixture keeps a plain pointer to it and never
        // deletes it.
        m_harness.Call([this](GuiManager* manager) { m_editor = GetMapEditorMonitor(manager)->GetEditor(); });
        ASSERT_NE(m_editor, nullptr);
    }
    // The cast is unchecked and relies on the harness's server running a SampleWorld.
    SampleWorld& World(TestGameServer& server) { return *static_cast<SampleWorld*>(server.GetWorld()); }
    // Returns a copy made on the server's side. It does not grow with later uploads, so a test has
    // to ask again after each step.
    std::vector<SampleWorld::GmUpload> Uploads()
    {
        std::vector<SampleWorld::GmUpload> uploads;
        m_harness.CallServer([&](TestGameServer& server) { uploads = World(server).GetGmUploads(); });
        return uploads;
    }
    // Succeeds at count or more. To show that no further sector went out, a test runs a few more
    // passes and then checks the exact size.
    bool WaitForUploads(std::size_t count)
    {
        return m_harness.RunUntil([&](GuiManager*) { return Uploads().size() >= count; });
    }
    // Sends the one-byte reply to a sector: 0 accepts it and lets the next one go. Meant for a
    // server set to silent, which leaves the answering to the test.
    void Answer(std::uint8_t code)
    {
        m_harness.CallServer([=](TestGameServer& server)
                             { server.SendToGame(kChannelGmUploadReply, {code}); });
    }
    // Changes the first ground word of the cell on level 0, as one undo step.
    void Edit(std::int32_t x, std::int32_t y)
    {
        m_harness.Call(
            [&](GuiManager*)
            {
                MapCellLevel cell = m_editor->ReadCell(x, y, 0);
                // Switches between 1 and 2, so the word differs from the old one whatever the cell
                // held. Writing the same value would not be a change, and the sector would not be
                // sent.
                cell.ground[0] = static_cast<std::uint16_t>(cell.ground[0] == 1 ? 2 : 1);
                m_editor->SetCellUndoable(cell, x, y, 0);
            });
    }
    // The sector as the editor would send it now.
    Bytes Encoded(std::int32_t sector)
    {
        // Encodes the grid as it is at the moment of the call, so a test has to call this after
        // the edits it expects in the upload and before any later ones. The bytes are copied out
        // because the buffer is released when the lambda returns.
        return m_harness.Call(
            [&](GuiManager*)
            {
                RefPtr<MemoryBuffer> buffer = Map::EncodeNMSectorAsMPTPatch(sector, *m_editor->GetGrid(), 1);
                return Bytes(buffer->GetData(), buffer->GetData() + buffer->GetLength());
            });
    }
    void Upload()
    {
        m_harness.Call([this](GuiManager*) { m_editor->Upload(); });
    }
    bool Waiting()
    {
        return m_harness.Call([](GuiManager* manager) { return manager->IsWaiting(); });
    }
    // The busy state ends after success, a refusal and a lost connection alike, so a test has to
    // look at the message to tell which it was.
    bool WaitUntilIdle()
    {
        return m_harness.RunUntil([](GuiManager* manager) { return !manager->IsWaiting(); });
    }
    std::u16string Title()
    {
        return m_harness.Call([this](GuiManager*) { return m_editor->MakeTitle(); });
    }
    bool Shows(const std::u16string& text)
    {
        return m_harness.Call([&](GuiManager* manager) { return MessageBoxShows(manager, text); });
    }
    // Closes every message box, so that the next check sees only new ones.
    void CloseMessages()
    {
        m_harness.Call(
            [](GuiManager* manager)
            {
                // A form without a controller is taken for a message box, which keeps the editor's
                // own window open. The boxes are collected first and closed afterwards, because
                // closing one may change the child list that the loop is walking.
                Element* desktop = manager->GetDesktop();
                std::vector<Form*> boxes;
                for (std::size_t index = 0; index < desktop->GetChildCount(); ++index)
                    if (auto* form = dynamic_cast<Form*>(desktop->GetChild(index)))
                        if (GetFormController(form) == nullptr)
                            boxes.push_back(form);
                for (Form* box : boxes)
                    box->Close();
            });
        m_harness.RunPasses(2);
    }
    // The second argument skips the uploads of an earlier run, since the server's list keeps
    // growing through a test.
    std::vector<std::int32_t> SectorsOf(const std::vector<SampleWorld::GmUpload>& uploads, std::size_t from = 0)
    {
        std::vector<std::int32_t> sectors;
        for (std::size_t i = from; i < uploads.size(); ++i)
            sectors.push_back(uploads[i].sector);
        return sectors;
    }

    ClientHarness m_harness;
    MapEditorForm* m_editor = nullptr;
};

TEST_F(MapEditorUploadDisplayTest, OutsideTheGameNeitherGetCurrentNorUploadWorks)
{
    m_harness.Start();
    ASSERT_TRUE(m_harness.RunUntil(AccountLoginShown));
    Open();
    // With true the call succeeds without a map and shows no message; with false the same
    // situation fails and tells the user.
    EXPECT_TRUE(m_harness.Call([this](GuiManager*) { return m_editor->GetCurrentMap(true); }))
        << "the quiet form, run when the window opens, lets it open";
    EXPECT_FALSE(Shows(kNotInGame));
    EXPECT_FALSE(m_harness.Call([this](GuiManager*) { return m_editor->GetCurrentMap(false); }));
    EXPECT_TRUE(Shows(kNotInGame));
    CloseMessages();
    // Without a change the upload might end with the message that there is nothing to send; the
    // edit makes sure that being outside the game is the reason tested.
    Edit(10, 10);
    Upload();
    EXPECT_TRUE(Shows(kNotInGame));
    EXPECT_FALSE(Waiting());
}

TEST_F(MapEditorUploadDisplayTest, OnlyAMapNamedByItsNumberIsUploaded)
{
    EnterAndOpen();
    EXPECT_EQ(Title(), u"Map 1 - Map Editor") << "opening in the game gets the current map";
    struct Case
    {
        const char* name;
        std::function<void(MapEditorForm*)> replace;
    };
    // The cases follow one another in the same editor, each replacing the map or its name before
    // the edit. The last one changes only the description in the undo history, which shows that
    // the map number is taken from there.
    const Case cases[] = {
        {"blank map", [](MapEditorForm* editor) { editor->NewMap(); }},
        {"map file", [](MapEditorForm* editor) { ASSERT_TRUE(editor->OpenMapFile("Maps/nm1.map", -1)); }},
        // The upload names its map in one byte.
        {"map number past 255", [](MapEditorForm* editor) { editor->GetUndoHistory()->SetDescription("300"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_harness.Call([&](GuiManager*) { c.replace(m_editor); });
        Edit(300, 250);
        Upload();
        EXPECT_TRUE(Shows(kNotInGameMap));
        EXPECT_FALSE(Waiting());
        CloseMessages();
    }
    // Gives an upload sent by mistake time to reach the server before the list is checked for
    // being empty.
    m_harness.RunPasses(5);
    EXPECT_TRUE(Uploads().empty());
}

TEST_F(MapEditorUploadDisplayTest, ChangedSectorsGoOutOneAtATimeInAscendingIndex)
{
    EnterAndOpen();
    // The silent server holds the upload after each sector until Answer is called, so the state in
    // between can be checked.
    m_harness.CallServer([this](TestGameServer& server) { World(server).SetGmUploadsSilent(true); });
    // Two cells of the spawn's sector and one far up the west side: the latter has the lower index.
    Edit(300, 250);
    Edit(301, 251);
    Edit(20, 40);
    EXPECT_EQ(Title(), u"*Map 1 - Map Editor");
    const std::int32_t low = SectorOf(20, 40);
    const std::int32_t high = SectorOf(300, 250);
    // Encoded before the upload starts, as the expected contents of the two sectors, 34 and 591.
    // The edits were made in the opposite order, so the ascending order cannot come from the order
    // of editing.
    const Bytes lowBytes = Encoded(low);
    const Bytes highBytes = Encoded(high);

    Upload();
    EXPECT_TRUE(Waiting());
    ASSERT_TRUE(WaitForUploads(1));
    m_harness.RunPasses(5);
    std::vector<SampleWorld::GmUpload> uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u) << "the next sector waits for the answer";
    EXPECT_EQ(uploads[0].map, 1);
    EXPECT_EQ(uploads[0].sector, low);
    EXPECT_EQ(uploads[0].bytes, lowBytes);
    // A second call during a run is turned away with a message and leaves the run alone: the next
    // answer still brings out the second sector.
    Upload();
    EXPECT_TRUE(Shows(kUploading));
    CloseMessages();

    Answer(0);
    ASSERT_TRUE(WaitForUploads(2));
    EXPECT_TRUE(Waiting());
    uploads = Uploads();
    EXPECT_EQ(uploads[1].sector, high);
    EXPECT_EQ(uploads[1].bytes, highBytes);
    Answer(0);
    ASSERT_TRUE(WaitUntilIdle());
    // Counts sectors, not edits: the three cells lie in two sectors.
    EXPECT_TRUE(Shows(u"Upload complete.\nYou changed 2 sectors."));
    EXPECT_EQ(Title(), u"Map 1 - Map Editor");
    CloseMessages();

    Upload();
    EXPECT_TRUE(Shows(kNothingToUpload));
    EXPECT_FALSE(Waiting());
    m_harness.RunPasses(5);
    EXPECT_EQ(Uploads().size(), 2u);
}

TEST_F(MapEditorUploadDisplayTest, ARefusalStopsTheUploadAndTheNextUploadSendsEverySectorAgain)
{
    EnterAndOpen();
    // The first sector is accepted and the second refused, so the third is never sent in this run.
    // The next upload uses up no more prepared answers and goes through.
    m_harness.CallServer([this](TestGameServer& server) { World(server).SetGmUploadAnswers({0, 1}); });
    Edit(5, 5);
    Edit(100, 5);
    Edit(300, 250);
    const std::vector<std::int32_t> sectors = {SectorOf(5, 5), SectorOf(100, 5), SectorOf(300, 250)};

    Upload();
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(Shows(u"No permission."));
    m_harness.RunPasses(5);
    // Sectors 0 and 192 went out, 591 did not. The title keeps its asterisk although sector 0 was
    // accepted.
    EXPECT_EQ(SectorsOf(Uploads()), (std::vector<std::int32_t>{sectors[0], sectors[1]}));
    EXPECT_EQ(Title(), u"*Map 1 - Map Editor");
    CloseMessages();

    Upload();
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(Shows(u"Upload complete.\nYou changed 3 sectors."));
    // Skips the two uploads of the first run. All three sectors come again, the accepted one
    // included, because a sector counts as uploaded only once the whole run has succeeded.
    EXPECT_EQ(SectorsOf(Uploads(), 2), sectors);
}

TEST_F(MapEditorUploadDisplayTest, AnEditMadeWhileTheSectorsGoOutStaysChanged)
{
    EnterAndOpen();
    m_harness.CallServer([this](TestGameServer& server) { World(server).SetGmUploadsSilent(true); });
    Edit(300, 250);
    Upload();
    ASSERT_TRUE(WaitForUploads(1));
    // Lies in the same sector as the first edit, 591, whose bytes are already with the server.
    // Marking the sector as uploaded on the answer must not swallow this change.
    Edit(302, 252);
    Answer(0);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(Shows(u"Upload complete.\nYou changed 1 sector."));
    EXPECT_EQ(Title(), u"*Map 1 - Map Editor") << "the second edit is not on the server";
    CloseMessages();

    // Holds both edits, so the comparison below shows that the second upload encodes the sector
    // anew.
    const Bytes now = Encoded(SectorOf(300, 250));
    Upload();
    ASSERT_TRUE(WaitForUploads(2));
    EXPECT_EQ(Uploads()[1].sector, SectorOf(300, 250));
    EXPECT_EQ(Uploads()[1].bytes, now);
    Answer(0);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Title(), u"Map 1 - Map Editor");
}

TEST_F(MapEditorUploadDisplayTest, ALostConnectionEndsTheUploadAndTheBusyState)
{
    EnterAndOpen();
    m_harness.CallServer([this](TestGameServer& server) { World(server).SetGmUploadsSilent(true); });
    Edit(5, 5);
    Edit(300, 250);
    Upload();
    ASSERT_TRUE(WaitForUploads(1));
    // The connection goes while sector 0 waits for its answer and 591 is still to come. The run
    // has to end by itself, since no reply can arrive any more.
    m_harness.CallServer([](TestGameServer& server) { server.DropAll(); });
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(Shows(kNotInGame));
    // The rest of the list is dropped too, so sector 591 is not left over from the broken run.
    EXPECT_TRUE(m_harness.Call([this](GuiManager*) { return m_editor->GetUploadList().empty(); }));
    EXPECT_EQ(Uploads().size(), 1u);
}

TEST_F(MapEditorUploadDisplayTest, ClosingTheWindowEndsTheUpload)
{
    EnterAndOpen();
    m_harness.CallServer([this](TestGameServer& server) { World(server).SetGmUploadsSilent(true); });
    Edit(5, 5);
    Edit(300, 250);
    Upload();
    ASSERT_TRUE(WaitForUploads(1));
    m_harness.Call([this](GuiManager*) { m_editor->GetForm()->Close(); });
    // Checked without waiting: closing the window ends the busy state at once, before any answer.
    EXPECT_FALSE(Waiting());
    // A late answer to the sector already sent. It must neither bring out the second sector nor
    // start the busy state or the closing message again.
    Answer(0);
    m_harness.RunPasses(10);
    EXPECT_EQ(Uploads().size(), 1u);
    EXPECT_FALSE(Waiting());
    EXPECT_FALSE(Shows(u"Upload complete.\nYou changed 2 sectors."));
}

TEST_F(MapEditorUploadDisplayTest, UndoneEditsAndMapChangesFollowTheUndoHistory)
{
    EnterAndOpen();
    // An edit undone leaves its sector as it was.
    Edit(300, 250);
    // Takes back the sector's change mark along with the cell, so the asterisk goes and the upload
    // finds nothing to send.
    m_harness.Call([this](GuiManager*) { m_editor->GetUndoHistory()->Undo(); });
    EXPECT_EQ(Title(), u"Map 1 - Map Editor");
    Upload();
    EXPECT_TRUE(Shows(kNothingToUpload));
    CloseMessages();

    // "Get Current" is a step of its own: undoing it shows the map before with its name.
    m_harness.Call([this](GuiManager*) { m_editor->NewMap(); });
    EXPECT_EQ(Title(), u"Map Editor");
    ASSERT_TRUE(m_harness.Call([this](GuiManager*) { return m_editor->GetCurrentMap(false); }));
    EXPECT_EQ(Title(), u"Map 1 - Map Editor");
    // The cell exists on the fetched map and is null on a blank one, which tells the two apart
    // beyond their titles.
    EXPECT_NE(m_harness.Call([this](GuiManager*) { return m_editor->GetGrid()->GetHead(300, 250); }), nullptr);
    m_harness.Call([this](GuiManager*) { m_editor->GetUndoHistory()->Undo(); });
    EXPECT_EQ(Title(), u"Map Editor");
    EXPECT_EQ(m_harness.Call([this](GuiManager*) { return m_editor->GetGrid()->GetHead(300, 250); }), nullptr)
        << "the blank map is shown again";
}

TEST_F(MapEditorUploadDisplayTest, GetCurrentCentresOnThePlayerAndKeepsTheLevelWithinTheEditorsLevels)
{
    EnterAndOpen();
    struct Case
    {
        std::int32_t z;
        std::int32_t level;
    };
    // Levels run from 0 to 7: a player at height 9 is shown at 7, while 3 and 0 are taken as they
    // are.
    const Case cases[] = {{9, 7}, {3, 3}, {0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.z);
        m_harness.Call(
            [&](GuiManager* manager)
            {
                Model::Player* player = GetClientGameSession(manager)->FindPlayer();
                // Moved 4 and 2 tiles away from the spawn point, more than the tolerance of 1
                // below, so a view still centred on the spawn would fail.
                player->MoveTo({SampleWorld::kSpawnX - 4, SampleWorld::kSpawnY + 2, c.z}, player->GetSpace());
                ASSERT_TRUE(m_editor->GetCurrentMap(false));
                EXPECT_EQ(m_editor->GetLevel(), c.level);
                EXPECT_NEAR(m_editor->GetViewCentreX(), SampleWorld::kSpawnX - 4, 1.0);
                EXPECT_NEAR(m_editor->GetViewCentreY(), SampleWorld::kSpawnY + 2, 1.0);
            });
    }
}

} // namespace
} // namespace Corvanth
