// The account and character creation windows and the lost-password window in the whole client
// against the test game server: the checks in their order, the server's refusals, the road on
// to the next login window, and requests that are cancelled while they run.

#include "LoginTestSupport.h"
#include "client/GuiNamedObjects.h"
#include "client/forms/WindowAnchor.h"
#include "client/login/CharacterCreationForm.h"
#include "core/Text.h"
#include "gui/Control.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/controls/RadioBox.h"
#include "gui/controls/TextBox.h"
#include "net/stages/ClientNetService.h"
#include "net/stages/ConnectionStage.h"
#include "net/stages/NetService.h"
#include "net/wire/GameChannels.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Testing;

// Plays through the windows that come before the game, each test with its own client and test
// server. A test first sets how the server answers a kind of request, then fills boxes and clicks
// buttons, waits for the window or message that must follow, and reads back the packets the server
// received. Checks made by the window must leave the client not waiting and the server without a
// packet, while refusals by the server come after a packet. Windows are recognised by a control
// that only the expected one shows, such as "E-mail" or "Sex (Female)".
constexpr int kAccountChannel = kChannelAccountRequest;
constexpr int kCharacterChannel = kChannelCharacterLogin;
constexpr int kCreationChannel = kChannelCharacterCreation;
constexpr int kMailChannel = kChannelFeatureRequest;

// The tests search the desktop for these texts, so they must change together with the client's
// wording.
const char16_t* const kPasswordsDontMatch = u"The two passwords are not the same.";
const char16_t* const kInvalidEmail = u"That is not a valid e-mail address.";
const char16_t* const kAccountExists = u"An account with that name already exists.";
const char16_t* const kCharacterExists = u"A character with that name already exists.";

// Reads one fixed-width text field. It stops at the end of a short packet and strips padding and
// zero bytes from the end only: "Eve" followed by nine spaces in a field of 12 gives "Eve".
// Padding characters that truly end the text are lost too.
std::string Field(const std::vector<std::uint8_t>& payload, std::size_t offset, std::size_t width, char pad)
{
    std::string text;
    for (std::size_t i = offset; i < offset + width && i < payload.size(); ++i)
        text.push_back(static_cast<char>(payload[i]));
    while (!text.empty() && (text.back() == pad || text.back() == '\0'))
        text.pop_back();
    return text;
}

// Returns a copy of everything received on the channel since the server started, so the counts in
// a test include its earlier steps.
std::vector<std::vector<std::uint8_t>> Received(ClientHarness& harness, int channel)
{
    std::vector<std::vector<std::uint8_t>> packets;
    harness.CallServer([&](TestGameServer& server) { packets = server.GetReceivedOn(channel); });
    return packets;
}

bool FocusedBox(ClientHarness& harness, const std::string& box)
{
    return harness.Call([box](GuiManager* manager) { return Focused(manager, Find<TextBox>(manager, box)); });
}

std::u16string TextOf(ClientHarness& harness, const std::string& box)
{
    return harness.Call([box](GuiManager* manager) { return Find<TextBox>(manager, box)->GetText(); });
}

// Waits for the text and also for the client to stop waiting, so that the request behind the
// message is over before the test clicks on.
bool WaitForText(ClientHarness& harness, const std::u16string& text)
{
    return harness.RunUntil([text](GuiManager* manager)
                            { return !manager->IsWaiting() && ShowsText(manager->GetDesktop(), text); });
}

