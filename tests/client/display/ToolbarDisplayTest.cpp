// The game window and the lower game toolbar in the whole client, through the harness against
// the test game server's sample world: function keys, the chat line and its local commands, the
// session's messages, the toggles and the bars, and the frame of the world with the toolbar.

#include "LoginTestSupport.h"
#include "client/ChatLogDatabase.h"
#include "client/ClientConstants.h"
#include "client/ClientHooks.h"
#include "client/GuiNamedObjects.h"
#include "client/forms/MailMessageItem.h"
#include "client/forms/game/GameWindowEvents.h"
#include "client/forms/game/GameWindowForm.h"
#include "client/forms/game/GameWindowSlots.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/GC.h"
#include "core/TagValue.h"
#include "core/Text.h"
#include "game/model/creatures/Creature.h"
#include "game/session/handlers/GuildResultHandler.h"
#include "game/session/messages/MessageEventArgs.h"
#include "game/view/controls/ObjectQuickAccessItem.h"
#include "game/view/controls/StatusMessageArea.h"
#include "game/view/frame/GameControlBase.h"
#include "gui/controls/Container.h"
#include "gui/controls/ItemDragObject.h"
#include "gui/controls/Picture.h"
#include "net/session/GameSession.h"
#include "net/session/SessionSpriteManager.h"
#include "net/stages/NetService.h"
#include "net/wire/NetSecurity.h"
#include "platform/window/Clipboard.h"
#include "platform/window/VideoWindow.h"
#include "support/client/KeptWindowSlots.h"
#include "support/folders/OwnFolders.h"
#include "world/particles/ParticleSystem.h"
#include "world/sprites/Object.h"
#include "world/sprites/SpriteManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

// Yields null when the running session is not a GameSession. The callers use the result unchecked,
// so it is meant for the time after EnterWorld and before a log-off.
GameSession* SessionOf(GuiManager* manager)
{
    NetService* service = GetNetService(manager);
    return dynamic_cast<GameSession*>(service->FindGameSession());
}

std::u16string StatusLine(LowerGameToolbar* toolbar, std::size_t fromEnd = 0)
{
    StatusMessageArea* area = toolbar->GetStatusArea();
    if (area->GetLineCount() <= fromEnd)
        return u"<none>";
    // The newest line comes first.
    return area->GetLine(fromEnd)->GetText();
}

// Items that are not labels are left out, so the result can be shorter than GetItemCount. The
// order is the list's own, with the oldest line in front and the newest at the back.
std::vector<std::u16string> HistoryTexts(LowerGameToolbar* toolbar)
{
    std::vector<std::u16string> texts;
    ListBox* history = toolbar->GetChatHistory();
    for (std::size_t index = 0; index < history->GetItemCount(); ++index)
        if (auto* label = dynamic_cast<Label*>(history->GetItem(index)))
            texts.push_back(label->GetText());
    return texts;
}

// The bytes carry no terminating zero: "who" gives exactly three. ServerReceived is given them as
// the expected content.
std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// The element is looked up inside the lambda from the harness's manager, so no pointer has to be
// kept between frames. The click also moves the focus to the button, and a test that types
// afterwards must give it back to the chat line first.
void ClickRunMode(ClientHarness& harness)
{
    harness.ClickElement([](GuiManager* manager) -> Element*
                         { return LowerGameToolbar::Find(manager)->GetRunModeButton(); });
}

void ClickAuraMode(ClientHarness& harness)
{
    harness.ClickElement([](GuiManager* manager) -> Element*
                         { return LowerGameToolbar::Find(manager)->GetAuraModeButton(); });
}

// Types the line into the chat line and presses Enter.
void Enter(ClientHarness& harness, const std::string& line)
{
    // The text goes to whatever holds the focus, so the chat line must have it before this is
    // called.
    harness.Type(line);
    harness.Press(SDLK_RETURN);
}

// Both key-down events land in the queue before the next frame takes them.
void PressTwiceInOneFrame(ClientHarness& harness, int key)
{
    // Both presses are pushed within one Call, so no frame can run between them. With two separate
    // Press calls the first would already be handled before the second arrived.
    harness.Call(
        [key](GuiManager*)
        {
            for (int press = 0; press < 2; ++press)
                for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP})
                {
                    SDL_Event event{};
                    event.type = type;
                    // The window is found through the current GL context, so the events name the
                    // same window the client draws in.
                    event.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
                    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
                    event.key.keysym.sym = key;
                    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
                    SDL_PushEvent(&event);
                }
        });
    // Nothing has looked at the queue yet at this point; these passes are what deliver the four
    // events.
    harness.RunPasses(3);
}

// The keys that reach the game view, kept alive as a named object of the GUI manager.
class KeyRecorder final : public virtual GCObject
{
public:
    // Keys are kept in order of arrival. The arguments are only read and not marked as handled, so
    // recording does not change where an event goes next.
    void OnKey(KeyPressEventArgs& args) { keys.push_back(args.GetKey()); }
    std::size_t GetSize() const override { return sizeof(KeyRecorder); }

    std::vector<std::int32_t> keys;

protected:
    // With a protected destructor neither a local variable nor an outside delete compiles, so
    // instances have to come from GC::New and are left to the collector.
    ~KeyRecorder() override = default;
};

