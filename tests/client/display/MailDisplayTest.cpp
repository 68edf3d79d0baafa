// The post office in the whole client, through the harness against the test game server with a
// mailbox for "Newcomer": the list the server sends opens the message list, letters open and
// give up their attachments as the server allows, and letters written in the compose window
// leave on channel 100 with the server's answer deciding whether the window closes.

#include "LoginTestSupport.h"
#include "client/forms/MailMessageItem.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "client/forms/mail/PostOfficeComposeForm.h"
#include "client/forms/mail/PostOfficeMessageListForm.h"
#include "client/forms/mail/PostOfficeReadForm.h"
#include "client/forms/social/TradingForm.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/storage/StorageObject.h"
#include "game/model/items/ItemData.h"
#include "game/session/models/ItemCells.h"
#include "game/view/controls/OwnPlayerText.h"
#include "game/view/controls/ItemQuickAccessItem.h"
#include "game/view/controls/ObjectQuickAccessItem.h"
#include "gui/controls/CheckBox.h"
#include "gui/controls/Grid.h"
#include "gui/controls/ItemDragObject.h"
#include "gui/controls/Picture.h"
#include "gui/controls/QuickAccessTarget.h"
#include "gui/controls/SButton.h"
#include "gui/controls/SForm.h"
#include "net/models/MailMessageModel.h"
#include "net/models/MessageListModel.h"
#include "net/session/GameSession.h"
#include "net/session/SessionSpriteManager.h"
#include "net/stages/NetService.h"
#include "net/wire/GameChannels.h"
#include "support/gameserver/TestMailbox.h"
#include "world/sprites/Object.h"
#include "world/sprites/SpriteManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <locale>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

// Each test plays both ends of the conversation. Work given to CallServer gets the game server and
// sets up letters or prepared replies, while work given to Call gets the GuiManager and drives or
// inspects the windows. RunUntil joins the two: it waits for a window, a box or a request count
// before the next step relies on it. Things that must not happen are tested by running some passes
// and then looking again. Windows are looked up by the type of their controller, and packets are
// compared byte for byte.
constexpr int kMailChannel = kChannelFeatureRequest;
constexpr int kInventoryChannel = kChannelInventory;
// Letters are filed under this name, so it has to be the character that EnterWorld brings into the
// world; otherwise the list would not hold them.
constexpr const char* kCharacter = "Newcomer";

// The digit grouping of en_US, whatever the machine has installed.
class EnglishGrouping final : public std::numpunct<wchar_t>
{
protected:
    // Only the separator and the grouping differ from the classic locale, so 250075 comes out as
    // 250,075.
    wchar_t do_thousands_sep() const override { return L','; }
    // The string holds the group size as a character value, three, and not the digit '3'. The last
    // size repeats, so 10000000 is cut into 10,000,000.
    std::string do_grouping() const override { return "\3"; }
};

// The window controller of type T shown anywhere on the desktop, or null.
template <typename T>
T* FindWindow(Element* element)
{
    // The element itself is tried before its children, depth first. With two windows of one type
    // open, the first in child order wins, so a test that needs a particular one has to compare
    // pointers.
    if (auto* window = dynamic_cast<T*>(GetFormController(element)))
        return window;
    for (std::size_t index = 0; index < element->GetChildCount(); ++index)
        if (T* found = FindWindow<T>(element->GetChild(index)))
            return found;
    return nullptr;
}

// Starts at the desktop on each call, so the answer is as of now. Tests wait for a window to open
// or close by asking again until the result changes between null and non-null.
template <typename T>
T* FindWindow(GuiManager* manager)
{
    return FindWindow<T>(manager->GetDesktop());
}

// The texts of the message boxes (forms without a controller) under the element.
void CollectBoxTexts(Element* element, std::vector<std::u16string>& texts)
{
    // Windows with a controller are searched too, so a box nested inside one is found. A box is
    // handed whole to CollectTexts and not walked a second time. The starting element itself is
    // not tested.
    for (std::size_t index = 0; index < element->GetChildCount(); ++index)
    {
        Element* child = element->GetChild(index);
        if (dynamic_cast<Form*>(child) != nullptr && GetFormController(child) == nullptr)
            CollectTexts(child, texts);
        else
            CollectBoxTexts(child, texts);
    }
}

