// The merchant's offer (channel 79) and the dialogue pages (channel 78), both scrambled on the
// wire, with the purchase (57) and answer (56) that the recording server receives.

#include "core/GC.h"
#include "game/session/models/ClientNpcDialogueModel.h"
#include "game/session/models/ClientNpcShopModel.h"
#include "game/session/support/ItemSessionTest.h"
#include "net/wire/GameChannels.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Checks the way from a merchant or dialogue packet to a model, and from that model back to the
// server. A test builds the bytes, scrambles and delivers them; the session raises an event with
// the finished model, and NpcRecorder stores it so that the test can inspect it. Buying or
// answering through the stored model then produces the packet that SentOn returns. The
// subscriptions have to exist before a packet is delivered, since the recorder learns of models
// only through these events.
class NpcRecorder : public virtual GCObject
{
public:
    void OnShop(ModelEventArgs& args) { shops.push_back(dynamic_cast<ClientNpcShopModel*>(args.GetModel())); }
    void OnAltShop(ModelEventArgs& args) { altShops.push_back(dynamic_cast<ClientNpcShopModel*>(args.GetModel())); }
    void OnDialogue(ModelEventArgs& args)
    {
        // The cast gives null for a model of another type, and that null would still be counted in
        // the list.
        dialogues.push_back(dynamic_cast<ClientNpcDialogueModel*>(args.GetModel()));
    }
    std::vector<ClientNpcShopModel*> shops;
    std::vector<ClientNpcShopModel*> altShops;
    std::vector<ClientNpcDialogueModel*> dialogues;
};

// The code is the merchant's own key for the line. It need not match the object number or the
// position in the list, and it is what a purchase sends back.
ScriptBytes ShopLine(std::uint8_t code, std::uint16_t object, std::uint32_t quantity, std::uint32_t price)
{
    return Byte(code) + Short(object) + Byte(0) + Byte(0) + Long(quantity) + Long(price);
}

// A page with the answers given as (text, flag bytes as sent).
ScriptBytes Page(std::uint16_t page, std::string_view text, const std::vector<std::pair<std::string, ScriptBytes>>& answers)
{
    // The text length counts bytes. Latin-1 uses one byte per character, so the size of the view
    // is also the length on the wire.
    ScriptBytes bytes = Short(page) + Byte(9) + Short(static_cast<std::uint16_t>(text.size())) + Latin1(text) +
                        Byte(static_cast<std::uint8_t>(answers.size())) + Byte(0) + Short(0) + Short(0) + Short(0) +
                        Short(0);
    // The length of an answer includes the zero byte after its text, so an empty answer made here
    // has length 1. The flags follow as one or two bytes, just as the caller gave them.
    for (const auto& [answer, flags] : answers)
        bytes = bytes + Short(static_cast<std::uint16_t>(answer.size() + 1)) + Latin1(answer) + Byte(0) + flags;
    return bytes + Subpacket({});
}

class NpcModelsTest : public ItemSessionTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it provides the session whose events are subscribed
        // to below.
        ItemSessionTest::SetUp();
        recorder = GC::New<NpcRecorder>();
        session->BuyMarketOpened().Subscribe<&NpcRecorder::OnShop>(recorder);
        session->SellMarketOpened().Subscribe<&NpcRecorder::OnAltShop>(recorder);
        session->ConversationOpened().Subscribe<&NpcRecorder::OnDialogue>(recorder);
    }
    NpcRecorder* recorder = nullptr;
};

TEST_F(NpcModelsTest, ShopLinesKeepTheirPricesAndBuySendsTheLineCode)
{
    // The byte after the short selects the event: 0 opens the buy market and 1, in the next
    // packet, the sell market. An offer without lines still opens a model.
    Deliver(kChannelNpcShopScrambled, Scrambled(Byte(1) + Short(2) + Byte(0) + Subpacket({})));
    ASSERT_EQ(recorder->shops.size(), 1u);
    EXPECT_EQ(recorder->shops[0]->GetCount(), 0);
    EXPECT_TRUE(recorder->altShops.empty());

    testing::internal::CaptureStderr();
    // Object 99 is unknown, so its line is dropped with a message and the lines after it move up.
    // Index 1 is then the third line sent, with code 8 and price 20.
    Deliver(kChannelNpcShopScrambled,
            Scrambled(Byte(1) + Short(2) + Byte(1) + Subpacket({}) + ShopLine(200, 5, 3, 1500) +
                      ShopLine(7, 99, 1, 10) + ShopLine(8, 5, 1, 20)));
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("shop: line of object 99 left out"), std::string::npos) << written;
    ASSERT_EQ(recorder->altShops.size(), 1u);
    ClientNpcShopModel* shop = recorder->altShops[0];
    EXPECT_FALSE(shop->GetFlag());
    ASSERT_EQ(shop->GetCount(), 2);
    EXPECT_EQ(shop->GetPrice(0), 1500);
    EXPECT_EQ(shop->GetPrice(1), 20);
    EXPECT_NE(shop->GetItem(0), nullptr);
    // The check is against the two lines kept, not the three sent, so index 2 is already out of
    // range.
    ExpectThrowText<ArgumentOutOfRangeException>([&] { shop->Buy(2); }, "index: Value out of range.");
    ClearSent();
    shop->Buy(0);
    shop->Buy(1);
    // Buy translates an index into the code of its line: index 0 sends 200 and index 1 sends 8,
    // not the 7 of the dropped line.
    EXPECT_EQ(SentOn(kChannelNpcShopBuy), (std::vector<Bytes>{{200, 0}, {8, 0}}));
}

