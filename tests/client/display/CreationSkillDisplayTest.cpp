// The creation windows in the whole client against the test game server: the session's
// skill-creation event opens the blacksmithing or the scribery window, and the window queues up
// to ten attempts, one after each status line the server sends.

#include "MarketTestSupport.h"
#include "client/GuiNamedObjects.h"
#include "client/forms/market/SkillCreationForm.h"
#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "game/model/items/ItemData.h"
#include "game/session/models/ClientScriberyModel.h"
#include "game/session/models/ClientSkillCreationModel.h"
#include "game/session/models/ItemCells.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/view/controls/ItemQuickAccessItem.h"
#include "game/view/controls/ObjectQuickAccessItem.h"
#include "gui/controls/Form.h"
#include "gui/controls/ItemDragObject.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Picture.h"
#include "gui/controls/QuickAccessTarget.h"
#include "net/models/CreationRequest.h"
#include "net/session/SessionSpriteManager.h"
#include "net/stages/NetService.h"
#include "net/wire/GameChannels.h"
#include "world/sprites/Object.h"
#include "world/sprites/SpriteManager.h"

#include <cstdlib>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

// Runs the crafting windows end to end: a test raises the session's creation event, drives the
// window that opens through real clicks and typing, and compares what it shows with what the test
// server received. The fixture makes the server hold its status lines, so a test releases them one
// at a time and can look at the queue between two attempts. The helpers reach the client through
// the harness and the server through Server or CallServer. Attempt counts and received packets add
// up over a whole test, so later expectations build on earlier ones.
constexpr int kCreationChannel = TestMarketplace::kCreationChannel;
constexpr int kInventoryChannel = kChannelInventory;
constexpr const char* kBlacksmithing = "Data/Skills/Creation/Blacksmithing.xml";

// The callers use the result without a check, so the client must already be in a running game
// session.
ClientGameSession* SessionOf(GuiManager* manager)
{
    return dynamic_cast<ClientGameSession*>(GetNetService(manager)->FindGameSession());
}

// Raises the session's skill-creation event with the model, as performing the skill does.
void RaiseCreation(GuiManager* manager, CreationRequest* model)
{
    ModelEventArgs args(model);
    SessionOf(manager)->RaiseSkillCreationRequested(args);
}

// Returns the first match in the sprite manager's order, or null when there is none. The scribery
// test polls for the non-null result to learn that the server's item has arrived.
Object* InventoryObject(GuiManager* manager)
{
    for (Sprite* sprite : dynamic_cast<SpriteManager*>(SessionOf(manager)->GetSpriteManager())->GetSprites())
        if (auto* object = dynamic_cast<Object*>(sprite); ItemCells::IsInInventory(object))
            return object;
    return nullptr;
}

// The frame's pixels inside the box (GUI units times scale) within 24 of the colour (0xRRGGBB) in
// every channel.
int CountNear(const std::vector<std::uint32_t>& frame, int frameWidth, const RectF& box, float scale,
              std::uint32_t rgb)
{
    // Box edges are scaled and cut to whole pixels, and the right and bottom edges are left out.
    // Within a pixel all three channels must match: for 0x7FFF7F, red and blue may be 103 to 151
    // and green 231 to 255. The alpha byte is not looked at.
    int count = 0;
    for (int y = static_cast<int>(box.top * scale); y < static_cast<int>(box.bottom * scale); ++y)
        for (int x = static_cast<int>(box.left * scale); x < static_cast<int>(box.right * scale); ++x)
        {
            // Read back as "rgba32": red in the low byte.
            const std::uint32_t pixel = frame.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(frameWidth) +
                                                 static_cast<std::size_t>(x));
            bool near = true;
            for (int channel = 0; channel < 3; ++channel)
            {
                const int shown = static_cast<int>((pixel >> (8 * channel)) & 0xFF);
                // The frame has red lowest and the wanted colour has red highest, so the shifts
                // run in opposite directions: channels 0, 1 and 2 take bits 0, 8 and 16 of the
                // pixel but bits 16, 8 and 0 of rgb.
                const int wanted = static_cast<int>((rgb >> (16 - 8 * channel)) & 0xFF);
                near = near && std::abs(shown - wanted) <= 24;
            }
            count += near ? 1 : 0;
        }
    return count;
}