// Every test enters the world with a fresh harness and default slots. Tests then put counting
// lambdas into the process-wide slots, drive the client with keys and clicks, and look at the GUI
// inside harness.Call. Those lambdas refer to local variables of the test, so slots and hooks must
// not be carried over into the next one.
class ToolbarDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The slots belong to the process, not to the harness. They are reset before the world is
        // entered, so that the client does not start with a lambda whose captured variables are
        // gone.
        GameWindowSlots::Process() = GameWindowSlots();
        // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on a
        // session and a toolbar being there. TearDown still runs.
        ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();
    }
    void TearDown() override
    {
        // LocalCommands installs a hook that refers to one of its local variables. Clearing it
        // here covers the case where that test ends before its own reset.
        ClientHooks::Process().runScriptTest = nullptr;
    }

    // Declared before the harness, so it is constructed first and destroyed last: the client is
    // already gone when this object goes. It also exists before SetUp overwrites the slots.
    KeptWindowSlots keptSlots;
    ClientHarness harness;
};

// The steps build on each other: the "GM" tag stays on the session once added, the slots stay set,
// and F9 has to come last because it ends the session the other keys need.
TEST_F(ToolbarDisplayTest, GameWindowTakesTheFunctionKeys)
{
    harness.Call(
        [](GuiManager* manager)
        {
            // at() throws if no form is registered under the name. The ASSERT below leaves only
            // this lambda, not the whole test.
            auto* form = dynamic_cast<GameWindowForm*>(manager->GetNamedObjects().at(GameWindowForm::kObjectName));
            ASSERT_NE(form, nullptr);
            GameControlBase* control = form->GetGameControl();
            // Since the view does not accept the focus, the chat line keeps it, and keys meant for
            // the view have to get past the chat line first.
            EXPECT_FALSE(control->HasFlag(Element::AcceptsFocus));
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            EXPECT_EQ(toolbar->GetChatLine()->GetMaxLength(), 240u);
            EXPECT_TRUE(Focused(manager, toolbar->GetChatLine()));
            EXPECT_EQ(toolbar->GetGameControl(), control);
        });

    // Escape clears the chat line first; only the second one asks for the menu.
    int menus = 0;
    GameWindowSlots::Process().openMainMenu = [&menus](GuiManager*) { ++menus; };
    harness.Type("abc");
    harness.Press(SDLK_ESCAPE);
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            EXPECT_EQ(toolbar->GetChatLine()->GetText(), u"");
            EXPECT_TRUE(Focused(manager, toolbar->GetChatLine()));
            // False means there was nothing left to clear. The first Escape used up the text, so
            // the next one finds an empty line and goes on to the menu.
            EXPECT_FALSE(toolbar->ClearChatLine());
        });
    EXPECT_EQ(menus, 0);
    harness.Press(SDLK_ESCAPE);
    EXPECT_EQ(menus, 1);

    // F3, F4 and F7: the guild list, the mailbox and the who line.
    harness.Press(SDLK_F3);
    harness.Press(SDLK_F4);
    harness.Press(SDLK_F7);
    // The messages reach the server some time after the key presses, so each check runs frames
    // until its message is there. F7 uses message 1, the same that carries ordinary chat text,
    // with "who" as the text.
    EXPECT_TRUE(harness.RunUntil([&](GuiManager*) { return ServerReceived(harness, 69, {0}); }));
    EXPECT_TRUE(harness.RunUntil([&](GuiManager*) { return ServerReceived(harness, 100, {0}); }));
    EXPECT_TRUE(harness.RunUntil([&](GuiManager*) { return ServerReceived(harness, 1, Bytes("who")); }));

    // F12 without the "GM" tag opens nothing.
    int gmMenus = 0;
    GameWindowSlots::Process().toggleGmMenu = [&gmMenus](GuiManager*) { ++gmMenus; };
    harness.Press(SDLK_F12);
    EXPECT_EQ(gmMenus, 0);
    // The tag is not taken away again, so the F12 pressed further down also calls toggleGmMenu.
    // gmMenus is compared before that happens.
    harness.Call([](GuiManager* manager) { SessionOf(manager)->AddTag("GM"); });
    harness.Press(SDLK_F12);
    EXPECT_EQ(gmMenus, 1);

    // F1: a help window.
    harness.Press(SDLK_F1);
    harness.Call([](GuiManager* manager) { EXPECT_NE(Find<Element>(manager, "Fighting"), nullptr); });

    // F2 twice in one frame: one screenshot, and its notice as a status line.
    PressTwiceInOneFrame(harness, SDLK_F2);
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        { return StatusLine(LowerGameToolbar::Find(manager)).starts_with(u"Screenshot saved as "); }));
    // The loop above stops at the first notice. These extra passes give a second screenshot the
    // time to report itself, without which the count of one would prove little.
    harness.RunPasses(10);
    std::size_t shots = 0;
    for (const std::u16string& message : harness.GetGameMessages())
        if (message.starts_with(u"Screenshot saved as "))
        {
            // The prefix "Screenshot saved as " is 20 characters long, so substr(20) leaves just
            // the path.
            ++shots;
            // Into the test program's own pictures, never the user's.
            const std::string saved = ToUtf8(message.substr(20));
            EXPECT_TRUE(saved.starts_with(Testing::ProgramFolder().string() + "/")) << saved;
        }
    EXPECT_EQ(shots, 1u);

    // F5 and Shift+F4 ask for the market list; F6 and F10 for their windows.
    int markets = 0;
    int parties = 0;
    int logoffs = 0;
    GameWindowSlots::Process().openMarketList = [&markets](GuiManager*) { ++markets; };
    GameWindowSlots::Process().openPartyOrJoin = [&parties](Element*, GameSession*) { ++parties; };
    GameWindowSlots::Process().openLogoff = [&logoffs](Element*) { ++logoffs; };
    harness.Press(SDLK_F5);
    harness.Press(SDLK_F6);
    harness.Press(SDLK_F10);
    EXPECT_EQ(markets, 1);
    EXPECT_EQ(parties, 1);
    EXPECT_EQ(logoffs, 1);

    // F8, F11 and the arrows reach the game view past the focused, empty chat line; F12 and the
    // handled keys do not.
    auto* recorder = harness.Call(
        [](GuiManager* manager)
        {
            auto* made = GC::New<KeyRecorder>();
            (*manager)["Test Key Recorder"] = made;
            // The subscription is on the game control itself, so a key that the chat line or the
            // form handles earlier does not show up in the recorder.
            LowerGameToolbar::Find(manager)->GetGameControl()->KeyDown().Subscribe<&KeyRecorder::OnKey>(made);
            return made;
        });
    // Six keys are pressed and four are expected: F12 is taken by the GM menu and F3 by the guild
    // list. They sit between the others so that the comparison also checks the order.
    for (int key : {SDLK_F8, SDLK_F11, SDLK_F12, SDLK_F3, SDLK_LEFT, SDLK_UP})
        harness.Press(key);
    harness.Call([recorder](GuiManager*)
                 { EXPECT_EQ(recorder->keys, (std::vector<std::int32_t>{SDLK_F8, SDLK_F11, SDLK_LEFT, SDLK_UP})); });

    // F9: log off; the login screen comes back in the same window with the list fetched again.
    const std::size_t lists = harness.GetListRequestCount();
    // The request count is read before this key, because the login screen may fetch its list as
    // soon as it appears.
    harness.Press(SDLK_F9);
    EXPECT_TRUE(harness.RunUntil(AccountLoginShown)) << harness.GetStandardError();
    EXPECT_GT(harness.GetListRequestCount(), lists);
    // Once logged off there is no toolbar, and Find returns null. Nothing after this point may use
    // the helpers that dereference it.
    harness.Call([](GuiManager* manager) { EXPECT_EQ(LowerGameToolbar::Find(manager), nullptr); });
}

