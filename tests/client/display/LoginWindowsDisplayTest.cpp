// The login windows' presets, refusals and stored defaults, and the message boxes, in the whole
// client against the test game server.

#include "LoginTestSupport.h"
#include "client/forms/FetchControl.h"
#include "client/forms/MessageBox.h"
#include "client/forms/WindowAnchor.h"
#include "client/forms/menus/LoginMenuForm.h"
#include "client/login/AccountLoginForm.h"
#include "client/login/CharacterLoginForm.h"
#include "core/Text.h"
#include "core/system/HexText.h"
#include "core/system/RegistryKey.h"
#include "gui/Control.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "gui/IconHolder.h"
#include "gui/controls/Form.h"
#include "gui/controls/Label.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/TextBox.h"
#include "support/ExpectThrowText.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Testing;

// Covers both sides of the login name's clean-up: a preset given on the command line, and blanks
// standing in the box when Login is clicked. Cutting before trimming matters for the expected
// text: two blanks and a to r make twenty characters, the first fifteen are the blanks and a to m,
// and trimming leaves thirteen letters. Trimming first would have kept a to o.
TEST(LoginWindowsDisplayTest, APresetNameIsCutThenTrimmedAndABlankOneSendsNothing)
{
    ClientHarness harness;
    // Twenty characters: the first fifteen stay, then the blanks around them go.
    harness.Start({"-name", "  abcdefghijklmnopqr"});
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown));
    harness.Call([](GuiManager* manager)
                 { EXPECT_EQ(Find<TextBox>(manager, "Name")->GetText(), u"abcdefghijklm"); });
    harness.Call([](GuiManager* manager) { Find<TextBox>(manager, "Name")->SetText(u"   "); });
    harness.Click("Login");
    // There is no event to wait for when nothing should happen, so the client simply gets ten
    // passes in which a wrongly started login would show up.
    harness.RunPasses(10);
    harness.Call(
        [](GuiManager* manager)
        {
            auto* name = Find<TextBox>(manager, "Name");
            // The box held three blanks before the click, so an empty text shows that the click
            // itself trimmed it. The focus goes back to the box that still has to be filled.
            EXPECT_TRUE(name->GetText().empty());
            EXPECT_TRUE(Focused(manager, name));
            EXPECT_FALSE(manager->IsWaiting());
        });
    EXPECT_EQ(harness.GameServer().GetConnectionCount(), 0);
    EXPECT_EQ(harness.Stop(), 0);
}

// Follows stored defaults through both login windows: the account name fills the first, the
// character name picks a row in the second, and each window then waits at its password box. The
// account and both settings are in place before the client starts, because the account login reads
// its default as it comes up.
TEST(LoginWindowsDisplayTest, TheStoredDefaultsPreselectWithoutLoggingIn)
{
    ClientHarness harness;
    harness.CallServer(
        [](Testing::TestGameServer& server)
        {
            Testing::TestAccount ann{"ann", "pw", "ann@example.org", {}};
            // The order counts: alice becomes row 0 and BOB row 1, so a preselected BOB can't be
            // mistaken for a list that just starts on its first row. Both characters have a
            // password of their own.
            ann.characters.push_back({"alice", "a", false, 0, {}});
            ann.characters.push_back({"BOB", "b", false, 0, {}});
            server.AddAccount(ann);
        });
    // WriteString takes the value first and the name it is stored under second.
    SettingsRegistryKey().WriteString("ann", "Default Account Name");
    // The name of this setting carries the account and a second part, both hex encoded, so each
    // such pair has its own default character.
    const std::string characterValue = "A-" + HexEncode(std::string_view("ann")) + ".S-" +
                                       HexEncode(std::string_view("sample")) + ".Default Character Name";
    // Stored as "Bob" while the account spells it "BOB": the match must ignore case.
    SettingsRegistryKey().WriteString("Bob", characterValue);
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown));
    harness.Call(
        [](GuiManager* manager)
        {
            // "{Default}" read the stored name; the password is focused and nothing was sent.
            EXPECT_EQ(Find<TextBox>(manager, "Name")->GetText(), u"ann");
            EXPECT_TRUE(Focused(manager, Find<TextBox>(manager, "Password")));
        });
    // Typed without a click first, so it only arrives because the password box already has the
    // focus.
    harness.Type("pw");
    harness.Press(SDLK_RETURN);
    harness.Click("Login");
    ASSERT_TRUE(harness.RunUntil(CharacterListShown(2)));
    // The list is already shown here; the extra passes leave time for an unwanted automatic
    // character login to begin before the checks below rule it out.
    harness.RunPasses(5);
    harness.Call(
        [](GuiManager* manager)
        {
            auto* list = Find<ListBox>(manager, "Character List");
            // Row 1 is BOB, found through the stored "Bob".
            EXPECT_EQ(list->GetSelectedIndex(), 1);
            auto* password = Find<TextBox>(manager, "Password");
            EXPECT_FALSE(password->HasFlag(Element::Hidden));
            EXPECT_TRUE(Focused(manager, password));
            EXPECT_FALSE(manager->IsWaiting());
        });
    // A wrong password: the box is emptied and the message names the character.
    harness.Type("x");
    harness.Click("Login");
    // The message uses the spelling of the list, "BOB", not the stored "Bob".
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        { return ShowsText(manager->GetDesktop(), u"The password of BOB is not correct."); }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_TRUE(Find<TextBox>(manager, "Password")->GetText().empty());
            // The refusal leaves the character login open, so the player can try again.
            EXPECT_NE(Find<ListBox>(manager, "Character List"), nullptr);
        });
    EXPECT_EQ(harness.Stop(), 0);
}