// The text has to equal one collected text completely; a box that merely contains it within a
// longer sentence does not count.
bool BoxShows(GuiManager* manager, const std::u16string& text)
{
    std::vector<std::u16string> texts;
    CollectBoxTexts(manager->GetDesktop(), texts);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Returns how many boxes were taken away, so a test can also check that exactly one, or none, was
// showing.
int CloseBoxes(Element* element)
{
    int closed = 0;
    // Runs from the last child to the first, because removing a child moves the later ones down.
    // The test comes before the decrement, so three children give 2, 1, 0 and an empty element
    // gives no round at all instead of an unsigned wrap.
    for (std::size_t index = element->GetChildCount(); index-- > 0;)
    {
        Element* child = element->GetChild(index);
        if (dynamic_cast<Form*>(child) != nullptr && GetFormController(child) == nullptr)
        {
            // Takes the box straight out of the tree, without clicking any of its buttons.
            Element::RemoveChild(element, child);
            ++closed;
        }
        else
            closed += CloseBoxes(child);
    }
    return closed;
}

// The inventory objects of the own character, in the order of their cells.
std::vector<Object*> InventoryObjects(GuiManager* manager)
{
    std::vector<Object*> objects;
    for (Sprite* sprite : dynamic_cast<SpriteManager*>(GetGameSession(manager)->GetSpriteManager())->GetSprites())
        if (auto* object = dynamic_cast<Object*>(sprite); ItemCells::IsInInventory(object))
            objects.push_back(object);
    // The sort makes an index mean something whatever order the sprite manager holds. The codes
    // are read at the moment of the call, so take both objects close together if their relation
    // matters.
    std::sort(objects.begin(), objects.end(), [](Object* a, Object* b)
              { return ItemCells::InventoryCodeOf(a) < ItemCells::InventoryCodeOf(b); });
    return objects;
}

// The element is the active one of each container from the ancestor down: it has the focus
// within the ancestor, whether or not a message box over it holds the keyboard now.
bool IsActiveWithin(Element* element, Element* ancestor)
{
    // Climbs from the element towards the ancestor and needs every step to be the active child. An
    // element compared with itself passes without any check.
    for (Element* child = element; child != ancestor; child = child->GetParentElement())
    {
        Element* parent = child->GetParentElement();
        // The top of the tree was reached without meeting the ancestor: the element lies outside
        // it or has been removed.
        if (parent == nullptr)
            return false;
        // An exception from the index lookups counts as not active, so that the caller's EXPECT
        // reports it instead of the test ending in an exception.
        try
        {
            if (Element::GetActiveIndex(parent) != Element::IndexOf(child, parent))
                return false;
        }
        catch (const std::exception&)
        {
            return false;
        }
    }
    return true;
}

// An item icon that counts its own uses, so that a test sees whether a slot let it run.
class CountingItem final : public ObjectQuickAccessItem
{
public:
    // The counter is borrowed from the test and has to live as long as the item may be used.
    CountingItem(GuiManager* manager, Object* object, int* uses) : ObjectQuickAccessItem(manager, object), m_uses(uses)
    {
    }
    // Does not call the base class, so even an unwanted use only raises the counter and leaves the
    // object alone.
    void Use() override { ++*m_uses; }
    // This class adds a field to its base, so it reports its own size.
    std::size_t GetSize() const override { return sizeof(CountingItem); }

private:
    int* m_uses;
};

// Hands the drop directly to the slot, with no mouse involved. True needs both a change and this
// very item in the slot, so dropping the item a slot already holds gives false. Items are compared
// by pointer: a second icon for the same object is a different item.
bool DropOn(QuickAccessTarget* slot, QuickAccessItem* item)
{
    QuickAccessItem* before = slot->GetItem();
    DragEventArgs drop(PointF{2.0f, 2.0f}, GC::New<ItemDragObject>(item));
    slot->OnDragDrop(drop);
    return slot->GetItem() != before && slot->GetItem() == item;
}

// Null stands for an empty slot as well as for one that holds another kind of item.
Model::ItemData* ShownItem(QuickAccessTarget* slot)
{
    auto* item = dynamic_cast<ItemQuickAccessItem*>(slot->GetItem());
    return item != nullptr ? item->GetItem() : nullptr;
}

// Recommended prices for the two inventory items that GiveTwoItems sends: 1,000 for the first,
// 10,000,000 for the second.
void PriceTwoItems(GuiManager* manager)
{
    // The fatal assertions here only leave this function. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE so that they stop as well.
    const std::vector<Object*> objects = InventoryObjects(manager);
    ASSERT_EQ(objects.size(), 2u);
    const std::int32_t prices[] = {1000, 10'000'000};
    for (std::size_t index = 0; index < 2; ++index)
    {
        auto* data = dynamic_cast<Model::ItemData*>(objects[index]->GetItemData());
        ASSERT_NE(data, nullptr);
        // The price is what the postage is worked out from: the tests expect 75 for the first item
        // and 250,000 for the second. It has to be set before an item is dropped into a slot.
        data->GetStorageObject()->SetInteger("Recommended Price", prices[index]);
    }
}

// Every test gets a new fixture, and with it its own client, server and mailbox. The list rows
// follow the order in which the letters are added: row 0 is letter 5, unread and without items;
// row 1 is letter 6, read and with two items; row 2 is letter 300, whose texts look like language
// keys and whose date is no date.
class MailDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The classic locale groups no digits, so the facet is added for the postage texts. The
        // locale object owns the facet and deletes it; no delete belongs here.
        SetUserLocale(std::locale(std::locale::classic(), new EnglishGrouping));
        harness.CallServer(
            [this](TestGameServer& server)
            {
                // The pointer is kept for OnMailbox, which later changes the answers of this same
                // mailbox.
                mailbox = &TestMailbox::Install(server);
                mailbox->AddLetter(kCharacter, {.id = 5, .sender = "Ann", .subject = "Hi", .body = "Come by.",
                                                .date = "2019-07-09 08:07:00", .read = false});
                TestLetter parcel{.id = 6, .sender = "Bob", .subject = "Your sword", .body = "Here.",
                                  .date = "2021-11-15 12:00:00", .read = true};
                // Slots 0 and 2 are filled and slot 1 stays empty between them, so a window that
                // closed the gap would fail the tests.
                parcel.items[0] = ItemFields{.objectNumber = 1};
                parcel.items[2] = ItemFields{.objectNumber = 2};
                mailbox->AddLetter(kCharacter, parcel);
                // The id 300 does not fit into one byte, unlike those of the other two letters.
                mailbox->AddLetter(kCharacter, {.id = 300, .sender = "Cy", .subject = "@lang:Trading.Agree",
                                                .body = "@lang:Trading.Title", .date = "soon", .read = true});
            });
        // A fatal failure here makes GoogleTest skip the test body, yet TearDown still runs and
        // stops the harness.
        ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();
    }
    void TearDown() override
    {
        // The client stops first, so the locale does not change under its open windows. Going back
        // to the classic locale keeps the grouping from reaching later tests.
        harness.Stop();
        SetUserLocale(std::locale::classic());
    }

    std::vector<ScriptBytes> MailRequests()
    {
        // Gives a copy of what the server has received on the channel so far. Nothing is cleared
        // between calls, so counts only grow within a test, and tests compare them with a running
        // total.
        std::vector<ScriptBytes> packets;
        // The lambda fills a local by reference, which relies on CallServer returning only after
        // the work is done.
        harness.CallServer([&](TestGameServer& server) { packets = server.GetReceivedOn(kMailChannel); });
        // The session's own chat-notification request is no mail.
        std::erase_if(packets, [](const ScriptBytes& packet) { return packet == ScriptBytes{68}; });
        return packets;
    }
    std::size_t CountRequests(const ScriptBytes& packet)
    {
        // Only a packet equal in every byte counts, so a request for another letter or slot is not
        // mixed in.
        const auto packets = MailRequests();
        return static_cast<std::size_t>(std::count(packets.begin(), packets.end(), packet));
    }
    std::size_t CountSends()
    {
        const auto packets = MailRequests();
        // A first byte of 3 marks a written letter, whatever its content. The test for emptiness
        // has to stand before the access to p[0].
        return static_cast<std::size_t>(
            std::count_if(packets.begin(), packets.end(), [](const ScriptBytes& p) { return !p.empty() && p[0] == 3; }));
    }
    void SendMail(const ScriptBytes& payload)
    {
        // Sends a reply without any request behind it, which lets a test choose the moment at
        // which an answer arrives.
        harness.CallServer([&](TestGameServer& server) { server.SendToGame(kChannelFeatureReply, payload); });
    }
    void OnMailbox(const std::function<void(TestMailbox&)>& work)
    {
        // The mailbox belongs to the server side, so tests change it only within CallServer.
        harness.CallServer([&](TestGameServer&) { work(*mailbox); });
    }
    // Asks for the mailbox as the toolbar does and waits for its window.
    void OpenMailbox()
    {
        // The ASSERT below ends only this helper. Tests therefore call it through
        // ASSERT_NO_FATAL_FAILURE, or they would go on with no window open.
        harness.Call([](GuiManager* manager) { GetGameSession(manager)->OpenMailbox(); });
        ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                     { return FindWindow<PostOfficeMessageListForm>(manager) != nullptr; }));
    }
    // Opens the letter of the open message list's row and waits for its reading window.
    void OpenLetter(std::int32_t row)
    {
        // Needs the message list open, and no reading window left over: the wait below accepts any
        // reading window, so an old one would end it before the new letter is there. The row
        // counts from zero, so row 1 is letter 6.
        harness.Call(
            [row](GuiManager* manager)
            {
                auto* window = FindWindow<PostOfficeMessageListForm>(manager);
                window->GetMessageList()->SetSelectedIndex(row);
                window->OpenChosen();
            });
        ASSERT_TRUE(
            harness.RunUntil([](GuiManager* manager) { return FindWindow<PostOfficeReadForm>(manager) != nullptr; }));
    }
    // Two items in the inventory, cells 8 and 9, once the client holds them.
    void GiveTwoItems()
    {
        // Both records travel in one payload, one after the other. The wait is for exactly two
        // objects, which presumes an inventory that was empty before.
        harness.CallServer(
            [](TestGameServer& server)
            {
                server.SendToGame(kInventoryChannel, InventoryRecord(8, ItemFields{.objectNumber = 1}) +
                                                         InventoryRecord(9, ItemFields{.objectNumber = 2}));
            });
        ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return InventoryObjects(manager).size() == 2; }));
    }
    PostOfficeComposeForm* OpenCompose(const std::u16string& recipient, const std::u16string& subject)
    {
        // Opens the window directly, without the mailbox list. The returned pointer lets a test
        // look at the window's fields later without searching for it again.
        return harness.Call(
            [&](GuiManager* manager)
            {
                return PostOfficeComposeForm::Open(LowerGameToolbar::Find(manager)->GetParent(), recipient, subject,
                                                   GetGameSession(manager)->OpenPostOffice());
            });
    }
    // Clicks the element that the locator picks from the shown window of type T.
    template <typename T>
    void ClickIn(const std::function<Element*(T*)>& locate)
    {
        // The window is looked up when the click is made and not when ClickIn is called. It has to
        // be open by then, since the result of FindWindow goes to the locator without a test for
        // null.
        harness.ClickElement([locate](GuiManager* manager) { return locate(FindWindow<T>(manager)); });
    }

    ClientHarness harness;
    // Not owned here; SetUp points it at the mailbox installed in the server.
    TestMailbox* mailbox = nullptr;
};