// One window is used for all the refusals, since each of them must leave the typed fields in
// place; the accepted request comes last because it closes the window.
TEST(CreationWindowsDisplayTest, AccountCreationChecksInOrderAndANewAccountLogsInAtOnce)
{
    ClientHarness harness;
    // Refused first, so that the window keeps its fields; accepted later.
    harness.CallServer([](TestGameServer& server)
                       { server.SetResponse(TestRequest::AccountCreation, {TestResponse::Mode::Fixed, 101, {0}}); });
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown));
    Fill(harness, "Name", "Ann");
    harness.Click("New Account");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return Find<TextBox>(manager, "E-mail") != nullptr; }));
    // The name typed at the login is carried over, so the focus starts at the e-mail box.
    EXPECT_EQ(TextOf(harness, "Name"), u"Ann");
    EXPECT_TRUE(FocusedBox(harness, "E-mail"));

    // Every box blank: only the name is emptied and focused; with a name, the next stop.
    harness.Call([](GuiManager* manager) { Find<TextBox>(manager, "Name")->SetText(u"   "); });
    harness.Click("Create");
    EXPECT_TRUE(TextOf(harness, "Name").empty());
    EXPECT_TRUE(FocusedBox(harness, "Name"));
    Fill(harness, "Name", "Ann");
    harness.Click("Create");
    EXPECT_TRUE(FocusedBox(harness, "Password 1"));
    // An incomplete form is stopped in the window, before any request starts.
    EXPECT_FALSE(harness.Call([](GuiManager* manager) { return manager->IsWaiting(); }));

    // One click on Create: what is typed, the message expected and the box focused once the
    // message is closed. A null focus means that it is not checked.
    struct Case
    {
        const char* password2;
        const char* email;
        const char16_t* message;
        const char* focused;
    };
    // Password 1 stays "Abc" throughout, so the first row differs only in case. The addresses fix
    // the rule: an "@" must be there and be neither the first nor the last character, but two in a
    // row are let through.
    const Case cases[] = {
        {"abc", "a@b", kPasswordsDontMatch, "Password 2"}, {"Abc", "@ab", kInvalidEmail, "E-mail"},
        {"Abc", "ab@", kInvalidEmail, "E-mail"},          {"Abc", "ab", kInvalidEmail, "E-mail"},
        {"Abc", "a@b", kAccountExists, nullptr},           {"Abc", "a@@b", kAccountExists, nullptr},
    };
    Fill(harness, "Password 1", "Abc");
    for (const Case& test : cases)
    {
        Fill(harness, "Password 2", test.password2);
        Fill(harness, "E-mail", test.email);
        harness.Click("Create");
        ASSERT_TRUE(WaitForText(harness, test.message)) << test.email;
        // Comparing with a std::string compares the characters, where two plain pointers would
        // compare addresses.
        if (test.email == std::string("@ab"))
            harness.SaveFrame("account-creation");
        // Exactly one box must be open; it has to be closed before the focus and the next row can
        // be tested.
        harness.Call([](GuiManager* manager) { EXPECT_EQ(CloseMessageBoxes(manager), 1); });
        // Once the box is gone the box named is focused, and the fields are kept.
        if (test.focused != nullptr)
        {
            EXPECT_TRUE(FocusedBox(harness, test.focused)) << test.email;
        }
        EXPECT_EQ(TextOf(harness, "Password 2"), FromUtf8(test.password2));
        EXPECT_EQ(TextOf(harness, "E-mail"), FromUtf8(test.email));
    }
    // Only the two addresses that pass the rule reached the server, with the trimmed fields.
    const auto sent = Received(harness, kAccountChannel);
    std::vector<std::string> emails;
    for (const auto& packet : sent)
    {
        // Other kinds of packet may share this channel; the ones wanted here start with a zero
        // byte.
        if (packet.empty() || packet[0] != 0)
            continue;
        // After that byte the fields follow without gaps: the name at 1 and the password at 16, 15
        // bytes each, then the e-mail at 31 with 30 bytes.
        EXPECT_EQ(Field(packet, 1, 15, '\0'), "Ann");
        EXPECT_EQ(Field(packet, 16, 15, '\0'), "Abc");
        emails.push_back(Field(packet, 31, 30, '\0'));
    }
    EXPECT_EQ(emails, (std::vector<std::string>{"a@b", "a@@b"}));

    // Accepted: no box, the account login logs in at once, and the account without characters
    // goes on to the character creation.
    harness.CallServer([](TestGameServer& server)
                       { server.SetResponse(TestRequest::AccountCreation, {TestResponse::Mode::Normal, 0, {}}); });
    // The last row left "a@@b" in the box; the name and the passwords are still there from the
    // loop.
    Fill(harness, "E-mail", "a@b");
    harness.Click("Create");
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        { return Find<RadioBox>(manager, "Sex (Female)") != nullptr && !manager->IsWaiting(); }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(CloseMessageBoxes(manager), 0);
            EXPECT_EQ(Find<TextBox>(manager, "E-mail"), nullptr);
        });
    harness.CallServer(
        [](TestGameServer& server)
        {
            const TestAccount* ann = server.FindAccount("Ann");
            ASSERT_NE(ann, nullptr);
            EXPECT_EQ(ann->password, "Abc");
        });
    EXPECT_EQ(harness.Stop(), 0);
}