TEST_F(NpcModelsTest, DialogueAnswersCarryTheirFlagsIconsAndOneAnswerGoesOut)
{
    // A flag byte with the top bit set stands alone and gives its low seven bits, so 0x85 is 5.
    // Without that bit a second byte follows and the first is the high one, so 0x04 0x01 is
    // 0x0401.
    Deliver(kChannelNpcDialogueScrambled, Scrambled(Page(300, "Welcome, traveller.",
                                                         {{"Onward", {0x85}},
                                                          {"Bye", {0x04, 0x01}},
                                                          {"", {0x80 | 38}},
                                                          {"Bank", {0x80 | 12}},
                                                          {"Quiet", {0x80 | 44}},
                                                          {"Top", {0x08, 0x00}}})));
    ASSERT_EQ(recorder->dialogues.size(), 1u);
    ClientNpcDialogueModel* page = recorder->dialogues[0];
    EXPECT_EQ(page->GetText(), u"Welcome, traveller.");
    EXPECT_EQ(page->GetPage(), 300);
    ASSERT_EQ(page->GetAnswerCount(), 6);
    const struct
    {
        const char16_t* text;
        std::uint16_t flags;
        const char* icon;
        bool navigation;
        bool flag10;
        bool flag11;
    } expected[] = {{u"Onward", 5, "minicons:arrow-right@4x.png", true, false, false},
                    {u"Bye", 0x0401, "minicons:close-no-2@4x.png", true, true, false},
                    {u"", 38, "", false, false, false},
                    {u"Bank", 12, "minicons:bank@4x.png", false, false, false},
                    {u"Quiet", 44, "", false, false, false},
                    {u"Top", 0x0800, "", false, false, true}};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(page->GetAnswerText(i), expected[i].text);
        EXPECT_EQ(page->GetFlags(i), expected[i].flags);
        EXPECT_EQ(page->GetAnswerIcon(i), expected[i].icon);
        EXPECT_EQ(page->IsNavigation(i), expected[i].navigation);
        EXPECT_EQ(page->GetFlag10(i), expected[i].flag10);
        EXPECT_EQ(page->GetFlag11(i), expected[i].flag11);
    }
    ClearSent();
    page->Answer(0);
    page->Answer(0);
    page->Answer(3);
    // Three calls send one packet, since a page accepts a single answer. Page 300 goes low byte
    // first as 0x2C 0x01, and answer index 0 is sent as 1.
    EXPECT_EQ(SentOn(kChannelNpcDialogueAnswer), (std::vector<Bytes>{{0x2C, 0x01, 1}}));
}

TEST_F(NpcModelsTest, AnAnswerOfLengthZeroReadsNothing)
{
    // Written by hand because Page cannot produce a length of 0. The fifth zero short is that
    // length, and the flag byte 0x82 follows directly, with no text and no closing zero. Reading a
    // zero byte there would swallow the flags and shift the second answer.
    ScriptBytes bytes = Short(1) + Byte(0) + Short(2) + Latin1("Hi") + Byte(2) + Byte(0) + Short(0) + Short(0) +
                        Short(0) + Short(0) + Short(0) + Byte(0x82) + Short(3) + Latin1("Ok") + Byte(0) + Byte(0x84) +
                        Subpacket({});
    Deliver(kChannelNpcDialogueScrambled, Scrambled(bytes));
    ASSERT_EQ(recorder->dialogues.size(), 1u);
    ClientNpcDialogueModel* page = recorder->dialogues[0];
    ASSERT_EQ(page->GetAnswerCount(), 2);
    EXPECT_EQ(page->GetAnswerText(0), u"");
    EXPECT_EQ(page->GetFlags(0), 2);
    EXPECT_EQ(page->GetAnswerText(1), u"Ok");
    EXPECT_EQ(page->GetFlags(1), 4);
}

} // namespace
} // namespace Corvanth