TEST_F(ToolbarDisplayTest, ChatLineSendsAndShowsTheEcho)
{
    // The spaces around the word must not be sent: of nine typed characters the server gets the
    // five of "hello".
    Enter(harness, "  hello  ");
    EXPECT_TRUE(harness.RunUntil([&](GuiManager*) { return ServerReceived(harness, 1, Bytes("hello")); }));
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            const auto texts = HistoryTexts(LowerGameToolbar::Find(manager));
            return std::find(texts.begin(), texts.end(), u"hello") != texts.end();
        }));
    // The chat line empties itself and keeps the line in its own history.
    harness.Call([](GuiManager* manager)
                 { EXPECT_EQ(LowerGameToolbar::Find(manager)->GetChatLine()->GetText(), u""); });
    harness.Call(
        [](GuiManager* manager)
        {
            ChatLogDatabase* log = GetChatLogDatabase(manager);
            // Log entries are written behind the caller's back, so the queue has to be drained
            // first. Reading straight away could miss the line.
            log->WaitForPendingActions();
            bool logged = false;
            // Reading by the current session's identifier keeps a "hello" logged in another
            // session from satisfying the check.
            for (const ChatLogEntry& entry : log->ReadActions(log->GetSessionId()))
                logged = logged || entry.text == u"hello";
            EXPECT_TRUE(logged);
        });

    // A status line never enters the history or the log; a chat line with colour markup does.
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            const std::size_t before = toolbar->GetChatHistory()->GetItemCount();
            // The last argument separates the two kinds: true sends the text to the status area,
            // false makes it a chat line for the history.
            MessageEventArgs status(MessageText::FromPlainText(u"a notice"), "Gold", true);
            SessionOf(manager)->RaiseMessageReceived(status);
            EXPECT_EQ(toolbar->GetChatHistory()->GetItemCount(), before);
            EXPECT_EQ(StatusLine(toolbar), u"a notice");
        });

    // The history keeps the newest 1,000 lines.
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            for (int index = 0; index < 1200; ++index)
            {
                MessageEventArgs line(MessageText::FromPlainText(u"line " + IntToWString(index)), "White", false);
                // All lines are raised within one Call, and the history is read there as well. The
                // limit therefore has to be kept while lines are added, not at the next frame.
                SessionOf(manager)->RaiseMessageReceived(line);
            }
            const std::vector<std::u16string> texts = HistoryTexts(toolbar);
            // This has to be an ASSERT, because back() and front() on an empty vector are
            // undefined.
            ASSERT_EQ(texts.size(), 1000u);
            EXPECT_EQ(texts.back(), u"line 1199");
            EXPECT_EQ(texts.front(), u"line 200");
        });

    // A 241st character is refused.
    harness.Type(std::string(245, 'x'));
    harness.Call([](GuiManager* manager)
                 { EXPECT_EQ(LowerGameToolbar::Find(manager)->GetChatLine()->GetText().size(), 240u); });
}