// With confirmation required, a created account must not log in by itself, in contrast to the test
// before.
TEST(CreationWindowsDisplayTest, AnAccountThatMustConfirmItsAddressOpensAnEmptyLoginThatSaysSo)
{
    ClientHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown));
    // A service that sends a confirmation mail before the account may log in.
    harness.Call([](GuiManager* manager)
                 { dynamic_cast<ClientNetService&>(*GetNetService(manager)).SetRequiresEmailVerification(true); });
    // Escape, typed into a box of the window, is Cancel: back to an empty account login.
    const auto creationShown = [](GuiManager* manager) { return Find<TextBox>(manager, "E-mail") != nullptr; };
    harness.Click("New Account");
    ASSERT_TRUE(harness.RunUntil(creationShown));
    // The click puts the focus into a text box, so that Escape is tested where a box could swallow
    // it.
    harness.Click("Name");
    harness.Press(SDLK_ESCAPE);
    // Waits for both halves of the change, the creation window gone and the login shown, before it
    // clicks again.
    ASSERT_TRUE(harness.RunUntil([&](GuiManager* manager) { return !creationShown(manager) && AccountLoginShown(manager); }));
    harness.Click("New Account");
    ASSERT_TRUE(harness.RunUntil(creationShown));
    Fill(harness, "Name", "Ann");
    Fill(harness, "Password 1", "Abc");
    Fill(harness, "Password 2", "Abc");
    Fill(harness, "E-mail", "ann@example.org");
    harness.Click("Create");
    ASSERT_TRUE(WaitForText(harness, u"Follow the link in the e-mail we sent you"));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(Find<TextBox>(manager, "E-mail"), nullptr) << "the creation window is gone";
            // The account login already stands behind the message, with its boxes empty although
            // "Ann" was just created.
            ASSERT_NE(Find<TextBox>(manager, "Password"), nullptr);
            EXPECT_TRUE(Find<TextBox>(manager, "Name")->GetText().empty());
            EXPECT_TRUE(Find<TextBox>(manager, "Password")->GetText().empty());
            EXPECT_EQ(CloseMessageBoxes(manager), 1);
        });
    // Nothing logged in: the account exists, and the login waits for the player.
    harness.RunPasses(10);
    EXPECT_TRUE(harness.Call([](GuiManager* manager) { return AccountLoginShown(manager); }));
    EXPECT_EQ(harness.Call([](GuiManager* manager) { return Find<ListBox>(manager, "Character List"); }), nullptr);
    harness.CallServer([](TestGameServer& server) { EXPECT_NE(server.FindAccount("Ann"), nullptr); });
    EXPECT_EQ(harness.Stop(), 0);
}

// Follows an account without characters from its login through a refused creation to an accepted
// one.
TEST(CreationWindowsDisplayTest, CharacterCreationSendsItsFieldsAndANewCharacterLogsInByItself)
{
    ClientHarness harness;
    harness.CallServer(
        [](TestGameServer& server)
        {
            server.AddAccount({"ann", "pw", "ann@example.org", {}});
            // This fixed answer is the one the client reports as a name already taken.
            server.SetResponse(TestRequest::CharacterCreation, {TestResponse::Mode::Fixed, kCharacterChannel, {8}});
        });
    // The name is given on the command line, so only the password has to be typed.
    harness.Start({"-name", "ann"});
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown));
    Fill(harness, "Password", "pw");
    harness.Click("Login");
    // No characters: the creation window opens by itself.
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return Find<RadioBox>(manager, "Sex (Female)") != nullptr && !manager->IsWaiting(); }));
    harness.Click("Create");
    // The blank name is caught in the window, as in the account creation.
    EXPECT_TRUE(FocusedBox(harness, "Name"));
    Fill(harness, "Name", "Eve");
    Fill(harness, "Password 1", "x");
    // The passwords are compared with regard to case, so "x" and "X" do not match.
    Fill(harness, "Password 2", "X");
    harness.Click("Create");
    ASSERT_TRUE(WaitForText(harness, kPasswordsDontMatch));
    harness.Call([](GuiManager* manager) { CloseMessageBoxes(manager); });
    EXPECT_TRUE(FocusedBox(harness, "Password 2"));

    // Both passwords empty: sent with an empty password; the name taken keeps it focused.
    Fill(harness, "Password 1", "");
    Fill(harness, "Password 2", "");
    harness.Click("Sex (Female)");
    harness.Click("Create");
    ASSERT_TRUE(WaitForText(harness, kCharacterExists));
    harness.Call([](GuiManager* manager) { CloseMessageBoxes(manager); });
    EXPECT_EQ(TextOf(harness, "Name"), u"Eve");
    EXPECT_TRUE(FocusedBox(harness, "Name"));
    auto sent = Received(harness, kCreationChannel);
    // One packet only: neither the blank name nor the unequal passwords sent anything.
    ASSERT_EQ(sent.size(), 1u);
    // Name and password take 12 bytes each, padded with spaces, and byte 32 is 1 for the female
    // choice clicked above.
    EXPECT_EQ(Field(sent[0], 0, 12, ' '), "Eve");
    EXPECT_EQ(Field(sent[0], 12, 12, ' '), "");
    EXPECT_EQ(sent[0].at(32), 1);
    harness.Call([](GuiManager* manager) { CloseMessageBoxes(manager); });

    // Accepted: the list is fetched, Eve selected with her password, and the login starts.
    harness.CallServer([](TestGameServer& server)
                       { server.SetResponse(TestRequest::CharacterCreation, {TestResponse::Mode::Normal, 0, {}}); });
    Fill(harness, "Password 1", "x");
    Fill(harness, "Password 2", "x");
    harness.Click("Create");
    // The login packet is polled on the server, because it proves that the client went on by
    // itself: the test clicks nothing after Create.
    ASSERT_TRUE(harness.RunUntil(
        [&](GuiManager*)
        {
            for (const auto& packet : Received(harness, kCharacterChannel))
                if (Field(packet, 0, 12, ' ') == "Eve")
                    return true;
            return false;
        }));
    harness.CallServer(
        [](TestGameServer& server)
        {
            const TestAccount* ann = server.FindAccount("ann");
            ASSERT_NE(ann, nullptr);
            ASSERT_EQ(ann->characters.size(), 1u);
            EXPECT_EQ(ann->characters[0].password, "x");
            // The choice was made before the refusal and not repeated, so this also shows that the
            // window kept it.
            EXPECT_TRUE(ann->characters[0].female);
        });
    EXPECT_EQ(harness.Stop(), 0);
}

