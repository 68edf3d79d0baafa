// The NPC script editor inside the running client against the test game server: what Load and
// Save put on the wire, how the server's answers are shown, and the external edit through a
// small editor program of the test's own.

#include "ToolsDisplaySupport.h"
#include "core/Text.h"
#include "gui/controls/SForm.h"
#include "net/wire/GameChannels.h"
#include "support/TempDir.h"
#include "tools/editors/ScriptEditorForm.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace Corvanth
{
namespace
{

using namespace Testing;
using Bytes = std::vector<std::uint8_t>;

// The form lives in the client and the record of packets in the test server, so the helpers reach
// the first through m_harness.Call and the second through CallServer. A test prepares the server
// with Answer, fills boxes with Set, clicks, and then waits for packets or a message box.
// OpenEditor must come before any helper that uses m_editor.
class ScriptEditorDisplayTest : public ::testing::Test
{
protected:
    // Runs after a failed ASSERT as well, so the client is stopped however the test ends.
    void TearDown() override { m_harness.Stop(); }

    void OpenEditor()
    {
        m_harness.Call([this](GuiManager* manager) { m_editor = ScriptEditorForm::Open(manager->GetDesktop()); });
        m_harness.RunPasses(2);
    }
    void Set(const std::string& box, const std::u16string& text)
    {
        m_harness.Call([&](GuiManager*) { Box(box)->SetText(text); });
    }
    std::u16string Get(const std::string& box)
    {
        return m_harness.Call([&](GuiManager*) { return Box(box)->GetText(); });
    }
    // The editor's own controls: the login window has a "Name" box too.
    TextBox* Box(const std::string& name) const { return dynamic_cast<TextBox*>(m_editor->FindControl(name)); }
    void Click(const std::string& name)
    {
        m_harness.ClickElement([&](GuiManager*) { return m_editor->FindControl(name); });
    }
    // The packets are copied out inside the server call, and the test then works on its own copy
    // while the server goes on receiving.
    std::vector<Bytes> Received(int channel)
    {
        std::vector<Bytes> received;
        m_harness.CallServer([&](TestGameServer& server) { received = server.GetReceivedOn(channel); });
        return received;
    }
    // Satisfied by count packets or more, counted from the start of the test. A caller that needs
    // exactly one new packet compares the sizes before and after.
    bool WaitForPackets(int channel, std::size_t count)
    {
        return m_harness.RunUntil([&](GuiManager*) { return Received(channel).size() >= count; });
    }
    // The box alone is not enough: the client must also have left its waiting state, so a click
    // that follows is not made while it is still busy.
    bool WaitForBox(const std::u16string& text)
    {
        return m_harness.RunUntil([&](GuiManager* manager)
                                  { return MessageBoxShows(manager, text) && !manager->IsWaiting(); });
    }
    // An empty payload makes the server stay silent, which leaves the client waiting. An empty
    // reply can therefore not be asked for here. The setting holds for later requests of the same
    // kind until it is replaced.
    void Answer(TestRequest request, int channel, Bytes payload)
    {
        m_harness.CallServer(
            [&](TestGameServer& server)
            {
                TestResponse response;
                response.mode = payload.empty() ? TestResponse::Mode::Silent : TestResponse::Mode::Fixed;
                response.channel = channel;
                response.payload = payload;
                server.SetResponse(request, response);
            });
    }
    // Needed between two checks for a message, because WaitForBox would accept a box left open by
    // the step before.
    void CloseBoxes()
    {
        m_harness.Call([](GuiManager* manager) { CloseMessageBoxes(manager); });
    }

    ClientHarness m_harness;
    ScriptEditorForm* m_editor = nullptr;
};

TEST_F(ScriptEditorDisplayTest, OutsideTheGameLoadAndSaveSayThePlayerIsNotInTheGame)
{
    m_harness.Start();
    ASSERT_TRUE(m_harness.RunUntil(AccountLoginShown)) << m_harness.GetStandardError();
    OpenEditor();
    // Load does nothing with an empty name, and Save nothing with an empty record. Both boxes are
    // filled so that each click gets as far as the check for being in the game.
    Set("Name", u"guard");
    Click("Load");
    EXPECT_TRUE(WaitForBox(u"You are not currently in the game."));
    CloseBoxes();
    Set("NPC Name", u"Guard");
    Click("Save");
    EXPECT_TRUE(WaitForBox(u"You are not currently in the game."));
}

TEST_F(ScriptEditorDisplayTest, LoadSendsThePaddedNameWaitsAndShowsTheServersRefusals)
{
    ASSERT_TRUE(EnterWorld(m_harness)) << m_harness.GetStandardError();
    OpenEditor();
    m_harness.Call([this](GuiManager*) { EXPECT_EQ(Box("Name")->GetMaxLength(), 16u); });

    // An empty name sends nothing.
    Click("Load");
    // A few passes give a packet time to arrive, without which the empty list would prove little.
    m_harness.RunPasses(3);
    EXPECT_TRUE(Received(54).empty());

    // With a silent server the wait lasts until the test sends the reply itself, so the busy state
    // can be observed.
    Answer(TestRequest::NpcScriptLoad, 76, {});
    // A 17th character cannot be typed.
    Click("Name");
    // These are 17 letters, and the last one, q, is dropped at the limit of 16.
    m_harness.Type("abcdefghijklmnopq");
    m_harness.RunPasses(2);
    EXPECT_EQ(Get("Name"), u"abcdefghijklmnop");
    Set("Name", u"");
    m_harness.Type("guard");
    // Return in the name box does the same as a click on Load.
    m_harness.Press(SDLK_RETURN);
    ASSERT_TRUE(WaitForPackets(kChannelNpcScriptLoad, 1));
    // The name is filled up with spaces to 16 bytes: five letters and eleven spaces.
    const Bytes expected = {'g', 'u', 'a', 'r', 'd', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    EXPECT_EQ(Received(54)[0], expected);
    EXPECT_TRUE(m_harness.Call([](GuiManager* manager) { return manager->IsWaiting(); })) << "busy until the reply";

    // The reply is sent by hand, as the server was told to stay silent. Status 1 is the refusal
    // for lack of permission.
    m_harness.CallServer([](TestGameServer& server) { server.SendToGame(kChannelNpcScriptLoadReply, {1}); });
    EXPECT_TRUE(WaitForBox(u"No permission."));
    CloseBoxes();

    const struct
    {
        std::uint8_t status;
        std::u16string text;
    } kRefusals[] = {{2, u"Script not found."}, {9, u"Completion failed."}};
    // Status 2 has a text of its own, while 9 gives the general failure text.
    for (const auto& refusal : kRefusals)
    {
        Answer(TestRequest::NpcScriptLoad, 76, {refusal.status});
        Click("Load");
        EXPECT_TRUE(WaitForBox(refusal.text)) << int(refusal.status);
        CloseBoxes();
    }
}

// Three stages share one server: the bytes of a refused save, the limits on the numbers, and a
// load into a fresh window. The last stage expects what the last row of the limits stored.
TEST_F(ScriptEditorDisplayTest, SaveEncodesTheRecordAndLoadShowsItBack)
{
    ASSERT_TRUE(EnterWorld(m_harness)) << m_harness.GetStandardError();
    OpenEditor();
    // The refusal is fixed in advance, so the payload can be examined without the server storing a
    // script.
    Answer(TestRequest::NpcScriptSave, 89, {4});
    Set("Name", u"guard");
    Set("NPC Name", u"Guard");
    Click("Save");
    ASSERT_TRUE(WaitForPackets(kChannelNpcScriptSave, 1));
    EXPECT_TRUE(WaitForBox(u"Script may not be empty."));
    CloseBoxes();
    {
        const Bytes payload = Received(53)[0];
        // With no contents the payload is the bare record of 62 bytes. The NPC's name starts at
        // 16, after the padded script name, and the block from greaves to value fills the last 13
        // bytes, from 49 on.
        ASSERT_EQ(payload.size(), 62u);
        EXPECT_EQ(Bytes(payload.begin() + 16, payload.begin() + 21), (Bytes{'G', 'u', 'a', 'r', 'd'}));
        // Numbers go low byte first: DF 01 is 0x01DF, or 479, and E8 03 is 1000, which is 100
        // times 10. The hue takes three bytes, since 330 degrees times 1000 would not fit in two.
        EXPECT_EQ(Bytes(payload.begin() + 49, payload.end()),
                  (Bytes{0xDF, 0x01, 0, 0x80, 0x80, 0x80, 0, 0, 0, 0xE8, 0x03, 0xE8, 0x03}))
            << "greaves 479, extra byte, RGB, hue, saturation and value x10";
    }

    // The window's own limits on the numbers, as the server stores them.
    m_harness.CallServer([](TestGameServer& server) { server.SetResponse(TestRequest::NpcScriptSave, {}); });
    // Hue wraps round the circle and is stored times 1000: 370 becomes 10 and then 10000, and -30
    // becomes 330 and then 330000. Saturation is clamped and stored times 10: 600 becomes 500 and
    // then 5000, and -5 becomes 0. The picture keeps its low 16 bits, so 70000 - 65536 leaves
    // 4464.
    const struct
    {
        std::u16string hue, saturation, picture;
        std::uint32_t storedHue;
        std::uint16_t storedSaturation, storedPicture;
    } kLimits[] = {{u"370", u"600", u"70000", 10000, 5000, 4464}, {u"-30", u"-5", u"12", 330000, 0, 12}};
    for (const auto& limit : kLimits)
    {
        Set("NPC Color H", limit.hue);
        Set("NPC Color S", limit.saturation);
        Set("NPC Picture", limit.picture);
        Set("Contents", u"say(\"halt\")");
        // Counted before the click, because the channel still holds the packets of earlier saves.
        const std::size_t before = Received(53).size();
        Click("Save");
        ASSERT_TRUE(WaitForBox(u"Saved!\nSaved guard."));
        CloseBoxes();
        ASSERT_EQ(Received(53).size(), before + 1);
        m_harness.CallServer(
            [&](TestGameServer& server)
            {
                // The record belongs to the server, so the pointer is used inside this call and
                // not kept.
                const TestNpcScript* stored = server.FindNpcScript("guard");
                ASSERT_NE(stored, nullptr);
                EXPECT_EQ(stored->hue, limit.storedHue);
                EXPECT_EQ(stored->saturation, limit.storedSaturation);
                EXPECT_EQ(stored->appearance[0], limit.storedPicture);
            });
    }

    // Loaded back into a new window.
    m_harness.Call([this](GuiManager*) { m_editor->GetForm()->Close(); });
    // Gives m_editor the new window. The pointer to the closed one must not be used after this
    // point.
    OpenEditor();
    Set("Name", u"guard");
    Click("Load");
    // Not waiting could also be true before the request has begun, so the filled name box is what
    // shows that the reply was taken in.
    ASSERT_TRUE(m_harness.RunUntil([this](GuiManager* manager)
                                   { return !manager->IsWaiting() && Box("NPC Name")->GetText() == u"Guard"; }));
    // The hue typed as -30 comes back in its wrapped form. Greaves was not set by this test, so
    // 479 is the window's own starting value after a round trip.
    EXPECT_EQ(Get("NPC Color H"), u"330");
    EXPECT_EQ(Get("NPC Picture"), u"12");
    EXPECT_EQ(Get("NPC Greaves"), u"479");
    EXPECT_EQ(Get("Contents"), u"say(\"halt\")");
    m_harness.SaveFrame("gm-script-editor");
}

// The refused clicks are made one after another and checked together: a single packet from any of
// them would fail the test.
TEST_F(ScriptEditorDisplayTest, RecordsTheWindowRefusesSendNothing)
{
    ASSERT_TRUE(EnterWorld(m_harness)) << m_harness.GetStandardError();
    OpenEditor();
    Set("Name", u"guard");
    // Only cape and greaves: the record is empty.
    Set("NPC Cape", u"5");
    // Cape and greaves do not count as content, so with an empty NPC name the save is still
    // refused.
    Set("NPC Greaves", u"6");
    Click("Save");
    // A number box that does not parse.
    Set("NPC Name", u"Guard");
    Set("NPC Boots", u"x");
    Click("Save");
    // The box gets a valid number again, leaving the colour as the one reason for the refusals
    // that follow.
    Set("NPC Boots", u"0");
    // A colour that is no finite number has no place in the colour limits.
    for (const char* box : {"NPC Color H", "NPC Color S", "NPC Color V"})
    {
        // The words parse as floating-point values without being finite, and 1e999 is written like
        // a number but is beyond the range of a double. Clamping could not bring a NaN into the
        // limits.
        for (const char16_t* text : {u"nan", u"inf", u"-inf", u"NaN", u"1e999"})
        {
            Set(box, text);
            Click("Save");
        }
        // Restored before the next box is tried, so that each colour is refused on its own
        // account.
        Set(box, u"100");
    }
    m_harness.RunPasses(5);
    EXPECT_TRUE(Received(53).empty());

    // Too long for one packet: the excess is told and nothing goes out.
    Set("NPC Boots", u"0");
    // One byte for each letter makes 32766, and the record adds 62, giving 32828. The message's
    // excess of 62 puts the limit at 32766 bytes for the record and contents together.
    Set("Contents", std::u16string(32766, u'a'));
    Click("Save");
    EXPECT_TRUE(WaitForBox(u"This script is 62 byte(s) too long and cannot be saved."));
    EXPECT_TRUE(Received(53).empty());
}

TEST_F(ScriptEditorDisplayTest, SaveRepliesShowTheCompilerOutput)
{
    ASSERT_TRUE(EnterWorld(m_harness)) << m_harness.GetStandardError();
    OpenEditor();
    Set("Name", u"guard");
    Set("NPC Name", u"Guard");
    Set("Contents", u"x");
    // Builds a reply as the server sends it: the status byte, then one subpacket for each line of
    // text.
    const auto reply = [](std::uint8_t status, std::vector<std::string> lines)
    {
        opacket packet(89);
        packet.WriteByte(status);
        for (const std::string& text : lines)
        {
            opacket line;
            line.WriteText(text);
            packet.WriteSubpacket(line);
        }
        return PacketBytes(packet);
    };
    // Status 0 puts "Saved!" above the lines, status 4 has a fixed text and needs no lines, and
    // status 3 shows the lines alone.
    const struct
    {
        Bytes payload;
        std::u16string shown;
    } kReplies[] = {{reply(0, {"a", "b"}), u"Saved!\na\nb"},
                    {reply(4, {}), u"Script may not be empty."},
                    {reply(3, {"line 1: expected ')'"}), u"line 1: expected ')'"}};
    for (const auto& answer : kReplies)
    {
        Answer(TestRequest::NpcScriptSave, 89, answer.payload);
        Click("Save");
        EXPECT_TRUE(WaitForBox(answer.shown)) << ToUtf8(answer.shown);
        CloseBoxes();
    }
}

// An editor that appends a line to the file it is given, or replaces it with bytes that are
// not UTF-8.
class FakeEditor
{
public:
    // Writes the body as an executable shell script and points VISUAL at it. The script finds the
    // file to edit in $1. The object must exist before the edit starts and outlive it.
    explicit FakeEditor(const std::string& body)
    {
        const std::filesystem::path path = m_folder.WriteFile("editor", "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
        const char* old = std::getenv("VISUAL");
        // The value is copied, since the pointer from getenv may go stale once setenv changes the
        // variable. An unset variable is kept apart from one set to an empty text.
        m_old = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("VISUAL", path.c_str(), 1);
    }
    // Restores the former value, or removes the variable if there was none. The members are
    // destroyed after this body, so VISUAL has stopped naming the script before its folder object
    // goes.
    ~FakeEditor()
    {
        if (m_old)
            ::setenv("VISUAL", m_old->c_str(), 1);
        else
            ::unsetenv("VISUAL");
    }

private:
    TempDir m_folder;
    std::optional<std::string> m_old;
};

TEST_F(ScriptEditorDisplayTest, TheExternalEditorsChangesComeBackAndItsFileIsRemoved)
{
    // The editor holds its file until the test has seen the wait, then appends a line.
    TempDir signals;
    const std::string go = (signals.Path() / "go").string();
    // The script polls for the signal file for at most 1500 times 0.02 seconds, about 30 seconds,
    // so it ends even if the test fails first. It removes the signal before appending, which makes
    // the second round wait again.
    FakeEditor editor("i=0; while [ ! -e '" + go + "' ] && [ $i -lt 1500 ]; do sleep 0.02; i=$((i + 1)); done; rm -f '" +
                      go + "'; echo 'edited' >> \"$1\"");
    m_harness.Start();
    ASSERT_TRUE(m_harness.RunUntil(AccountLoginShown)) << m_harness.GetStandardError();
    OpenEditor();
    // Nothing to edit: nothing starts.
    Click("External");
    m_harness.RunPasses(2);
    // The refused click uses up no number either: the first real edit below is still "Script
    // 1.txt".
    EXPECT_FALSE(m_harness.Call([this](GuiManager*) { return m_editor->IsEditingExternally(); }));

    for (const char* expectedName : {"Script 1.txt", "Script 2.txt"})
    {
        // The second round starts from the first one's result, so the contents grow from "first"
        // to one and then two "edited" lines.
        const std::u16string before = Get("Contents").empty() ? u"first\n" : Get("Contents");
        Set("Contents", before);
        Click("External");
        // Read while the edit is running, since the file and its folder are gone once it ends.
        const std::string path = m_harness.Call([this](GuiManager*) { return m_editor->GetTemporaryFilePath(); });
        EXPECT_EQ(std::filesystem::path(path).filename(), expectedName);
        struct stat folder{};
        ASSERT_EQ(::stat(std::filesystem::path(path).parent_path().c_str(), &folder), 0);
        // The mask leaves the permission bits, and 0700 gives access to the owner alone.
        EXPECT_EQ(folder.st_mode & 0777, 0700u) << "a private folder";
        EXPECT_TRUE(m_harness.Call([](GuiManager* manager) { return manager->IsWaiting(); }));
        // Creates the empty signal file and closes it at once. From here on the script may finish
        // at any moment, so everything about the running edit is checked above.
        std::ofstream{go};
        ASSERT_TRUE(m_harness.RunUntil([this](GuiManager*) { return !m_editor->IsEditingExternally(); }));
        EXPECT_EQ(Get("Contents"), before + u"edited\n");
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path()));
        EXPECT_FALSE(m_harness.Call([](GuiManager* manager) { return manager->IsWaiting(); }));
    }
}

TEST_F(ScriptEditorDisplayTest, AFileThatIsNoLongerUtf8EndsTheEditWithOneMessage)
{
    // The octal bytes are FF and FE, neither of which can occur in UTF-8. The single > replaces
    // the whole file.
    FakeEditor editor("printf '\\377\\376' > \"$1\"");
    m_harness.Start();
    ASSERT_TRUE(m_harness.RunUntil(AccountLoginShown)) << m_harness.GetStandardError();
    OpenEditor();
    Set("Contents", u"kept");
    Click("External");
    ASSERT_TRUE(m_harness.RunUntil([this](GuiManager*) { return !m_editor->IsEditingExternally(); }));
    EXPECT_TRUE(WaitForBox(u"Failed to read script back."));
    // More passes after the first message give a second one the chance to appear before they are
    // counted.
    m_harness.RunPasses(3);
    const std::vector<std::u16string> texts = m_harness.Call([](GuiManager* manager) { return MessageBoxTexts(manager); });
    EXPECT_EQ(std::count(texts.begin(), texts.end(), u"Failed to read script back."), 1);
    // A failed read leaves the box as it was before the edit.
    EXPECT_EQ(Get("Contents"), u"kept");
}

} // namespace
} // namespace Corvanth