TEST_F(ToolbarDisplayTest, SessionMessagesAndWindowRequests)
{
    harness.Call(
        [](GuiManager* manager)
        {
            GameSession* session = SessionOf(manager);
            // The key has no text of its own, and the notice still has to appear: it shows the
            // bare placeholder "{}".
            GuildResultEventArgs unknown(MessageText("No.Such.Key"));
            session->RaiseNoticeReceived(unknown);
            EXPECT_TRUE(ShowsText(manager->GetDesktop(), u"{}"));
            EventArgs lost;
            session->RaiseDisconnected(lost);
            EXPECT_TRUE(ShowsText(manager->GetDesktop(), u"The connection to the server was lost."));
        });

    // A filled slot opens its window with the event's model; an empty one reports itself once.
    GCObject* opened = nullptr;
    // The slot index is the number of the session event: RaiseTradeOpened looks in 16,
    // RaiseGuildListOpened in 7 and RaiseBankOpened in 0. Slot 0 is left empty on purpose for the
    // report that is counted below.
    GameWindowSlots::Process().sessionEvents[16] = [&opened](LowerGameToolbar&, Element* parent, GCObject* model)
    {
        EXPECT_NE(parent, nullptr);
        opened = model;
    };
    // A window that fails to open is reported in a box, and the frame goes on.
    GameWindowSlots::Process().sessionEvents[7] = [](LowerGameToolbar&, Element*, GCObject*)
    { throw RuntimeException("guild list broken"); };
    ::testing::internal::CaptureStderr();
    harness.Call(
        [](GuiManager* manager)
        {
            GameSession* session = SessionOf(manager);
            // The session serves as its own model, as an object that is easy to recognise again
            // when the slot passes it on.
            ModelEventArgs trade(session);
            session->RaiseTradeOpened(trade);
            ModelEventArgs bank(session);
            session->RaiseBankOpened(bank);
            // The second request finds the same empty slot and must stay silent, so one report is
            // expected for two calls.
            session->RaiseBankOpened(bank);
            ModelEventArgs guilds(session);
            session->RaiseGuildListOpened(guilds);
            // Reaching this line already shows that the exception was caught on the way out of
            // RaiseGuildListOpened. The box is there at once, without another frame.
            EXPECT_TRUE(ShowsText(manager->GetDesktop(), u"guild list broken"));
        });
    const std::string errors = ::testing::internal::GetCapturedStderr();
    harness.Call([&opened](GuiManager* manager) { EXPECT_EQ(opened, SessionOf(manager)); });
    std::size_t reports = 0;
    // Searching on from at + 1 finds each later occurrence, so the loop counts the reports instead
    // of only showing that there is one.
    for (std::size_t at = errors.find("No window for session event 0."); at != std::string::npos;
         at = errors.find("No window for session event 0.", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << errors;
    EXPECT_NE(errors.find("guild list broken"), std::string::npos) << errors;

    // An error text that is not UTF-8 is shown up to its first broken byte and does not escape;
    // neither does an over-long form, which the lenient decoder refuses too.
    GameWindowSlots::Process().sessionEvents[7] = [](LowerGameToolbar&, Element*, GCObject*)
    { throw RuntimeException("guild list \xff broken"); };
    // The bytes C0 80 are an over-long form of the zero character, which UTF-8 forbids. The space
    // after the escape matters: a hex escape takes as many hex digits as follow, and the "b" of
    // "broken" would be read as one.
    GameWindowSlots::Process().sessionEvents[16] = [](LowerGameToolbar&, Element*, GCObject*)
    { throw RuntimeException("bank \xc0\x80 broken"); };
    ::testing::internal::CaptureStderr();
    harness.Call(
        [](GuiManager* manager)
        {
            GameSession* session = SessionOf(manager);
            ModelEventArgs guilds(session);
            EXPECT_NO_THROW(session->RaiseGuildListOpened(guilds));
            std::vector<std::u16string> texts;
            CollectTexts(manager->GetDesktop(), texts);
            // The text is cut before the byte FF, so it ends with the space. Whole texts are
            // compared, so the earlier box with "guild list broken" does not count even if it is
            // still open.
            EXPECT_EQ(std::count(texts.begin(), texts.end(), u"guild list "), 1);
            ModelEventArgs trade(session);
            EXPECT_NO_THROW(session->RaiseTradeOpened(trade));
        });
    const std::string brokenErrors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(brokenErrors.find("toolbar: a window request failed: bank"), std::string::npos) << brokenErrors;

    // An item icon dropped anywhere on the game area asks for a drop at the view's centre.
    std::vector<ItemCell> drops;
    GameWindowSlots::Process().openDropQuantity = [&drops](LowerGameToolbar&, Element*, ItemDropEventArgs& args)
    { drops.push_back(args.GetCell()); };
    harness.Call(
        [](GuiManager* manager)
        {
            auto* form = dynamic_cast<GameWindowForm*>(manager->GetNamedObjects().at(GameWindowForm::kObjectName));
            GameControlBase* control = form->GetGameControl();
            // The cell comes from this centre by rounding to the nearest whole number: 10.5
            // becomes 11 and 3.4 becomes 3, hence (11, 3, 0) below. Cutting off the fraction would
            // give 10.
            control->SetView(control->GetSpace(), Vector3f{10.5f, 3.4f, 0.0f});
            Object* item = nullptr;
            for (Sprite* sprite : dynamic_cast<SpriteManager*>(SessionOf(manager)->GetSpriteManager())->GetSprites())
                if (auto* object = dynamic_cast<Object*>(sprite); object != nullptr && item == nullptr)
                    item = object;
            ASSERT_NE(item, nullptr);
            // The drop point of 5, 5 lies far from the expected cell's numbers and has no part in
            // them, as only the view's centre decides.
            DragEventArgs drop(PointF{5.0f, 5.0f},
                               GC::New<ItemDragObject>(GC::New<ObjectQuickAccessItem>(manager, item)));
            form->OnDragDrop(drop);
            EXPECT_TRUE(drop.IsHandled());
            // Any other drag is left to the parents.
            DragEventArgs other(PointF{5.0f, 5.0f}, nullptr);
            // A drag without an object must be tolerated and left unhandled, so that a parent can
            // still take it.
            form->OnDragDrop(other);
            EXPECT_FALSE(other.IsHandled());
        });
    // One entry for two drags: the second must not have reached the slot. The ASSERT also guards
    // the access to drops[0].
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0], (ItemCell{11, 3, 0}));

    // A message list's entries carry their messages; the entry of one identifier takes the focus.
    harness.Call(
        [](GuiManager* manager)
        {
            auto* list = GC::New<Container>(manager->GetDesktop());
            auto* plain = GC::New<Container>(list);
            auto* first = GC::New<Container>(list);
            auto* second = GC::New<Container>(list);
            // Tagged integers stand in for messages here, as the functions under test only pass
            // the message object on to the matcher.
            auto* firstMessage = GC::New<IntTagValue>(7);
            auto* secondMessage = GC::New<IntTagValue>(9);
            // The casts give the braced list one common element type, which a range-for needs to
            // deduce it. The entries must accept the focus, or none of them could take it.
            for (Element* entry : {static_cast<Element*>(plain), static_cast<Element*>(first),
                                   static_cast<Element*>(second)})
                entry->SetFlag(Element::AcceptsFocus, true);
            SetMailMessage(first, firstMessage);
            SetMailMessage(second, secondMessage);
            EXPECT_EQ(GetMailMessage(plain), nullptr);
            // The matcher uses the cast's result unchecked, so it must not be called with null.
            // The entry without a message comes first in the list, which means
            // FocusMailMessageItem has to pass over it.
            const MailMessageMatcher matches = [](GCObject* message, std::int64_t id)
            { return dynamic_cast<IntTagValue*>(message)->GetValue() == id; };
            EXPECT_TRUE(FocusMailMessageItem(list, matches, 9));
            // The entries have the indices 0, 1 and 2 in the order they were created, and message
            // 9 hangs on the last one.
            EXPECT_EQ(Element::GetActiveIndex(list), 2u);
            EXPECT_FALSE(FocusMailMessageItem(list, matches, 8));
            // The list is only a probe and is taken off the desktop again, so that it is not part
            // of later frames.
            Element::RemoveChild(manager->GetDesktop(), list);
        });

}