// Adds the held status lines and the quantity and time helpers that both creation windows share.
class CreationSkillDisplayTest : public MarketDisplayTestBase
{
protected:
    void SetUp() override
    {
        MarketDisplayTestBase::SetUp();
        // A fatal assertion in the base set-up only leaves that function, so it has to be asked
        // for here before the server is used.
        if (HasFatalFailure())
            return;
        Server(
            [](TestMarketplace& marketplace)
            {
                // The same two bytes are expected in each blacksmithing packet below.
                marketplace.AddCreationCode({0x2B, 0x0A});
                marketplace.SetHoldStatusLines(true);
            });
    }
    int Attempts()
    {
        int attempts = 0;
        // The count is written through a reference, which works because Server has run the
        // function by the time it returns.
        Server([&](TestMarketplace& marketplace) { attempts = marketplace.GetCreationAttempts(); });
        return attempts;
    }
    bool WaitForAttempts(int count)
    {
        // The wait also ends when more attempts than asked for have arrived, so the tests compare
        // the exact number separately.
        return harness.RunUntil([&](GuiManager*) { return Attempts() >= count; });
    }
    void ReleaseStatusLine()
    {
        Server([](TestMarketplace& marketplace) { marketplace.ReleaseStatusLines(1); });
    }
    void TypeQuantity(const std::string& text)
    {
        harness.Call(
            [](GuiManager* manager)
            {
                auto* box = Find<TextBox>(manager, "Quantity");
                // With the old text selected, the typed text replaces it instead of being added to
                // it; the focus sends the keys to this box.
                box->SelectAll();
                Element::FocusChild(box->GetParentElement(), box);
            });
        harness.Type(text);
        harness.RunPasses(2);
    }
    static std::u16string ShownIn(GuiManager* manager, const std::string& name)
    {
        // Looks for a label first and then for a text box, so one helper reads both "Time" and
        // "Quantity". The name must belong to one of the two.
        if (auto* label = Find<Label>(manager, name))
            return label->GetText();
        return Find<TextBox>(manager, name)->GetText();
    }
    std::u16string Shown(const std::string& name)
    {
        return harness.Call([&](GuiManager* manager) { return ShownIn(manager, name); });
    }
    bool WaitForTime(const std::u16string& text)
    {
        return harness.RunUntil([&](GuiManager* manager) { return ShownIn(manager, "Time") == text; });
    }
};