// A cancelled request must let go of its window, or an answer that comes later would call into a
// form that is already closed.
TEST(CreationWindowsDisplayTest, CancellingARunningCreationDetachesItsAnswer)
{
    ClientHarness harness;
    harness.CallServer(
        [](TestGameServer& server)
        {
            server.AddAccount({"ann", "pw", "ann@example.org", {}});
            // The server takes the request and never answers, which keeps it running until the
            // test cancels it.
            server.SetResponse(TestRequest::CharacterCreation, {TestResponse::Mode::Silent, 0, {}});
        });
    harness.Start({"-name", "ann"});
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown));
    Fill(harness, "Password", "pw");
    harness.Click("Login");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return Find<RadioBox>(manager, "Sex (Female)") != nullptr && !manager->IsWaiting(); }));
    Fill(harness, "Name", "Eve");
    // The passwords stay empty, which the character creation accepts.
    harness.Click("Create");
    // Once the packet has arrived the request is surely under way, so the cancel cannot come
    // before it.
    ASSERT_TRUE(harness.RunUntil([&](GuiManager*) { return !Received(harness, kCreationChannel).empty(); }));
    harness.Call(
        [](GuiManager* manager)
        {
            ASSERT_TRUE(manager->IsWaiting());
            // The stage is fetched before the cancel, because its events are examined afterwards.
            ConnectionStage* stage = GetNetService(manager)->GetRequestStage();
            ASSERT_NE(stage, nullptr);
            auto* controller = dynamic_cast<CharacterCreationForm*>(GetFormController(Find<Control>(manager, "Form")));
            ASSERT_NE(controller, nullptr);
            controller->OnCancel();
            EXPECT_FALSE(stage->Succeeded().HasHandlers());
            EXPECT_FALSE(stage->Failed().HasHandlers());
            // A late answer reaches nobody.
            SuccessEventArgs success;
            // Raised by hand, since the silent server will send no answer of its own.
            stage->Succeeded().Raise(stage, success);
            EXPECT_EQ(Find<RadioBox>(manager, "Sex (Female)"), nullptr);
        });
    // Back at the character login, which fetches the list again.
    ASSERT_TRUE(harness.RunUntil(CharacterListShown(0)));
    EXPECT_EQ(harness.Stop(), 0);
}