TEST_F(ToolbarDisplayTest, TogglesChangeTheCreatureAndTheServerHearsIt)
{
    ClickRunMode(harness);
    // Switching on and off are two different messages, 30 and 31, with the same single byte. The
    // aura toggle below uses one message, 186, with the new state as its byte.
    EXPECT_TRUE(harness.RunUntil([&](GuiManager*) { return ServerReceived(harness, 30, {81}); }));
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            EXPECT_EQ(toolbar->GetPlayerCreature()->GetIntProperty("Run Mode"), 1);
            EXPECT_TRUE(toolbar->GetRunModeButton()->HasTag("Enabled"));
            // The held run key inverts the shown state.
            toolbar->GetPlayerCreature()->SetIntProperty("Run Desired", 1);
        });
    // The property was set directly on the creature, without a click. The button follows only when
    // frames run.
    harness.RunPasses(2);
    harness.Call([](GuiManager* manager)
                 { EXPECT_FALSE(LowerGameToolbar::Find(manager)->GetRunModeButton()->HasTag("Enabled")); });
    // The key state is taken back before the next click, so that the click works on the plain run
    // mode, which is still 1, and switches it off.
    harness.Call([](GuiManager* manager)
                 { LowerGameToolbar::Find(manager)->GetPlayerCreature()->SetIntProperty("Run Desired", 0); });
    ClickRunMode(harness);
    EXPECT_TRUE(harness.RunUntil([&](GuiManager*) { return ServerReceived(harness, 31, {81}); }));

    ClickAuraMode(harness);
    EXPECT_TRUE(harness.RunUntil([&](GuiManager*) { return ServerReceived(harness, 186, {1}); }));
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            EXPECT_EQ(toolbar->GetPlayerCreature()->GetIntProperty("Safe"), 1);
            EXPECT_TRUE(toolbar->GetAuraModeButton()->HasTag("Enabled"));
        });
    ClickAuraMode(harness);
    EXPECT_TRUE(harness.RunUntil([&](GuiManager*) { return ServerReceived(harness, 186, {0}); }));
}

TEST_F(ToolbarDisplayTest, BarsFollowTheCreature)
{
    // Everything happens in one Call, so no frame can advance the bars with its own elapsed time
    // between two steps. The exact fractions below depend on that.
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            Model::Creature* creature = toolbar->GetPlayerCreature();
            // A full bar is 240 wide. The fallback of 0 applies only if the picture is not
            // attached to a parent.
            const float range = toolbar->GetBarPicture(LowerGameToolbar::Health)->GetParentElement() != nullptr
                                    ? 240.0f
                                    : 0.0f;
            auto width = [](Picture* picture)
            {
                const RectF client = picture->GetClientRectangle();
                return client.right - client.left;
            };
            // No maximum: no value, a bar of one pixel and no regen bar.
            creature->SetIntProperty("Max Energy", 0);
            creature->SetIntProperty("Max Health", 0);
            creature->SetIntProperty("Experience to Next Level", 0);
            toolbar->UpdateBars(0.2f);
            EXPECT_FALSE(toolbar->GetBarFractions(LowerGameToolbar::Health).HasSecondary());
            EXPECT_FALSE(toolbar->GetBarFractions(LowerGameToolbar::Experience).HasPrimary());
            EXPECT_FALSE(toolbar->GetBarFractions(LowerGameToolbar::Energy).HasPrimary());
            // The tolerance of one accepts widths from 0 to 2, while the regen bar must be exactly
            // 0.
            EXPECT_NEAR(width(toolbar->GetBarPicture(LowerGameToolbar::Energy)), 1.0f, 1.0f);
            EXPECT_EQ(width(toolbar->GetRegenPicture(LowerGameToolbar::Energy)), 0.0f);
            // Above the maximum: full at once from no value.
            creature->SetIntProperty("Max Health", 100);
            // 150 of 100 is limited to 1. The bar had no value before, so it takes the target at
            // once instead of gliding to it.
            creature->SetIntProperty("Current Health", 150);
            toolbar->UpdateBars(0.2f);
            EXPECT_FLOAT_EQ(toolbar->GetBarFractions(LowerGameToolbar::Health).GetPrimary(), 1.0f);
            EXPECT_NEAR(width(toolbar->GetBarPicture(LowerGameToolbar::Health)), range, 1.0f);
            // From a half towards full with dt 0.2: three quarters.
            creature->SetIntProperty("Current Health", 50);
            // A very large time step completes the glide, so the bar rests at 50 of 100, which is
            // 0.5, before the next step is measured.
            toolbar->UpdateBars(10000.0f);
            creature->SetIntProperty("Current Health", 100);
            // A step of 0.2 closes half of the remaining gap: from 0.5 towards 1 that is 0.5 + 0.5
            // / 2 = 0.75.
            toolbar->UpdateBars(0.2f);
            EXPECT_NEAR(toolbar->GetBarFractions(LowerGameToolbar::Health).GetPrimary(), 0.75f, 1e-3f);
            // A changed amount to the next level empties the bar for that frame, then it grows.
            creature->SetIntProperty("Experience to Next Level", 100);
            creature->SetIntProperty("Experience", 50);
            toolbar->UpdateBars(0.2f);
            EXPECT_FLOAT_EQ(toolbar->GetBarFractions(LowerGameToolbar::Experience).GetPrimary(), 0.5f);
            // Only the maximum changes, which is taken as a new level. The bar restarts from 0
            // instead of sliding down from 0.5 to the new target of 0.25.
            creature->SetIntProperty("Experience to Next Level", 200);
            toolbar->UpdateBars(0.2f);
            EXPECT_FLOAT_EQ(toolbar->GetBarFractions(LowerGameToolbar::Experience).GetPrimary(), 0.0f);
            // The target is 50 of 200, which is 0.25, and half of the way there from 0 is 0.125.
            toolbar->UpdateBars(0.2f);
            EXPECT_NEAR(toolbar->GetBarFractions(LowerGameToolbar::Experience).GetPrimary(), 0.125f, 1e-3f);
        });
}