// Covers the list's content and colours, the queue with its limit, and the tie between window and
// session, in one run of the client.
TEST_F(CreationSkillDisplayTest, BlacksmithingListsWhatThePlayerCanNearlyMakeAndQueuesTenAttempts)
{
    harness.Call(
        [](GuiManager* manager)
        {
            ClientGameSession* session = SessionOf(manager);
            StorageObject* data = manager->GetObjectStorage()->Get(kBlacksmithing);
            ASSERT_NE(data, nullptr);
            RaiseCreation(manager, GC::New<ClientSkillCreationModel>(session, session->GetService()->GetClient(), data));
        });
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return FindWindow<SkillCreationForm>(manager) != nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            SkillCreationForm* window = FindWindow<SkillCreationForm>(manager);
            ListBox* entries = window->GetEntries();
            // The dagger needs nothing; the helmet's 15 strength is within reach of none; the
            // warhammer's 16 is not.
            ASSERT_EQ(entries->GetItemCount(), 2u);
            EXPECT_EQ(entries->GetItemText(0), u"Dagger");
            EXPECT_EQ(entries->GetItemText(1), u"Iron helmet\n  Requires:\n    15 strength");
            // The item data is a number kept in a pointer, so it is cast back before it is
            // compared.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(entries->GetItemData(1)), 1u);
            // Nothing is selected while the frame is taken, so that a selected row cannot disturb
            // the colour count.
            entries->SetSelectedIndex(-1);
        });
    harness.RunPasses(5);
    const std::vector<std::uint32_t> frame = harness.SaveFrame("forms-creation-list");
    ASSERT_FALSE(frame.empty());
    harness.Call(
        [&frame, this](GuiManager* manager)
        {
            SkillCreationForm* window = FindWindow<SkillCreationForm>(manager);
            ListBox* entries = window->GetEntries();
            // What the player can nearly make is written in light green (0x7FFF7FFF: opaque, red
            // 0x7F, green 0xFF, blue 0x7F), what it can make in the list's own colour.
            const float scale =
                static_cast<float>(harness.GetFrameWidth()) / manager->GetScreenRectangleF().Width();
            const int made = CountNear(frame, harness.GetFrameWidth(), ScreenRectangleOf(entries->GetItem(0)), scale, 0x7FFF7F);
            const int nearly = CountNear(frame, harness.GetFrameWidth(), ScreenRectangleOf(entries->GetItem(1)), scale, 0x7FFF7F);
            EXPECT_EQ(made, 0);
            EXPECT_GT(nearly, 40);
            EXPECT_EQ(Find<TextBox>(manager, "Quantity")->GetText(), u"1");
            EXPECT_EQ(Find<Label>(manager, "Time")->GetText(), u"0");
            // Each selected entry shows its preview picture.
            entries->SetSelectedIndex(1);
            Image* helmet = window->GetPreview()->GetImage();
            entries->SetSelectedIndex(0);
            EXPECT_NE(window->GetPreview()->GetImage(), nullptr);
            EXPECT_NE(window->GetPreview()->GetImage(), helmet);
        });

    // 25 attempts are cut to ten: one goes out at once, the next after each status line.
    TypeQuantity("25");
    harness.Click("OK");
    ASSERT_TRUE(WaitForAttempts(1));
    // The box itself is corrected to the limit. Time still counts the attempt that is under way,
    // so it shows 10 and not 9 after the first one is sent.
    EXPECT_EQ(Shown("Quantity"), u"10");
    EXPECT_EQ(Shown("Time"), u"10");
    // One attempt fails on the server, yet the loop expects all the others to follow: a failure
    // must not end the queue.
    Server([](TestMarketplace& marketplace) { marketplace.QueueCreationFailure(); });
    for (int attempt = 2; attempt <= 10; ++attempt)
    {
        ReleaseStatusLine();
        ASSERT_TRUE(WaitForAttempts(attempt)) << attempt;
        // Attempt 2 leaves 9 to finish and attempt 10 leaves 1; only the status line released
        // after the loop brings the time to 0.
        EXPECT_EQ(Shown("Time"), IntToWString(11 - attempt));
    }
    ReleaseStatusLine();
    ASSERT_TRUE(WaitForTime(u"0"));
    // Gives an eleventh attempt, sent by mistake, the time to show up before the count is
    // compared.
    harness.RunPasses(5);
    EXPECT_EQ(Attempts(), 10);
    EXPECT_EQ(ReceivedOn(kCreationChannel), std::vector<ScriptBytes>(10, ScriptBytes{0x2B, 0x0A}));

    // Without a selected entry OK does nothing, whatever the quantity.
    harness.Call([](GuiManager* manager) { FindWindow<SkillCreationForm>(manager)->GetEntries()->SetSelectedIndex(-1); });
    TypeQuantity("3");
    harness.Click("OK");
    harness.RunPasses(5);
    EXPECT_EQ(Attempts(), 10);
    EXPECT_EQ(Shown("Time"), u"0");

    // Closing the window closes the session; a closed session closes its window.
    harness.Call(
        [](GuiManager* manager)
        {
            SkillCreationForm* window = FindWindow<SkillCreationForm>(manager);
            window->GetForm()->Close();
            // Both closings take effect within the call, so the window is looked up again without
            // running a pass.
            EXPECT_EQ(FindWindow<SkillCreationForm>(manager), nullptr);
            ClientGameSession* session = SessionOf(manager);
            auto* model = GC::New<ClientSkillCreationModel>(session, session->GetService()->GetClient(),
                                                            manager->GetObjectStorage()->Get(kBlacksmithing));
            RaiseCreation(manager, model);
            ASSERT_NE(FindWindow<SkillCreationForm>(manager), nullptr);
            model->Complete();
            EXPECT_EQ(FindWindow<SkillCreationForm>(manager), nullptr);
        });
}