// Controls of the compose window by name, for the clicks.
Element* ComposeSend(PostOfficeComposeForm* window)
{
    // A plain function, so that it can be handed to ClickIn as the locator wherever Send is
    // clicked.
    return window->FindControl("Send");
}

// Goes the whole way by mouse and keyboard, from the list's Compose button to Send, and then
// checks the packet and the closing of the window. The mailbox keeps its own answer here, since no
// reply has been set.
TEST_F(MailDisplayTest, ComposeWritesTheLetterOnChannel100AndClosesWhenSent)
{
    ASSERT_NO_FATAL_FAILURE(OpenMailbox());
    harness.Click("Compose");
    ASSERT_TRUE(
        harness.RunUntil([](GuiManager* manager) { return FindWindow<PostOfficeComposeForm>(manager) != nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            auto* window = FindWindow<PostOfficeComposeForm>(manager);
            EXPECT_EQ(window->GetRecipientBox()->GetText(), u"");
            // Without attachments the postage is 0.
            EXPECT_EQ(window->GetPostageLabel()->GetText(), u"0");
        });
    ClickIn<PostOfficeComposeForm>([](PostOfficeComposeForm* window) { return window->GetRecipientBox(); });
    harness.Type("Bob");
    ClickIn<PostOfficeComposeForm>([](PostOfficeComposeForm* window) { return window->GetSubjectBox(); });
    harness.Type("Hi");
    ClickIn<PostOfficeComposeForm>([](PostOfficeComposeForm* window) { return window->GetMessageBox(); });
    harness.Type("Yo");
    ClickIn<PostOfficeComposeForm>(ComposeSend);
    // The packet has to have arrived before it is read: back() on an empty list would be
    // undefined.
    ASSERT_TRUE(harness.RunUntil([this](GuiManager*) { return CountSends() == 1; }));
    // After the 3 come four zeros, as no item is attached. 02 03 02 match the lengths of subject,
    // recipient and message, whose texts follow in that order: 48 69 is Hi, 42 6F 62 is Bob, 59 6F
    // is Yo. A zero ends the packet.
    EXPECT_EQ(MailRequests().back(), (ScriptBytes{0x03, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0x02, 0x00, 0x48, 0x69,
                                                  0x42, 0x6F, 0x62, 0x59, 0x6F, 0x00}));
    // Reply 5: the window goes and the busy state with it.
    EXPECT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return FindWindow<PostOfficeComposeForm>(manager) == nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_FALSE(manager->IsWaiting());
            EXPECT_EQ(manager->GetCursorName(), "Default");
        });
}