TEST_F(ToolbarDisplayTest, WithoutACreatureTheToolbarShowsNothingAndIgnoresClicks)
{
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            GameControlBase* control = toolbar->GetGameControl();
            // The player creature is reached through the active controller, so removing that one
            // leaves the toolbar without a creature while the session goes on.
            control->RemoveController(control->GetActiveController());
            ASSERT_EQ(toolbar->GetPlayerCreature(), nullptr);
            toolbar->UpdateBars(0.2f);
            for (auto bar : {LowerGameToolbar::Health, LowerGameToolbar::Mana, LowerGameToolbar::Energy,
                             LowerGameToolbar::Experience})
            {
                EXPECT_FALSE(toolbar->GetBarFractions(bar).HasPrimary());
                EXPECT_FALSE(toolbar->GetBarFractions(bar).HasSecondary());
            }
            // The handlers are called directly, so the test does not depend on whether the buttons
            // can still be clicked. They have to return without touching the missing creature.
            toolbar->OnRunModeClick();
            toolbar->OnAuraModeClick();
            toolbar->RefreshToggles();
            EXPECT_FALSE(toolbar->GetRunModeButton()->HasTag("Enabled"));
            EXPECT_FALSE(toolbar->GetAuraModeButton()->HasTag("Enabled"));
        });
    // Each of these commands needs the creature's place in the world. Without one they must answer
    // with a status line and not create anything.
    for (const char* line : {"~at", "~ptest5", "~pfxfx3"})
    {
        Enter(harness, line);
        harness.Call([line](GuiManager* manager)
                     { EXPECT_EQ(StatusLine(LowerGameToolbar::Find(manager)), u"No sprite!") << line; });
    }
}