// The window is opened three times: to cancel it, to have a request accepted, and to have the same
// request refused.
TEST(CreationWindowsDisplayTest, LostPasswordChecksTheNameAndGoesBackWhenAccepted)
{
    ClientHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown));
    // Escape is Cancel.
    harness.Click("Get Lost Password");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return Find<Button>(manager, "Send E-mail") != nullptr; }));
    harness.Click("Name");
    harness.Press(SDLK_ESCAPE);
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return Find<Button>(manager, "Send E-mail") == nullptr && AccountLoginShown(manager); }));
    harness.Click("Get Lost Password");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return Find<Button>(manager, "Send E-mail") != nullptr; }));
    // Characters of 256 and above are not admitted.
    harness.Call(
        [](GuiManager* manager)
        {
            auto* name = Find<TextBox>(manager, "Name");
            EXPECT_EQ(name->GetFilter(), u"^S");
            // Text of spaces alone counts as no name: the box is emptied and focused and no
            // request starts.
            name->SetText(u"  ");
        });
    harness.Click("Send E-mail");
    EXPECT_TRUE(TextOf(harness, "Name").empty());
    EXPECT_TRUE(FocusedBox(harness, "Name"));
    EXPECT_FALSE(harness.Call([](GuiManager* manager) { return manager->IsWaiting(); }));

    // Accepted: an empty account login behind the message, and the window is gone.
    Fill(harness, "Name", "guest");
    harness.Click("Send E-mail");
    ASSERT_TRUE(WaitForText(harness, u"Your password is being sent to the e-mail address of the account."));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(Find<Button>(manager, "Send E-mail"), nullptr);
            // The "World" list belongs to the account login, so finding it shows that the client
            // went back there.
            EXPECT_NE(Find<ListBox>(manager, "World"), nullptr);
            EXPECT_TRUE(Find<TextBox>(manager, "Name")->GetText().empty());
            CloseMessageBoxes(manager);
        });

    // Sent already: the box, and the window stays with the name kept and focused.
    harness.Click("Get Lost Password");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return Find<Button>(manager, "Send E-mail") != nullptr; }));
    Fill(harness, "Name", "guest");
    // The same account as before; the server accepted the first request and refuses this repeated
    // one.
    harness.Click("Send E-mail");
    ASSERT_TRUE(WaitForText(harness, u"The password of this account was sent already. Look in your mailbox."));
    harness.Call([](GuiManager* manager) { CloseMessageBoxes(manager); });
    EXPECT_EQ(TextOf(harness, "Name"), u"guest");
    EXPECT_TRUE(FocusedBox(harness, "Name"));
    // The accepted and the refused request both reached the server; the blank name did not.
    EXPECT_EQ(Received(harness, kMailChannel).size(), 2u);
    harness.Call([](GuiManager* manager) { CloseMessageBoxes(manager); });
    EXPECT_EQ(harness.Stop(), 0);
}

// Covers the checks that lie behind the window's own: the service rejects an argument before it
// sends anything, and the window shows the reason.
TEST(CreationWindowsDisplayTest, ArgumentsTheServiceRefusesAreShownAndSendNothing)
{
    ClientHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown));
    // Text set by code passes the boxes' limits and filters; the service refuses it.
    harness.Click("Get Lost Password");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return Find<Button>(manager, "Send E-mail") != nullptr; }));
    // Seventeen letters, more than the service admits for an account name.
    harness.Call([](GuiManager* manager) { Find<TextBox>(manager, "Name")->SetText(u"abcdefghijklmnopq"); });
    harness.Click("Send E-mail");
    ASSERT_TRUE(WaitForText(harness, u"account: Too many characters."));
    harness.Call([](GuiManager* manager) { CloseMessageBoxes(manager); });
    harness.Click("Cancel");
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown));
    harness.Click("New Account");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return Find<TextBox>(manager, "E-mail") != nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            // The euro sign does not fit into a single byte. The other fields are valid, with
            // equal passwords and a proper address, so the window passes the request on and only
            // the service can object.
            Find<TextBox>(manager, "Name")->SetText(u"Ann\u20AC");
            Find<TextBox>(manager, "Password 1")->SetText(u"abc");
            Find<TextBox>(manager, "Password 2")->SetText(u"abc");
            Find<TextBox>(manager, "E-mail")->SetText(u"a@b");
        });
    harness.Click("Create");
    ASSERT_TRUE(WaitForText(harness, u"account: Unicode characters not supported."));
    // The window stays, nothing waits and nothing reached the server.
    EXPECT_EQ(TextOf(harness, "E-mail"), u"a@b");
    // Both channels are checked, one for each of the two windows used above.
    EXPECT_TRUE(Received(harness, kAccountChannel).empty());
    EXPECT_TRUE(Received(harness, kMailChannel).empty());
    EXPECT_EQ(harness.Stop(), 0);
}

} // namespace
} // namespace Corvanth