// One window lives through all the refusals, which in itself shows that a failed send leaves it
// usable. The counter of sends runs along, so that an extra or a missing packet shows up in the
// round that caused it.
TEST_F(MailDisplayTest, ComposeRefusalsShowTheirTextAndKeepTheLetter)
{
    PostOfficeComposeForm* window = OpenCompose(u"Bob", u"Hi");
    // Recipient and subject given: the message is next.
    harness.Call([window](GuiManager* manager) { EXPECT_TRUE(Focused(manager, window->GetMessageBox())); });

    struct Case
    {
        ScriptBytes reply;
        std::u16string shown;
        bool focusesRecipient;
    };
    // The first byte of a reply picks the text, and after 27 the text itself follows. Replies 6
    // and 14 concern the recipient and therefore move the focus to that box; the others leave it
    // where it was.
    const std::vector<Case> cases = {
        {{6}, u"You cannot send mail to yourself.", true},
        {{14}, u"There is no character of that name.", true},
        {{7}, u"You cannot afford the postage.", false},
        // The server's own text, shown as it came even where it looks like a language key.
        {ScriptBytes{27} + Latin1("@lang:Trading.Agree"), u"@lang:Trading.Agree", false},
        // Server texts are Latin-1: a byte above 0x7F is its own character.
        {ScriptBytes{27} + Latin1("Bo\xEEte pleine \xB7 @"), u"Bo\u00EEte pleine \u00B7 @", false},
    };
    std::size_t sends = 0;
    for (const Case& refusal : cases)
    {
        SCOPED_TRACE(Hex(refusal.reply));
        // The answer has to be in place before the send, as the mailbox uses it for the next
        // letter that arrives.
        OnMailbox([&](TestMailbox& box) { box.SetSendReply(refusal.reply); });
        // Sent as Enter would, so that the focus stays where it was.
        harness.Call(
            [window](GuiManager*)
            {
                // The subject box is made active in every round. Without this the focus left by an
                // earlier refusal could pass for the effect of this one.
                Element::FocusChild(window->GetSubjectBox()->GetParentElement(), window->GetSubjectBox());
                window->Send();
            });
        ++sends;
        ASSERT_TRUE(harness.RunUntil([&](GuiManager* manager) { return BoxShows(manager, refusal.shown); }));
        harness.Call(
            [&](GuiManager* manager)
            {
                // The count runs over the whole test, so the third case expects 3 and not 1.
                EXPECT_EQ(CountSends(), sends);
                EXPECT_FALSE(manager->IsWaiting());
                EXPECT_EQ(manager->GetCursorName(), "Default");
                EXPECT_EQ(FindWindow<PostOfficeComposeForm>(manager), window);
                EXPECT_EQ(window->GetMessageBox()->GetText(), u"");
                EXPECT_EQ(window->GetRecipientBox()->GetText(), u"Bob");
                // Asks for the active element within the form and not for the keyboard focus,
                // since the message box is still open over the window.
                EXPECT_EQ(IsActiveWithin(window->GetRecipientBox(), window->GetForm()), refusal.focusesRecipient);
                EXPECT_EQ(IsActiveWithin(window->GetSubjectBox(), window->GetForm()), !refusal.focusesRecipient);
                // Exactly one box per refusal. It is also closed here, so that the next round's
                // wait cannot be met by a box from this one.
                EXPECT_EQ(CloseBoxes(manager->GetDesktop()), 1);
            });
    }

    // A recipient of blanks: emptied and focused, nothing sent, no box.
    harness.Call([window](GuiManager*) { window->GetRecipientBox()->SetText(u"   "); });
    ClickIn<PostOfficeComposeForm>(ComposeSend);
    // An absent packet or box cannot be waited for, so the client gets ten passes in which a wrong
    // one could appear.
    harness.RunPasses(10);
    harness.Call(
        [&](GuiManager* manager)
        {
            EXPECT_EQ(window->GetRecipientBox()->GetText(), u"");
            EXPECT_TRUE(Focused(manager, window->GetRecipientBox()));
            EXPECT_FALSE(manager->IsWaiting());
            EXPECT_EQ(CloseBoxes(manager->GetDesktop()), 0);
        });
    EXPECT_EQ(CountSends(), sends);

    // A send in flight ignores further sends; after its failure Send works again.
    OnMailbox([](TestMailbox& box) { box.SetSendReply({99}); });
    // Both sends are made in one call, so the second surely meets the first still under way. The
    // prepared answer 99 does not finish the send.
    harness.Call(
        [window](GuiManager*)
        {
            window->GetRecipientBox()->SetText(u"Bob");
            window->Send();
            window->Send();
            EXPECT_TRUE(window->IsSending());
        });
    ASSERT_TRUE(harness.RunUntil([&](GuiManager*) { return CountSends() == sends + 1; }));
    harness.RunPasses(10);
    // The five refusals leave the total at 5 and the blank recipient adds none, so the double send
    // has to bring it to 6.
    EXPECT_EQ(CountSends(), sends + 1);
    // The refusal is now sent by hand, and it is this one that ends the open send.
    SendMail({6});
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return BoxShows(manager, u"You cannot send mail to yourself."); }));
    harness.Call([window](GuiManager* manager)
                 {
                     CloseBoxes(manager->GetDesktop());
                     window->Send();
                 });
    // Seven letters in all: five refused, one from the double send and this one, which shows that
    // the window no longer counts itself as sending.
    EXPECT_TRUE(harness.RunUntil([&](GuiManager*) { return CountSends() == sends + 2; }));
}

// The answer 99 keeps the send open while the window closes. The waiting state has to end with the
// window, because no later reply would find a window to end it.
TEST_F(MailDisplayTest, ClosingTheWindowEndsItsWaitButNotTheSend)
{
    PostOfficeComposeForm* window = OpenCompose(u"Bob", u"Hi");
    OnMailbox([](TestMailbox& box) { box.SetSendReply({99}); });
    harness.Call(
        [window](GuiManager* manager)
        {
            window->Send();
            EXPECT_TRUE(manager->IsWaiting());
            window->GetForm()->Close();
            EXPECT_FALSE(manager->IsWaiting());
            EXPECT_EQ(manager->GetCursorName(), "Default");
        });
    // Closing does not take the letter back: it still reaches the server.
    ASSERT_TRUE(harness.RunUntil([this](GuiManager*) { return CountSends() == 1; }));
    // The refusal of the send still comes, with no window left to show it.
    SendMail({14});
    // Gives the late refusal time to arrive, so that the missing box below means something.
    harness.RunPasses(10);
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_FALSE(BoxShows(manager, u"There is no character of that name."));
            EXPECT_FALSE(manager->IsWaiting());
        });
}