TEST_F(ToolbarDisplayTest, LocalCommands)
{
    struct Case
    {
        const char* line;
        const char16_t* status;
    };
    // An unknown name gets the list of commands, and so do a digit after "fps" and a letter after
    // the digits of "pemit". For " ~STATUS  x" the leading space and the case are ignored, and one
    // space after the name is the separator; the second belongs to the text, so " x" is shown.
    const Case cases[] = {
        {"~", u"Available commands: at, fps, forcegc."},
        {"~xyz", u"Available commands: at, fps, forcegc."},
        {"~fps1", u"Available commands: at, fps, forcegc."},
        {"~status hello world", u"hello world"},
        {"~status", u""},
        {" ~STATUS  x", u" x"},
        {"~pemit12x", u"Available commands: at, fps, forcegc."},
    };
    for (const Case& test : cases)
    {
        Enter(harness, test.line);
        harness.Call([&test](GuiManager* manager)
                     { EXPECT_EQ(StatusLine(LowerGameToolbar::Find(manager)), test.status) << test.line; });
    }

    Enter(harness, "~fps");
    harness.Press(SDLK_RETURN);
    Enter(harness, "~fps");
    harness.Call(
        [](GuiManager* manager)
        {
            // The numbers depend on the machine, so only the fixed words in the middle and at the
            // end are compared.
            const std::u16string line = StatusLine(LowerGameToolbar::Find(manager));
            EXPECT_TRUE(line.find(u" frames per second (") != std::u16string::npos) << ToUtf8(line);
            EXPECT_TRUE(line.ends_with(u" samples)")) << ToUtf8(line);
        });

    struct SeasonCase
    {
        const char* months;
        std::uint16_t value;
    };
    // Twelve months span the whole 16-bit range, so the value is months / 12 * 65536 without its
    // fraction. Three give 16384; twelve give 65536, which wraps to 0; thirteen give 70997, which
    // wraps to 5461; minus one gives -5461, which wraps to 60075.
    for (const SeasonCase& season : {SeasonCase{"3", 16384}, {"6", 32768}, {"12", 0}, {"13", 5461},
                                     {"-1", 60075}, {"1.5", 8192}})
    {
        Enter(harness, std::string("~season ") + season.months);
        harness.Call([&season](GuiManager* manager)
                     { EXPECT_EQ(SessionOf(manager)->GetSeason(), season.value) << season.months; });
    }
    Enter(harness, "~calendar 400");
    harness.Call([](GuiManager* manager) { EXPECT_EQ(SessionOf(manager)->GetCalendarDay(), 400); });
    // An argument that is not a number sets day 0. The 400 set before shows that the value is
    // really replaced and not just left alone.
    Enter(harness, "~calendar x");
    harness.Call([](GuiManager* manager) { EXPECT_EQ(SessionOf(manager)->GetCalendarDay(), 0); });

    // "pemit" starts its one-shot burst at once (particles out, a tenth of a second to live);
    // "ptest" has no burst and runs on. Run inside one frame so that the burst cannot end first.
    for (const char16_t* command : {u"pemit1", u"ptest1"})
        harness.Call(
            [command](GuiManager* manager)
            {
                LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
                // The command is passed directly, without the tilde that marks it in the chat
                // line, and with empty arguments.
                LowerGameToolbar::RunLocalCommand(command, *toolbar, u"");
                auto* sprites = dynamic_cast<SpriteManager*>(SessionOf(manager)->GetSpriteManager());
                PhysicalParticleSystem* system = nullptr;
                // Systems waiting for their removal are skipped, so the one left by the first
                // command is not mistaken for the one made by the second.
                for (Sprite* sprite : sprites->GetSprites())
                    if (auto* found = dynamic_cast<PhysicalParticleSystem*>(sprite); found && !found->IsRemovalPending())
                        system = found;
                ASSERT_NE(system, nullptr) << ToUtf8(command);
                EXPECT_EQ(system->GetCurrentTile(), toolbar->GetPlayerCreature()->GetCurrentTile());
                const bool burst = command == std::u16string(u"pemit1");
                EXPECT_EQ(system->IsStarted(), burst) << ToUtf8(command);
                EXPECT_EQ(system->GetLiveCount() > 0, burst) << ToUtf8(command);
                // The lifetime is looked at only if there is one. For "ptest1" HasLifetime is
                // expected to be false, which makes the whole expression false as burst is.
                EXPECT_EQ(system->HasLifetime() && system->GetRemainingLifetime() <= 0.1f, burst) << ToUtf8(command);
                // The system of "ptest1" would run on by itself, and the marking is also what the
                // search above relies on in the next round.
                system->MarkForRemoval();
            });

    Enter(harness, "~at");
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            const TilePosition& tile = toolbar->GetPlayerCreature()->GetCurrentTile();
            // The expected text uses the creature's actual tile, so the test does not depend on
            // the starting place. It does rely on the creature standing still, with an offset of
            // 0, and on map 1.
            const std::string expected = "At " + std::to_string(tile.x) + ", " + std::to_string(tile.y) + ", " +
                                         std::to_string(tile.z) + ", offset 0, 0, 0, on map 1.";
            EXPECT_EQ(ToUtf8(StatusLine(toolbar)), expected);
        });

    Enter(harness, "~keygen");
    harness.Call(
        [](GuiManager* manager)
        {
            const std::string text = ToUtf8(GetClipboardText());
            // The two labels are followed by 64 hex digits each, 128 together. The ASSERT protects
            // the substr calls below, which throw if the text is too short.
            ASSERT_EQ(text.size(), std::string("Public Key:  \nPrivate Key: ").size() + 128) << text;
            EXPECT_TRUE(text.starts_with("Public Key:  "));
            // The first label takes 13 characters and the second 14 with its line break, so the
            // keys start at 13 and at 13 + 64 + 14 = 91.
            const std::string publicKey = text.substr(13, 64);
            const std::string privateKey = text.substr(13 + 64 + 14, 64);
            EXPECT_EQ(text.substr(13 + 64, 14), "\nPrivate Key: ");
            // The public key is the one the transport derives from the private seed.
            std::uint8_t seed[32];
            // The second half of these 64 bytes is the public key, which is why the encoding below
            // starts at offset 32.
            std::uint8_t signingKey[64];
            // 32 bytes become 64 hex digits, and one more character holds the terminating zero.
            char derived[65] = {};
            NetHexDecode(privateKey.c_str(), sizeof(seed), seed);
            NetDeriveSigningKey(seed, signingKey);
            NetHexEncode(signingKey + 32, 32, derived);
            EXPECT_EQ(std::string(derived), publicKey);
            EXPECT_TRUE(ShowsText(manager->GetDesktop(), u"Key copied to clipboard."));
            // The box took the focus; the chat line gets it back.
            CloseMessageBoxes(manager);
            LowerGameToolbar::Find(manager)->SetChatLine(u"");
        });

    // The speed factor: "fast" and "slow" only for GM accounts, "normal" for all.
    auto factor = [this]
    {
        return harness.Call([](GuiManager* manager)
                            { return LowerGameToolbar::Find(manager)->GetEvents()->GetSpeedFactor(); });
    };
    // The session has no "GM" tag yet, so the command must leave the factor at 1. The tag is added
    // only after this check.
    Enter(harness, "~fast");
    EXPECT_EQ(factor(), 1.0f);
    harness.Call([](GuiManager* manager) { SessionOf(manager)->AddTag("GM"); });
    Enter(harness, "~fast");
    EXPECT_EQ(factor(), 4.0f);
    Enter(harness, "~slow");
    EXPECT_EQ(factor(), 0.25f);
    Enter(harness, "~normal");
    EXPECT_EQ(factor(), 1.0f);

    Enter(harness, "~fastpatch");
    harness.Call([](GuiManager* manager) { EXPECT_TRUE(SessionOf(manager)->HasTag("Fast Patching")); });
    Enter(harness, "~2fps");
    // The number in front of "fps" is the wanted rate, and the delay is its reciprocal in seconds:
    // 1 / 2 = 0.5. Unlike "~fps1", a leading number is part of a valid command.
    harness.Call([](GuiManager* manager) { EXPECT_EQ(manager->GetVideoWindow()->GetFrameDelay(), 0.5f); });

    int previews = 0;
    GameWindowSlots::Process().previewCurrentMap = [&previews](GuiManager*, Sprite* creature)
    {
        EXPECT_NE(creature, nullptr);
        ++previews;
    };
    // The marker tells a hook that was never called from one that was called with empty arguments.
    std::u16string scriptArguments = u"<none>";
    ClientHooks::Process().runScriptTest = [&scriptArguments](GuiManager*, const std::u16string& arguments)
    {
        scriptArguments = arguments;
        return true;
    };
    Enter(harness, "~preview");
    Enter(harness, "~test a b");
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(scriptArguments, u"a b");
    // With no hook set the command must simply do nothing harmful. The hook also refers to a local
    // variable and must not outlive this test.
    ClientHooks::Process().runScriptTest = nullptr;
    Enter(harness, "~test");

    ::testing::internal::CaptureStderr();
    // The statistics go to the standard error output, so only this one command runs while it is
    // captured.
    Enter(harness, "~gc");
    const std::string statistics = ::testing::internal::GetCapturedStderr();
    // The counts change from run to run, so the checks look for the fixed layout around them.
    EXPECT_NE(statistics.find("GC:\n  "), std::string::npos) << statistics;
    EXPECT_NE(statistics.find(" objects\n  "), std::string::npos) << statistics;
}