// The scribery window takes its subject from a slot, so this test follows the slot from empty to
// filled and back to empty.
TEST_F(CreationSkillDisplayTest, ScriberyCopiesTheItemInItsSlot)
{
    // The scroll lies in row 0, column 3: inventory cell code 4.
    harness.CallServer([](TestGameServer& server)
                       { server.SendToGame(kInventoryChannel, InventoryRecord(4, {.objectNumber = 5})); });
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return InventoryObject(manager) != nullptr; }));
    harness.Call(
        [](GuiManager* manager)
        {
            ClientGameSession* session = SessionOf(manager);
            RaiseCreation(manager, GC::New<ClientScriberyModel>(session, session->GetService()->GetClient()));
        });
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return FindWindow<ScriberyForm>(manager) != nullptr; }));

    // An empty slot makes nothing, and shows its frame.
    TypeQuantity("2");
    harness.Click("OK");
    harness.RunPasses(5);
    // The 2 typed above stays in the box and becomes the quantity of the first run that sends
    // anything.
    EXPECT_EQ(Attempts(), 0);
    const std::vector<std::uint32_t> frame = harness.SaveFrame("forms-scribery");
    harness.Call(
        [&frame, this](GuiManager* manager)
        {
            const float scale = static_cast<float>(harness.GetFrameWidth()) / manager->GetScreenRectangleF().Width();
            EXPECT_TRUE(FramedWhenEmpty(frame, harness.GetFrameWidth(), scale, FindWindow<ScriberyForm>(manager)->GetSlot()));
        });

    harness.Call(
        [](GuiManager* manager)
        {
            QuickAccessTarget* slot = FindWindow<ScriberyForm>(manager)->GetSlot();
            // An item outside the inventory is refused; the inventory's scroll is taken.
            auto* loose = dynamic_cast<Model::ItemData*>(InventoryObject(manager)->GetItemData());
            // Both drags carry the same scroll and differ only in the wrapper: this one is built
            // from the bare item data, the second from the object lying in the inventory.
            DragEventArgs refused(PointF{2.0f, 2.0f}, GC::New<ItemDragObject>(GC::New<ItemQuickAccessItem>(manager, loose)));
            slot->OnDragDrop(refused);
            EXPECT_EQ(slot->GetItem(), nullptr);
            DragEventArgs drop(PointF{2.0f, 2.0f},
                               GC::New<ItemDragObject>(GC::New<ObjectQuickAccessItem>(manager, InventoryObject(manager))));
            slot->OnDragDrop(drop);
            EXPECT_NE(slot->GetItem(), nullptr);
        });
    harness.Click("OK");
    ASSERT_TRUE(WaitForAttempts(1));
    ReleaseStatusLine();
    ASSERT_TRUE(WaitForAttempts(2));
    ReleaseStatusLine();
    ASSERT_TRUE(WaitForTime(u"0"));
    // The second byte equals the scroll's cell code, 4.
    EXPECT_EQ(ReceivedOn(kCreationChannel), std::vector<ScriptBytes>(2, ScriptBytes{0x2F, 0x04}));

    // Mended: once the slot is emptied the queue has nothing to send and ends at once.
    TypeQuantity("3");
    harness.Click("OK");
    // Attempts are counted from the start of the test: two from the first run and one from this
    // one.
    ASSERT_TRUE(WaitForAttempts(3));
    EXPECT_EQ(Shown("Time"), u"3");
    harness.Click("Item Icon");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return FindWindow<ScriberyForm>(manager)->GetSlot()->GetItem() == nullptr; }));
    // Two attempts are still queued here. The status line would set off the next one, but with the
    // slot empty the time drops from 3 straight to 0 and the count stays at 3.
    ReleaseStatusLine();
    ASSERT_TRUE(WaitForTime(u"0"));
    harness.RunPasses(5);
    EXPECT_EQ(Attempts(), 3);
}

} // namespace
} // namespace Corvanth