// Follows the postage through adding, moving and removing items, then checks which cells the
// letter names. Slots are numbered from 0 in the code, while the comments within count them from
// 1.
TEST_F(MailDisplayTest, AttachmentsCostPostageAndSitInOneSlotEach)
{
    ASSERT_NO_FATAL_FAILURE(GiveTwoItems());
    PostOfficeComposeForm* window = OpenCompose(u"Bob", u"");
    // Declared outside the call because the icons keep its address and it is read again after the
    // click further down.
    int uses = 0;
    harness.Call(
        [&](GuiManager* manager)
        {
            // Recipient only: the subject is next.
            EXPECT_TRUE(Focused(manager, window->GetSubjectBox()));
            Object* first = InventoryObjects(manager)[0];
            Object* second = InventoryObjects(manager)[1];
            // Has to come before the first drop, as the postage expected below rests on these
            // prices.
            ASSERT_NO_FATAL_FAILURE(PriceTwoItems(manager));

            EXPECT_TRUE(DropOn(window->GetAttachmentSlot(0), GC::New<CountingItem>(manager, first, &uses)));
            EXPECT_EQ(window->GetPostageLabel()->GetText(), u"75");
            EXPECT_TRUE(DropOn(window->GetAttachmentSlot(2), GC::New<CountingItem>(manager, second, &uses)));
            // Each item is charged for itself and the charges add up: 75 + 250,000.
            EXPECT_EQ(window->GetPostageLabel()->GetText(), u"250,075");
            // The same item again in slot 2 leaves slot 1 and counts once.
            EXPECT_TRUE(DropOn(window->GetAttachmentSlot(1), GC::New<CountingItem>(manager, first, &uses)));
            // The second icon is a different item for the same object, so the window has to
            // recognise the object and empty its old slot. Otherwise the postage would count the
            // 75 twice and show 250,150.
            EXPECT_EQ(window->GetAttachmentSlot(0)->GetItem(), nullptr);
            EXPECT_EQ(window->GetPostageLabel()->GetText(), u"250,075");
            // Something that is no inventory object is refused.
            auto* loose = GC::New<ItemQuickAccessItem>(manager, dynamic_cast<Model::ItemData*>(first->GetItemData()));
            EXPECT_FALSE(DropOn(window->GetAttachmentSlot(4), loose));
            EXPECT_EQ(window->GetAttachmentSlot(4)->GetItem(), nullptr);
        });
    // A click on an attached item takes it off the letter; the item itself is not used.
    ClickIn<PostOfficeComposeForm>([](PostOfficeComposeForm* compose) { return compose->GetAttachmentSlot(1); });
    // A click is not certain to have taken effect when ClickIn returns, so the empty slot is
    // waited for.
    ASSERT_TRUE(harness.RunUntil([window](GuiManager*) { return window->GetAttachmentSlot(1)->GetItem() == nullptr; }));
    harness.Call(
        [&](GuiManager* manager)
        {
            EXPECT_EQ(uses, 0);
            // Without the first item only the second one's 250,000 remain.
            EXPECT_EQ(window->GetPostageLabel()->GetText(), u"250,000");
            // A citizen sends for nothing.
            GetGameSession(manager)->AddTag("Citizen");
            // The drop comes after the tag, so the new figure is worked out for a citizen: 0,
            // although both items are attached.
            EXPECT_TRUE(DropOn(window->GetAttachmentSlot(0), GC::New<CountingItem>(manager, InventoryObjects(manager)[0], &uses)));
            EXPECT_EQ(window->GetPostageLabel()->GetText(), u"0");
            window->GetSubjectBox()->SetText(u"Hi");
        });
    // The letter names the inventory cells of its attachments in slots 1 and 3, as the client
    // holds them when it sends (its inventory objects do not always keep their cells; an object
    // that left the inventory is named by 0).
    const auto [firstCell, secondCell] = harness.Call(
        [window](GuiManager*)
        {
            const auto cellOf = [](QuickAccessTarget* slot)
            { return ItemCells::InventoryCodeOf(AsObject(slot->GetItem())); };
            // The cells are read in the same call as the send and just before it, so they cannot
            // change between the reading and the packet.
            const auto cells = std::pair{cellOf(window->GetAttachmentSlot(0)), cellOf(window->GetAttachmentSlot(2))};
            window->Send();
            return cells;
        });
    ASSERT_TRUE(harness.RunUntil([this](GuiManager*) { return CountSends() == 1; }));
    const ScriptBytes sent = MailRequests().back();
    // The five bytes compared next have to exist, or the iterator would run past the end.
    ASSERT_GE(sent.size(), 5u);
    // One byte for each of the first four slots follows the 3. Slots 2 and 4 are empty and
    // therefore 0.
    EXPECT_EQ(ScriptBytes(sent.begin(), sent.begin() + 5), (ScriptBytes{0x03, firstCell, 0, secondCell, 0}));
    EXPECT_EQ(sent.back(), 0);
}

// Follows letter 5 from its row through opening and deleting to a new list. The request counts are
// totals for the whole test, so the order of the steps matters.
TEST_F(MailDisplayTest, MessageListShowsTheMailboxAndOpensAndDeletesLetters)
{
    ASSERT_NO_FATAL_FAILURE(OpenMailbox());
    harness.Call(
        [](GuiManager* manager)
        {
            auto* window = FindWindow<PostOfficeMessageListForm>(manager);
            ListBox* list = window->GetMessageList();
            ASSERT_EQ(list->GetItemCount(), 3u);
            // A star marks a share of the remaining width, so the subject and date columns get one
            // and a half times the sender's. The texts go through ParseLength, so that kind and
            // value are compared and not spelling.
            const char* widths[] = {"20", "16", "16", "1*", "1.5*", "1.5*"};
            auto* row = dynamic_cast<Grid*>(list->GetItem(0));
            ASSERT_NE(row, nullptr);
            // Fatal on purpose: the loops below reach for six columns and six children.
            ASSERT_EQ(row->GetChildCount(), 6u);
            for (std::uint32_t column = 0; column < 6; ++column)
            {
                const GridLength expected = Grid::ParseLength(widths[column]);
                EXPECT_EQ(row->GetDefinition(Grid::Columns, column).length.kind, expected.kind) << column;
                EXPECT_EQ(row->GetDefinition(Grid::Columns, column).length.value, expected.value) << column;
            }
            // A null parcel stands for a letter without items, whose third cell shows no image.
            struct Shown
            {
                const char* envelope;
                const char* parcel;
                std::u16string sender;
                std::u16string subject;
                std::u16string date;
            };
            // Dates of past years show their month and year; one that is no date shows as sent.
            const Shown rows[] = {
                {"minicons:mail-unopened@4x.png", nullptr, u"Ann", u"Hi", u"July, 2019"},
                {"minicons:mail-open@4x.png", "minicons:mail-package@4x.png", u"Bob", u"Your sword", u"November, 2021"},
                // The sender's texts are never read as language keys.
                {"minicons:mail-open@4x.png", nullptr, u"Cy", u"@lang:Trading.Agree", u"soon"},
            };
            for (std::size_t index = 0; index < 3; ++index)
            {
                SCOPED_TRACE(index);
                Element* cells = list->GetItem(index);
                // The children of a row are, in order, the check box, the envelope, the parcel,
                // the sender, the subject and the date.
                EXPECT_FALSE(dynamic_cast<CheckBox*>(cells->GetChild(0))->GetChecked());
                // Images are compared by pointer, which works because GetImage gives the same
                // object for the same name.
                EXPECT_EQ(dynamic_cast<Picture*>(cells->GetChild(1))->GetImage(), manager->GetImage(rows[index].envelope));
                auto* parcel = dynamic_cast<Picture*>(cells->GetChild(2));
                EXPECT_EQ(parcel->GetImage(), rows[index].parcel ? manager->GetImage(rows[index].parcel) : nullptr);
                EXPECT_EQ(dynamic_cast<Label*>(cells->GetChild(3))->GetText(), rows[index].sender);
                EXPECT_EQ(dynamic_cast<Label*>(cells->GetChild(4))->GetText(), rows[index].subject);
                EXPECT_EQ(dynamic_cast<Label*>(cells->GetChild(5))->GetText(), rows[index].date);
            }
        });

    // Choosing letter 5 (listed as 80 05) asks for it once, however often it is chosen.
    OnMailbox([](TestMailbox& box) { box.HoldLetters(true); });
    // The click selects the row and Enter opens it. The server is holding letters back, so the
    // request stays unanswered until ReleaseLetters.
    harness.ClickListItem("Messages", 0);
    harness.Press(SDLK_RETURN);
    // 01 asks to open and 05 is the letter's id.
    const ScriptBytes open5{0x01, 0x00, 0x05, 0x00};
    ASSERT_TRUE(harness.RunUntil([&](GuiManager*) { return CountRequests(open5) == 1; }));
    // Choosing the row again while the answer is outstanding has to be ignored; a second request
    // would raise the count to 2.
    harness.Call([](GuiManager* manager) { FindWindow<PostOfficeMessageListForm>(manager)->OpenChosen(); });
    harness.RunPasses(5);
    EXPECT_EQ(CountRequests(open5), 1u);
    OnMailbox([](TestMailbox& box) { box.ReleaseLetters(); });
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return FindWindow<PostOfficeReadForm>(manager) != nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            auto* reading = FindWindow<PostOfficeReadForm>(manager);
            // The letter can be found again from the form that shows it.
            EXPECT_EQ(GetMailMessage(reading->GetForm()), reading->GetMessage());
            // Choosing it again focuses the open letter instead of asking the server.
            SForm* listForm = FindWindow<PostOfficeMessageListForm>(manager)->GetForm();
            Element* parent = listForm->GetParentElement();
            // The focus is first moved to the list. Only then does the later check prove that
            // choosing the letter brought it back.
            Element::FocusChild(parent, listForm);
            EXPECT_FALSE(IsActiveWithin(reading->GetForm(), parent));
            FindWindow<PostOfficeMessageListForm>(manager)->OpenChosen();
            EXPECT_TRUE(IsActiveWithin(reading->GetForm(), parent));
        });
    harness.RunPasses(5);
    EXPECT_EQ(CountRequests(open5), 1u);

    // Deleting the checked letter tells the server once and takes its row at once.
    ClickIn<PostOfficeMessageListForm>([](PostOfficeMessageListForm* window)
                                       { return window->GetEntry(0)->GetCheckBox(); });
    // Delete acts on the checked rows, so the tick has to be there before the button is clicked.
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return FindWindow<PostOfficeMessageListForm>(manager)->GetEntry(0)->GetCheckBox()->GetChecked(); }));
    ClickIn<PostOfficeMessageListForm>([](PostOfficeMessageListForm* window) { return window->FindControl("Delete"); });
    // The same form as the open request, with 04 in place of 01.
    const ScriptBytes delete5{0x04, 0x00, 0x05, 0x00};
    ASSERT_TRUE(harness.RunUntil([&](GuiManager*) { return CountRequests(delete5) == 1; }));
    harness.Call(
        [](GuiManager* manager)
        {
            auto* window = FindWindow<PostOfficeMessageListForm>(manager);
            ASSERT_EQ(window->GetMessageList()->GetItemCount(), 2u);
            // An entry keeps the index it had in the list when it was built: what is now the first
            // row still says 1. Position and index differ after a delete and must not be
            // exchanged.
            EXPECT_EQ(window->GetEntry(0)->GetIndex(), 1);
            // No row is checked any more, so this has to send nothing.
            window->DeleteChecked();
        });
    harness.RunPasses(5);
    EXPECT_EQ(CountRequests(delete5), 1u);
    // Three in all: the request for the mailbox, one open and one delete.
    EXPECT_EQ(MailRequests().size(), 3u);

    // A new list from the server replaces the window; the letter stays open.
    PostOfficeMessageListForm* old = harness.Call([](GuiManager* manager)
                                                  { return FindWindow<PostOfficeMessageListForm>(manager); });
    OnMailbox([](TestMailbox& box) { box.SendList(); });
    ASSERT_TRUE(harness.RunUntil(
        [old](GuiManager* manager)
        {
            // Any list window would already satisfy a plain test for null, as the old one stays
            // until the new list arrives. The comparison with the old pointer makes this wait for
            // the replacement.
            auto* window = FindWindow<PostOfficeMessageListForm>(manager);
            return window != nullptr && window != old;
        }));
    harness.Call(
        [old](GuiManager* manager)
        {
            EXPECT_FALSE(old->IsOpen());
            EXPECT_TRUE(old->GetModel()->IsClosed());
            // The server sends two letters now, because it carried out the delete of letter 5 as
            // well.
            EXPECT_EQ(FindWindow<PostOfficeMessageListForm>(manager)->GetMessageList()->GetItemCount(), 2u);
            EXPECT_NE(FindWindow<PostOfficeReadForm>(manager), nullptr);
        });
}