// The same key has two meanings, depending on the window shown: over the account login it opens
// the menu and keeps the window, in the character login it goes back to the account login without
// a menu.
TEST(LoginWindowsDisplayTest, EscapeOpensTheMenuOverTheAccountLoginAndLeavesTheCharacterLogin)
{
    ClientHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown));
    // Pressed while a box of the window has the focus, as the player does.
    harness.Click("Name");
    harness.Press(SDLK_ESCAPE);
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return GetLoginMenuMonitor(manager)->IsOpen(); }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_TRUE(AccountLoginShown(manager)) << "the window stays";
            // Closed here so that the check at the end of the test can only find a menu opened by
            // the second Escape.
            GetLoginMenuMonitor(manager)->Close();
        });
    harness.Click("Name");
    harness.Type("guest");
    harness.Click("Password");
    harness.Type("guest");
    harness.Click("Login");
    ASSERT_TRUE(harness.RunUntil(CharacterListShown(1)));
    harness.Press(SDLK_ESCAPE);
    // Both halves are needed: the account login must be back and idle, and the character list must
    // be gone.
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return AccountLoginShown(manager) && Find<ListBox>(manager, "Character List") == nullptr; }));
    EXPECT_FALSE(harness.Call([](GuiManager* manager) { return GetLoginMenuMonitor(manager)->IsOpen(); }));
    EXPECT_EQ(harness.Stop(), 0);
}

TEST(LoginWindowsDisplayTest, MessageBoxesChooseTheirLayoutAndFillPlaceholders)
{
    ClientHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown));
    struct Case
    {
        // Bit 4 wins over bit 2, so 6 gives the same 420 as 4, while 2 alone gives 480. The values
        // without either bit give 320, and of the values tried only 1 makes the box modal.
        std::uint32_t flags;
        float width;
        bool modal;
    };
    // Widths of the tutorial, large and small layouts.
    const Case cases[] = {{6, 420, false}, {4, 420, false}, {2, 480, false},
                          {0, 320, false}, {1, 320, true},  {8, 320, false}};
    for (const Case& test : cases)
    {
        harness.Call(
            [&test](GuiManager* manager)
            {
                Element* box = MessageBox::ShowLocalized(manager->GetDesktop(), "Hello", test.flags);
                // Lays the new box out at once, within this call, so that the rectangle read next
                // has its final width.
                manager->UpdateLayout();
                const RectF rectangle = box->GetClientRectangle();
                EXPECT_FLOAT_EQ(rectangle.right - rectangle.left, test.width) << test.flags;
                EXPECT_EQ(box->HasFlag(Element::Modal), test.modal) << test.flags;
                Element::RemoveChild(manager->GetDesktop(), box);
            });
    }
    harness.Call(
        [](GuiManager* manager)
        {
            Desktop* desktop = manager->GetDesktop();
            // The text is a language key; its entry is looked up first and {Name} in it is then
            // replaced from the list.
            Element* filled = MessageBox::ShowFormatted(desktop, "@lang:CharacterLogin.IncorrectPassword",
                                                        {{u"Name", u"Ann"}}, 0);
            EXPECT_TRUE(ShowsText(filled, u"The password of Ann is not correct."));
            // Without values a placeholder stays as written, while the doubled @@ still becomes a
            // single @.
            Element* unfilled = MessageBox::ShowLocalized(desktop, "Dear {Name}, 50 @@ once", 0);
            EXPECT_TRUE(ShowsText(unfilled, u"Dear {Name}, 50 @ once"));
            // Show takes its text literally, so even the @lang: prefix reaches the screen.
            Element* plain = MessageBox::Show(desktop, u"@lang:Not.Looked.Up", 0);
            EXPECT_TRUE(ShowsText(plain, u"@lang:Not.Looked.Up"));
            EXPECT_THROW(MessageBox::Show(nullptr, u"x", 0), NullPointerException);
            EXPECT_THROW(MessageBox::ShowLocalizedForForm(nullptr, "x", 0), NullPointerException);
            // Beside a form: under the form's parent, not inside the form.
            auto* entry = GC::New<ManagerIconHolder>(manager);
            // The group is set before any box is shown for this form, as the boxes below are
            // expected to carry it. The filled message box serves as the form here.
            dynamic_cast<Form*>(filled)->SetGroup(entry);
            Element* beside = MessageBox::ShowLocalizedForForm(filled, "Beside", 0);
            EXPECT_EQ(beside->GetParentElement(), desktop);
            // Every box shown for a form joins the form's window entry.
            for (Element* box : {beside, MessageBox::ShowForForm(filled, u"Plain", 0),
                                 MessageBox::ShowFormattedForForm(filled, "{A}", {{u"A", u"a"}}, 0)})
                EXPECT_EQ(box->GetWindowGroup(), entry);
        });
    harness.SaveFrame("message-boxes");
    EXPECT_EQ(harness.Stop(), 0);
}