TEST_F(ToolbarDisplayTest, FrameOfTheWorldWithTheToolbar)
{
    Enter(harness, "hello");
    Enter(harness, "greetings, traveller");
    // Both lines have to be in the history before the picture is taken, or the saved frame would
    // vary with the server's timing.
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return HistoryTexts(LowerGameToolbar::Find(manager)).size() >= 2; }));
    // A coloured line of the server, as a tell or a guild line comes.
    harness.Call(
        [](GuiManager* manager)
        {
            MessageEventArgs line(MessageText::FromPlainText(u"Trader: fine blades for sale"), "PaleGreen", false);
            SessionOf(manager)->RaiseMessageReceived(line);
        });
    // This switches run mode on, which the check of the "Enabled" tag relies on after the frame is
    // saved.
    ClickRunMode(harness);
    // The click focused the button; the chat line takes the next line.
    harness.Call([](GuiManager* manager) { LowerGameToolbar::Find(manager)->SetChatLine(u""); });
    Enter(harness, "~at");
    harness.Call(
        [](GuiManager* manager)
        {
            Model::Creature* creature = LowerGameToolbar::Find(manager)->GetPlayerCreature();
            // The targets are 60 / 90 = 2/3 for health, 50 / 50 = 1 for mana and 100 / 300 = 1/3
            // for experience.
            creature->SetIntProperty("Max Health", 90);
            creature->SetIntProperty("Current Health", 60);
            creature->SetIntProperty("Regen Health", 75);
            creature->SetIntProperty("Max Mana", 50);
            creature->SetIntProperty("Current Mana", 50);
            creature->SetIntProperty("Experience to Next Level", 300);
            creature->SetIntProperty("Experience", 100);
        });
    // The bars glide towards their new values, so enough frames must pass for them to come within
    // 0.01 before the picture is saved.
    harness.RunPasses(40);
    const std::vector<std::uint32_t> frame = harness.SaveFrame("toolbar");
    harness.Call(
        [&frame, this](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            EXPECT_NEAR(toolbar->GetBarFractions(LowerGameToolbar::Health).GetPrimary(), 2.0f / 3.0f, 0.01f);
            EXPECT_NEAR(toolbar->GetBarFractions(LowerGameToolbar::Mana).GetPrimary(), 1.0f, 0.01f);
            EXPECT_NEAR(toolbar->GetBarFractions(LowerGameToolbar::Experience).GetPrimary(), 1.0f / 3.0f, 0.01f);
            EXPECT_TRUE(toolbar->GetRunModeButton()->HasTag("Enabled"));
            EXPECT_TRUE(StatusLine(toolbar).starts_with(u"At "));
            // The health bar's middle is drawn in its red, the regen part beyond it paler.
            const float scale = static_cast<float>(harness.GetFrameWidth()) / manager->GetScreenRectangleF().Width();
            // Reads the pixel on the horizontal middle line of the element, with fraction 0 at its
            // left edge and 1 at its right edge.
            auto pixelAt = [&](Element* element, float fraction)
            {
                const RectF client = element->GetClientRectangle();
                const PointF point = element->ClientToScreen(PointF{
                    client.left + (client.right - client.left) * fraction, (client.top + client.bottom) / 2.0f});
                const int x = static_cast<int>(point.x * scale);
                const int y = static_cast<int>(point.y * scale);
                // The frame is stored row by row, so the index is y * width + x. at() throws for a
                // point beyond the end of the frame instead of reading foreign memory.
                return frame.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(harness.GetFrameWidth()) +
                                static_cast<std::size_t>(x));
            };
            const std::uint32_t health = pixelAt(toolbar->GetBarPicture(LowerGameToolbar::Health), 0.5f);
            const std::uint32_t regen = pixelAt(toolbar->GetRegenPicture(LowerGameToolbar::Health), 0.9f);
            // Red is in the lowest byte of a pixel and green in the next one, so a red bar has the
            // larger lowest byte.
            EXPECT_GT(health & 0xFF, (health >> 8) & 0xFF) << std::hex << health;
            // A paler red contains more green, so the green bytes of the two bars are compared.
            EXPECT_GT((regen >> 8) & 0xFF, (health >> 8) & 0xFF) << std::hex << regen;
        });
}

} // namespace
} // namespace Corvanth