// Works on letter 6, whose items lie in slots 0 and 2. The same slot is clicked twice, first with
// a refusal prepared and then without, so the item has to survive the first attempt.
TEST_F(MailDisplayTest, ReadingTakesAttachmentsAsTheServerAllowsAndReplies)
{
    ASSERT_NO_FATAL_FAILURE(OpenMailbox());
    ASSERT_NO_FATAL_FAILURE(OpenLetter(1));
    harness.Call(
        [](GuiManager* manager)
        {
            auto* reading = FindWindow<PostOfficeReadForm>(manager);
            EXPECT_NE(ShownItem(reading->GetAttachmentSlot(0)), nullptr);
            EXPECT_EQ(ShownItem(reading->GetAttachmentSlot(1)), nullptr);
            EXPECT_NE(ShownItem(reading->GetAttachmentSlot(2)), nullptr);
            // Nothing goes into a delivered letter.
            auto* other = GC::New<ItemQuickAccessItem>(manager, ShownItem(reading->GetAttachmentSlot(0)));
            // Slot 1 is empty, so the drop is refused because the letter was delivered and not
            // because the slot is taken.
            EXPECT_FALSE(DropOn(reading->GetAttachmentSlot(1), other));
        });

    // A full inventory: the box says so and the item stays.
    OnMailbox([](TestMailbox& box) { box.SetTakeReply(ScriptBytes{3}); });
    ClickIn<PostOfficeReadForm>([](PostOfficeReadForm* reading) { return reading->GetAttachmentSlot(0); });
    // 02 takes an attachment, 06 is the letter and the last byte the slot, counted from 0.
    const ScriptBytes take0{0x02, 0x00, 0x06, 0x00, 0x00};
    ASSERT_TRUE(harness.RunUntil([&](GuiManager*) { return CountRequests(take0) == 1; }));
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return BoxShows(manager, u"You have no room for that in your inventory."); }));
    harness.Call(
        [](GuiManager* manager)
        {
            auto* reading = FindWindow<PostOfficeReadForm>(manager);
            EXPECT_NE(ShownItem(reading->GetAttachmentSlot(0)), nullptr);
            // The refusal has to end the waiting state too, or the second click on the slot could
            // not get through.
            EXPECT_FALSE(manager->IsWaiting());
            CloseBoxes(manager->GetDesktop());
        });
    // 4 and the slot, or 11, hand the item over.
    OnMailbox([](TestMailbox& box) { box.SetTakeReply(std::nullopt); });
    ClickIn<PostOfficeReadForm>([](PostOfficeReadForm* reading) { return reading->GetAttachmentSlot(0); });
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return ShownItem(FindWindow<PostOfficeReadForm>(manager)->GetAttachmentSlot(0)) == nullptr; }));
    // The second way of handing over: this reply carries no slot number, so the client has to know
    // itself which slot it asked for.
    OnMailbox([](TestMailbox& box) { box.SetTakeReply(ScriptBytes{11}); });
    ClickIn<PostOfficeReadForm>([](PostOfficeReadForm* reading) { return reading->GetAttachmentSlot(2); });
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return ShownItem(FindWindow<PostOfficeReadForm>(manager)->GetAttachmentSlot(2)) == nullptr; }));
    // Shows that the slot's own number, 2, is sent and not its place among the filled slots, which
    // would be 1.
    EXPECT_EQ(CountRequests({0x02, 0x00, 0x06, 0x00, 0x02}), 1u);
    // An empty slot asks for nothing.
    ClickIn<PostOfficeReadForm>([](PostOfficeReadForm* reading) { return reading->GetAttachmentSlot(1); });
    // Passes in which a wrong request for slot 1 could reach the server.
    harness.RunPasses(5);
    EXPECT_EQ(CountRequests({0x02, 0x00, 0x06, 0x00, 0x01}), 0u);

    // Reply: a letter to the sender, the message focused, the reading window gone.
    ClickIn<PostOfficeReadForm>([](PostOfficeReadForm* reading) { return reading->FindControl("Reply"); });
    ASSERT_TRUE(
        harness.RunUntil([](GuiManager* manager) { return FindWindow<PostOfficeComposeForm>(manager) != nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            auto* compose = FindWindow<PostOfficeComposeForm>(manager);
            EXPECT_EQ(compose->GetRecipientBox()->GetText(), u"Bob");
            EXPECT_EQ(compose->GetSubjectBox()->GetText(), u"Re: Your sword");
            EXPECT_TRUE(Focused(manager, compose->GetMessageBox()));
            EXPECT_EQ(FindWindow<PostOfficeReadForm>(manager), nullptr);
        });
}