// FetchControl has to fail the same way for a control of another type as for one that does not
// exist, with a message naming layout, type and name. "Message" is a Label, so asking for it as a
// TextBox covers the first case.
TEST(LoginWindowsDisplayTest, AMissingControlNamesTheLayoutTypeAndName)
{
    ClientHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown));
    harness.Call(
        [](GuiManager* manager)
        {
            const ElementKeyMap keys =
                Element::FromFile("Gui/Forms/Message Box/Layout (small).xml", manager->GetDesktop());
            EXPECT_NE(FetchControl<Label>(keys, "Gui/Forms/Message Box/Layout (small).xml", "Message"),
                      nullptr);
            // Another type, and no such control.
            ExpectThrowText<RuntimeException>(
                [&] { FetchControl<TextBox>(keys, "Gui/Forms/Message Box/Layout (small).xml", "Message"); },
                "Layout 'Gui/Forms/Message Box/Layout (small).xml' has no TextBox named 'Message'.");
            ExpectThrowText<RuntimeException>(
                [&] { FetchControl<ListBox>(keys, "Gui/Forms/Message Box/Layout (small).xml", "World"); },
                "Layout 'Gui/Forms/Message Box/Layout (small).xml' has no ListBox named 'World'.");
        });
    EXPECT_EQ(harness.Stop(), 0);
}

} // namespace
} // namespace Corvanth

namespace Corvanth
{
namespace
{

using namespace Testing;

// Takes the account login away while its request is still running. The client must stop waiting at
// once, although no answer has come.
TEST(LoginWindowsDisplayTest, RemovingAWaitingWindowDetachesItsRequestAndEndsTheWait)
{
    ClientHarness harness;
    harness.CallServer(
        [](TestGameServer& server) {
            // Set before the client starts, so the login request stays unanswered and the wait
            // lasts until the window is removed.
            server.SetResponse(TestRequest::AccountLogin, {TestResponse::Mode::Silent, 0, {}});
        });
    harness.Start({"-name", "guest"});
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown));
    harness.Click("Password");
    harness.Type("guest");
    harness.Click("Login");
    // The text after the check is built only when it fails: it lists the labels on the desktop,
    // separated by bars, to show what the client displayed instead of waiting.
    ASSERT_TRUE(
        harness.RunUntil([](GuiManager* manager) { return manager->IsWaiting(); }))
        << harness.Call(
               [](GuiManager* manager)
               {
                   std::vector<std::u16string> texts;
                   CollectTexts(manager->GetDesktop(), texts);
                   std::string all;
                   for (const auto& text : texts)
                       all += ToUtf8(text) + "|";
                   return all;
               });
    harness.Call(
        [](GuiManager* manager)
        {
            auto* form = dynamic_cast<Control*>(Find<Control>(manager, "Form"));
            auto* controller = dynamic_cast<AccountLoginForm*>(GetFormController(form));
            ASSERT_NE(controller, nullptr);
            // Called directly on the controller and checked within the same call, so the wait has
            // to end during OnLostPassword itself and not in a later pass.
            controller->OnLostPassword();
            EXPECT_FALSE(manager->IsWaiting());
            EXPECT_EQ(Find<ListBox>(manager, "World"), nullptr);
        });
    EXPECT_EQ(harness.Stop(), 0);
}

// Opens the character login with no login behind it and expects to land in a new account login
// with a message, not in an empty character list.
TEST(LoginWindowsDisplayTest, ACharacterWindowWithoutItsAccountLoginStartsOver)
{
    ClientHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown));
    harness.Call(
        [](GuiManager* manager)
        {
            Element* accountForm = Find<Control>(manager, "Form");
            // With the old window gone, the "Name" box found below can only belong to an account
            // login opened afterwards.
            Element::RemoveChild(manager->GetDesktop(), accountForm);
            // No account login has happened in this chain.
            CharacterLoginForm::OpenEmpty(manager->GetDesktop(), true);
            EXPECT_EQ(Find<ListBox>(manager, "Character List"), nullptr);
            EXPECT_NE(Find<TextBox>(manager, "Name"), nullptr);
            EXPECT_TRUE(ShowsText(manager->GetDesktop(), u"The server could not be reached."));
            EXPECT_FALSE(manager->IsWaiting());
        });
    EXPECT_EQ(harness.Stop(), 0);
}

} // namespace
} // namespace Corvanth