// Opens rows 1 and 2 one after the other through the same list window.
TEST_F(MailDisplayTest, LetterTextsAreShownAsTheyCame)
{
    struct Case
    {
        std::int32_t row;
        std::u16string from;
        std::u16string subject;
        std::u16string message;
    };
    const Case cases[] = {
        {1, u"Bob", u"Your sword", u"Here."},
        // Texts that look like language keys are not read as such.
        {2, u"Cy", u"@lang:Trading.Agree", u"@lang:Trading.Title"},
    };
    ASSERT_NO_FATAL_FAILURE(OpenMailbox());
    for (const Case& letter : cases)
    {
        SCOPED_TRACE(letter.row);
        ASSERT_NO_FATAL_FAILURE(OpenLetter(letter.row));
        harness.Call(
            [&letter](GuiManager* manager)
            {
                auto* reading = FindWindow<PostOfficeReadForm>(manager);
                EXPECT_EQ(dynamic_cast<Label*>(reading->FindControl("From"))->GetText(), letter.from);
                EXPECT_EQ(dynamic_cast<Label*>(reading->FindControl("Subject"))->GetText(), letter.subject);
                EXPECT_EQ(dynamic_cast<TextBox*>(reading->FindControl("Message"))->GetText(), letter.message);
                // The window has to go before the next round, because OpenLetter waits for any
                // reading window and would otherwise be content with this one.
                reading->GetForm()->Close();
            });
        ASSERT_TRUE(
            harness.RunUntil([](GuiManager* manager) { return FindWindow<PostOfficeReadForm>(manager) == nullptr; }));
    }
}

// Whether the frame shows a strongly red pixel inside the element (the seal of the unopened
// envelope, the parcel's ribbon, the thumbs-down).
bool ShowsRed(const std::vector<std::uint32_t>& frame, int width, float scale, Element* element)
{
    // Turns the element's area into screen coordinates and, with the scale, into pixels of the
    // frame. At a scale of 2 an edge at 8 lies at pixel 16. An area without pixels runs no loop
    // and gives false.
    const RectF client = element->GetClientRectangle();
    const PointF topLeft = element->ClientToScreen(PointF{client.left, client.top});
    const PointF bottomRight = element->ClientToScreen(PointF{client.right, client.bottom});
    for (int y = static_cast<int>(topLeft.y * scale); y < static_cast<int>(bottomRight.y * scale); ++y)
        for (int x = static_cast<int>(topLeft.x * scale); x < static_cast<int>(bottomRight.x * scale); ++x)
        {
            // The frame is stored row by row: with a width of 100, the pixel x 5, y 2 is at 205.
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
            // Parts outside the frame are skipped. A negative x or y makes a meaningless index
            // above, but it is turned down here before the frame is read.
            if (x < 0 || y < 0 || x >= width || at >= frame.size())
                continue;
            const std::uint32_t pixel = frame[at];
            // Red is the lowest byte, then green, then blue. 0xFF2020C8 has red 200, green 32 and
            // blue 32 and passes; white fails, since its green and blue are high as well.
            if ((pixel & 0xFF) > 150 && ((pixel >> 8) & 0xFF) < 90 && ((pixel >> 16) & 0xFF) < 90)
                return true;
        }
    return false;
}

// Opens the three mail windows and a trade together, saves one frame and checks its pixels. The
// inventory has to be filled first, because the compose window takes its attachments from there.
TEST_F(MailDisplayTest, MailAndTradeWindowsFrame)
{
    ASSERT_NO_FATAL_FAILURE(GiveTwoItems());
    ASSERT_NO_FATAL_FAILURE(OpenMailbox());
    ASSERT_NO_FATAL_FAILURE(OpenLetter(1));
    PostOfficeComposeForm* compose = OpenCompose(u"Ann", u"Thanks");
    harness.Call(
        [compose](GuiManager* manager)
        {
            const auto objects = InventoryObjects(manager);
            ASSERT_NO_FATAL_FAILURE(PriceTwoItems(manager));
            compose->GetMessageBox()->SetText(u"The sword was fine.");
            EXPECT_TRUE(DropOn(compose->GetAttachmentSlot(0), GC::New<ObjectQuickAccessItem>(manager, objects[0])));
            EXPECT_TRUE(DropOn(compose->GetAttachmentSlot(2), GC::New<ObjectQuickAccessItem>(manager, objects[1])));
            EXPECT_EQ(compose->GetPostageLabel()->GetText(), u"250,075");
        });
    // Ann's trade, the player agreed: the button offers to withdraw, with the thumbs down.
    harness.CallServer(
        [](TestGameServer& server) {
            server.SendToGame(kChannelTrade, TradeStateRecord(7, 2, 3, {}, HumanoidAppearance("Ann", true)));
        });
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return FindWindow<TradingForm>(manager) != nullptr; }));
    harness.Call(
        [compose](GuiManager* manager)
        {
            // The windows are moved apart, since the pixel checks see only what lies on top: a
            // covered icon would not be found.
            FindWindow<PostOfficeMessageListForm>(manager)->GetForm()->SetLocation(PointF{8.0f, 8.0f});
            FindWindow<PostOfficeReadForm>(manager)->GetForm()->SetLocation(PointF{8.0f, 338.0f});
            compose->GetForm()->SetLocation(PointF{576.0f, 8.0f});
            FindWindow<TradingForm>(manager)->GetForm()->SetLocation(PointF{440.0f, 388.0f});
        });
    // The frame has to be drawn with the new positions, so some passes run between moving and
    // saving.
    harness.RunPasses(30);
    const std::vector<std::uint32_t> frame = harness.SaveFrame("forms-mail-trade");
    harness.Call(
        [&](GuiManager* manager)
        {
            // Frame pixels per desktop unit: a frame 2048 wide over a desktop 1024 wide gives 2.
            const float scale = static_cast<float>(harness.GetFrameWidth()) / manager->GetScreenRectangleF().Width();
            const int width = harness.GetFrameWidth();
            auto* trade = FindWindow<TradingForm>(manager);
            EXPECT_EQ(trade->GetAgreeButton()->GetIconImage(), manager->GetImage("icons:thumbs-down@4x.png"));
            EXPECT_EQ(trade->GetPartnerName(), u"Ann");
            EXPECT_TRUE(ShowsRed(frame, width, scale, trade->GetAgreeButton()));
            ListBox* list = FindWindow<PostOfficeMessageListForm>(manager)->GetMessageList();
            // Child 1 is the envelope of the unread letter and child 2 the parcel of letter 6. The
            // third letter has no parcel, so its empty cell shows that the red test does not pass
            // everywhere.
            EXPECT_TRUE(ShowsRed(frame, width, scale, list->GetItem(0)->GetChild(1)));
            EXPECT_TRUE(ShowsRed(frame, width, scale, list->GetItem(1)->GetChild(2)));
            EXPECT_FALSE(ShowsRed(frame, width, scale, list->GetItem(2)->GetChild(2)));
            // Empty slots show where an item goes.
            int index = 0;
            // Only slots without an item belong here. The compose window and letter 6 both have
            // theirs in slots 0 and 2.
            for (Element* empty : std::initializer_list<Element*>{
                     compose->GetAttachmentSlot(1), compose->GetAttachmentSlot(4),
                     FindWindow<PostOfficeReadForm>(manager)->GetAttachmentSlot(4), trade->GetOfferSlot(0),
                     trade->GetPartnerSlot(3)})
                EXPECT_TRUE(FramedWhenEmpty(frame, width, scale, empty)) << "empty slot " << index++;
        });
}

// ReplySubject is static and needs no window, so this runs without the fixture and starts no
// client.
TEST(PostOfficeReadFormTest, ReplySubjectsGainThePrefixUnlessItIsThereExactly)
{
    // The whole prefix counts, with its case, colon and blank. "re: Hi" and a bare "Re" therefore
    // get it in front, and an empty subject becomes the prefix alone.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"Hi", u"Re: Hi"}, {u"Re: Hi", u"Re: Hi"}, {u"re: Hi", u"Re: re: Hi"}, {u"Re", u"Re: Re"}, {u"", u"Re: "},
    };
    for (const auto& [subject, reply] : cases)
        EXPECT_EQ(PostOfficeReadForm::ReplySubject(subject), reply) << ToUtf8(subject);
}

// Builds each window by hand from its real layout, after one control has been taken out or
// exchanged, and checks the exact message of the exception.
TEST_F(MailDisplayTest, LayoutsLackingAControlFailAtConstruction)
{
    // The real windows are opened only for their models: the constructors below need a list and a
    // letter that came from the server.
    ASSERT_NO_FATAL_FAILURE(OpenMailbox());
    ASSERT_NO_FATAL_FAILURE(OpenLetter(0));
    enum class Window
    {
        Compose,
        List,
        Read
    };
    struct Case
    {
        Window window;
        const char* name;
        // Replaced by a label instead of left out.
        bool retyped;
        const char* expected;
    };
    const Case cases[] = {
        {Window::Compose, "Postage", false,
         "Layout 'Gui/Forms/Post Office/Compose/Layout.xml' has no Label named 'Postage'."},
        {Window::Compose, "Item Slot 5", true,
         "Layout 'Gui/Forms/Post Office/Compose/Layout.xml' has no QuickAccessTarget named 'Item Slot 5'."},
        {Window::List, "Messages", false,
         "Layout 'Gui/Forms/Post Office/Message List/Layout.xml' has no ListBox named 'Messages'."},
        {Window::Read, "Reply", true, "Layout 'Gui/Forms/Post Office/Read/Layout.xml' has no Button named 'Reply'."},
    };
    harness.Call(
        [&](GuiManager* manager)
        {
            GameSession* session = GetGameSession(manager);
            MessageListModel* list = FindWindow<PostOfficeMessageListForm>(manager)->GetModel();
            MailMessageModel* letter = FindWindow<PostOfficeReadForm>(manager)->GetMessage();
            for (const Case& layout : cases)
            {
                SCOPED_TRACE(layout.name);
                const char* path = layout.window == Window::Compose ? PostOfficeComposeForm::kLayoutPath
                                   : layout.window == Window::List  ? PostOfficeMessageListForm::kLayoutPath
                                                                    : PostOfficeReadForm::kLayoutPath;
                Element* parent = LowerGameToolbar::Find(manager)->GetParent();
                // The layout is loaded anew for each case, so a change to the map in one round
                // does not reach the next. Controls are found by their names in this map.
                ElementKeyMap keys = Element::FromFile(path, parent);
                // Fetched before the map is changed, because the form has to be removed at the end
                // of the round.
                Element* form = keys.at("Form");
                auto found = keys.find(layout.name);
                // Makes sure that the control is in the real layout. If it were renamed there, the
                // constructor would fail for a reason other than the one tested.
                ASSERT_NE(found, keys.end());
                // The name stays in the map but leads to a control of the wrong type. The expected
                // message has the same wording as for a missing one.
                if (layout.retyped)
                    found->second = GC::New<Label>(dynamic_cast<ContainerControl*>(found->second->GetParentElement()));
                else
                    keys.erase(found);
                try
                {
                    if (layout.window == Window::Compose)
                        GC::New<PostOfficeComposeForm>(keys, session->OpenPostOffice(), u"", u"");
                    else if (layout.window == Window::Read)
                        GC::New<PostOfficeReadForm>(keys, letter, session);
                    else
                        GC::New<PostOfficeMessageListForm>(keys, list, session);
                    // Reached only if the constructor did not throw, so a window that accepts the
                    // broken layout fails the test.
                    ADD_FAILURE() << "no failure";
                }
                catch (const std::exception& error)
                {
                    EXPECT_STREQ(error.what(), layout.expected);
                }
                // A failed constructor leaves the loaded form under its parent, so it is taken out
                // before the next case loads its own.
                Element::RemoveChild(parent, form);
            }
            // The list model is shared with the window that is still open, so a failed
            // construction must not close it.
            EXPECT_FALSE(list->IsClosed());
        });
}

} // namespace
} // namespace Corvanth
