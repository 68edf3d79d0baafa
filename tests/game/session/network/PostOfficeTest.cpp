// The post office: the letter a compose model sends on channel 100, its postage, the letter list
// and opened letters, and taking an attachment.

#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "game/model/items/ItemData.h"
#include "game/session/models/ClientMailComposeModel.h"
#include "game/session/models/ClientMailInboxModel.h"
#include "game/session/models/ClientMailMessageModel.h"
#include "game/session/requests/FeatureRequest.h"
#include "game/session/support/ItemSessionTest.h"
#include "game/session/support/SessionRecorders.h"
#include "net/wire/GameChannels.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Checks the post office from both ends: the bytes a compose model sends for a letter, and the
// models built from the server's replies. The helpers assemble letter lists and opened letters as
// the server would send them; the recorder keeps each inbox and message the session announces and
// counts closings and changes. A test goes from a delivered list to an inbox, from a request to a
// reply, and from the reply to a message model. Requests are compared byte by byte.
class MailRecorder : public virtual GCObject
{
public:
    void OnInbox(ModelEventArgs& args) { inboxes.push_back(dynamic_cast<ClientMailInboxModel*>(args.GetModel())); }
    void OnMessage(MailMessageEventArgs& args)
    {
        messages.push_back(dynamic_cast<ClientMailMessageModel*>(args.GetMessage()));
    }
    void OnClosed() { ++closed; }
    void OnChanged() { ++changed; }
    std::vector<ClientMailInboxModel*> inboxes;
    std::vector<ClientMailMessageModel*> messages;
    int closed = 0;
    int changed = 0;
};

// Both text lengths come before both texts, while the date carries its own length. The number is
// split into high part and low byte: 300 becomes 1 and 44 (0x2C). A length is one byte, so sender
// and subject can have at most 255 bytes each.
ScriptBytes LetterEntry(std::uint16_t number, std::string_view sender, std::string_view subject, bool read,
                        std::uint8_t items, std::string_view date)
{
    return CompactShort(number >> 8) + Byte(static_cast<std::uint8_t>(number & 0xFF)) +
           Byte(static_cast<std::uint8_t>(sender.size())) + Byte(static_cast<std::uint8_t>(subject.size())) +
           Latin1(sender) + Latin1(subject) + Byte(read ? 1 : 0) + Byte(items) + LengthName(date);
}

// The reply starts with 2, then all three lengths, the body's in 16 bits. Five item records follow
// before any text, even when slots are unused: slot 0 holds object 5, and the four default records
// read as empty slots.
ScriptBytes OpenedLetter(std::string_view sender, std::string_view subject, std::string_view body)
{
    ScriptBytes bytes = Byte(2) + Byte(static_cast<std::uint8_t>(sender.size())) +
                        Byte(static_cast<std::uint8_t>(subject.size())) + Short(static_cast<std::uint16_t>(body.size()));
    bytes = bytes + ItemRecordBytes({.objectNumber = 5, .quantity = 1});
    for (int slot = 1; slot < 5; ++slot)
        bytes = bytes + ItemRecordBytes({});
    return bytes + Latin1(sender) + Latin1(subject) + Latin1(body) + LengthName("2026-12-01");
}

// Subscribes to the session's mailbox event before any test body runs, so the first delivered list
// is already recorded.
class PostOfficeTest : public ItemSessionTest
{
protected:
    void SetUp() override
    {
        ItemSessionTest::SetUp();
        recorder = GC::New<MailRecorder>();
        session->MailboxOpened().Subscribe<&MailRecorder::OnInbox>(recorder);
    }
    // Gives null if the session opens no compose model of this type, so tests that may meet this
    // assert on it.
    ClientMailComposeModel* Compose() { return dynamic_cast<ClientMailComposeModel*>(session->OpenPostOffice()); }
    // The price is written to the item data behind the object. It has to be set before the postage
    // that depends on it is read.
    void SetPrice(Object* object, std::int64_t price)
    {
        dynamic_cast<Model::ItemData*>(object->GetItemData())->GetStorageObject()->SetInteger("Recommended Price", price);
    }

    MailRecorder* recorder = nullptr;
};

TEST_F(PostOfficeTest, PostageFollowsTheAttachmentsAndCitizenship)
{
    FillInventory({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    ClientMailComposeModel* letter = Compose();
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->GetPostage(), 0);
    // Objects 0 and 1 get a price and object 2 does not. The second attachment adds 250,075 - 75 =
    // 250,000, which is 2.5% of 10,000,000; the third, with no price set here, adds 25.
    SetPrice(InventoryObject(0, 0), 1000);
    SetPrice(InventoryObject(1, 0), 10'000'000);
    letter->SetAttachment(0, InventoryObject(0, 0));
    EXPECT_EQ(letter->GetPostage(), 75);
    letter->SetAttachment(3, InventoryObject(1, 0));
    EXPECT_EQ(letter->GetPostage(), 250'075);
    letter->SetAttachment(4, InventoryObject(2, 0));
    EXPECT_EQ(letter->GetPostage(), 250'100);
    // An object that is not in the inventory can't be attached. Slots run from 0 to 4, so index 5
    // is refused even with a null object.
    ExpectThrowText<std::invalid_argument>([&] { letter->SetAttachment(1, LooseObject(3)); },
                                           "item: Cannot mail item.");
    ExpectThrowText<ArgumentOutOfRangeException>([&] { letter->SetAttachment(5, nullptr); },
                                                 "index: Value out of range.");
    // The letter is open and its attachments are unchanged, yet its postage drops to 0:
    // citizenship counts when the postage is read.
    Deliver(kChannelCitizenTag, {});
    EXPECT_EQ(letter->GetPostage(), 0);
}

TEST_F(PostOfficeTest, SendWritesTheLetterWithMatchingLengths)
{
    FillInventory({{1, 0, 0}, {3, 2, 0}});
    ClientMailComposeModel* letter = Compose();
    // Starts with other text to show that Send writes it in both outcomes: a message on failure,
    // an empty string on success.
    std::string error = "stale";
    // A recipient of spaces alone counts as not filled in, and Send returns null.
    letter->SetRecipient(u"   ");
    EXPECT_EQ(letter->Send(error), nullptr);
    EXPECT_EQ(error, "All fields must be filled out.");
    ClearSent();
    letter->SetRecipient(u" Bob ");
    letter->SetSubject(u"Caf\u00e9");
    letter->SetMessage(u"Hi");
    letter->SetAttachment(0, InventoryObject(1, 0));
    letter->SetAttachment(4, InventoryObject(3, 2));
    auto* request = dynamic_cast<SendMailRequest*>(letter->Send(error));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(error, "");
    // After the 3 come slots 0 to 3, with 2 for the first attachment and 0 for the empty ones; the
    // fifth slot's 14 closes the payload. Lengths count UTF-8 bytes, so the four characters of the
    // subject give 5, and the trimmed recipient gives 3. The message length 2 takes two bytes, low
    // byte first.
    EXPECT_EQ(SentOn(kChannelFeatureRequest),
              (std::vector<Bytes>{Bytes{3, 2, 0, 0, 0, 5, 3, 2, 0} + Latin1("Caf\xc3\xa9") + Latin1("Bob") +
                                  Latin1("Hi") + Byte(14)}));
    // This reply completes the request without success, so the two states have to be checked
    // separately.
    Deliver(kChannelFeatureReply, {6});
    EXPECT_TRUE(request->IsCompleted());
    EXPECT_FALSE(request->HasSucceeded());

    // Over-long texts are cut at a character boundary and the message to the room left.
    ClearSent();
    // Each of these characters takes two bytes, so 255 would split one and the subject stops at
    // 254. The recipient has one-byte characters and fills all 255.
    letter->SetSubject(std::u16string(200, u'\u00e9'));
    letter->SetRecipient(std::u16string(300, u'r'));
    letter->SetMessage(std::u16string(20'000, u'\u20ac'));
    ASSERT_NE(letter->Send(error), nullptr);
    const std::vector<Bytes> sent = SentOn(kChannelFeatureRequest);
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& payload = sent[0];
    const std::size_t subject = payload[5], recipient = payload[6];
    const std::size_t message = payload[7] + 256u * payload[8];
    EXPECT_EQ(subject, 254u);
    EXPECT_EQ(recipient, 255u);
    EXPECT_EQ(message % 3, 0u);
    // The 10 is nine bytes before the texts and the fifth slot's byte after them. With 254 and 255
    // that makes 519, leaving 32,767 - 519 = 32,248 for the message. Whole three-byte characters
    // fill 32,247 of it, a total of 32,766.
    EXPECT_EQ(payload.size(), 10 + subject + recipient + message);
    EXPECT_LE(payload.size(), 32'767u);
    // At most two bytes may stay unused, so not one more three-byte character would have fitted.
    EXPECT_GT(payload.size(), 32'764u);
    EXPECT_EQ(payload.back(), 14);
}

TEST_F(PostOfficeTest, InboxOpensEachLetterOnceAndANewListClosesIt)
{
    Deliver(kChannelFeatureReply, Byte(1) + LetterEntry(7, "Ann", "Hello", false, 1, "2026-12-01") +
                                      LetterEntry(300, "Bob", "Re: Hello", true, 0, "2026-12-02"));
    ASSERT_EQ(recorder->inboxes.size(), 1u);
    ClientMailInboxModel* inbox = recorder->inboxes[0];
    inbox->Closed().Subscribe<&MailRecorder::OnClosed>(recorder);
    inbox->MessageOpened().Subscribe<&MailRecorder::OnMessage>(recorder);
    ASSERT_EQ(inbox->GetCount(), 2);
    EXPECT_EQ(inbox->GetFrom(0), u"Ann");
    EXPECT_EQ(inbox->GetSubject(1), u"Re: Hello");
    EXPECT_TRUE(inbox->HasPackage(0));
    EXPECT_TRUE(inbox->IsUnopened(0));
    EXPECT_FALSE(inbox->IsUnopened(1));
    EXPECT_EQ(inbox->GetDate(1), "2026-12-02");

    // Nothing pending: an opened letter is consumed and ignored.
    Deliver(kChannelFeatureReply, OpenedLetter("Ann", "Hello", "x"));
    EXPECT_TRUE(recorder->messages.empty());

    ClearSent();
    // Five calls cause two requests. The second open of row 0 finds one already pending, and once
    // row 1 is being deleted, opening or deleting it again sends nothing. Here the letter number
    // has its low byte first: 0x2C, 0x01 is 44 + 256 = 300.
    inbox->OpenMessage(0);
    inbox->OpenMessage(0);
    inbox->DeleteMessage(1);
    inbox->OpenMessage(1);
    inbox->DeleteMessage(1);
    EXPECT_EQ(SentOn(kChannelFeatureRequest), (std::vector<Bytes>{{1, 0, 7, 0}, {4, 0, 0x2C, 0x01}}));
    // The reply carries no letter number, yet the message belongs to row 0, whose open was
    // pending, and nothing is pending afterwards.
    Deliver(kChannelFeatureReply, OpenedLetter("Ann", "Hello", "See you at the well."));
    ASSERT_EQ(recorder->messages.size(), 1u);
    ClientMailMessageModel* message = recorder->messages[0];
    EXPECT_EQ(message->GetMessage(), u"See you at the well.");
    EXPECT_EQ(message->GetDate(), "2026-12-01");
    EXPECT_NE(message->GetAttachment(0), nullptr);
    EXPECT_EQ(message->GetAttachment(1), nullptr);
    EXPECT_TRUE(inbox->IsMessageFor(0, message));
    EXPECT_FALSE(inbox->IsMessageFor(1, message));
    EXPECT_EQ(inbox->GetPendingCount(), 0u);

    // A refusal drops the oldest pending open.
    inbox->OpenMessage(0);
    Deliver(kChannelFeatureReply, {12});
    EXPECT_EQ(inbox->GetPendingCount(), 0u);
    EXPECT_EQ(recorder->messages.size(), 1u);

    // Taking the attachment empties its slot once the server gave it.
    message->Changed().Subscribe<&MailRecorder::OnChanged>(recorder);
    // Leaves out the earlier opens and deletes, so the comparison sees the attachment request
    // alone.
    ClearSent();
    auto* take = dynamic_cast<TakeAttachmentRequest*>(message->RequestAttachment(0));
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(SentOn(kChannelFeatureRequest), (std::vector<Bytes>{{2, 0, 7, 0, 0}}));
    Deliver(kChannelFeatureReply, {4, 0});
    EXPECT_TRUE(take->HasSucceeded());
    EXPECT_EQ(message->GetAttachment(0), nullptr);
    EXPECT_EQ(recorder->changed, 1);

    // A list without entries still opens a new inbox and closes the one before it.
    Deliver(kChannelFeatureReply, Byte(1));
    ASSERT_EQ(recorder->inboxes.size(), 2u);
    EXPECT_TRUE(inbox->IsClosed());
    EXPECT_EQ(recorder->closed, 1);
    // The closed inbox no longer takes letters.
    auto* taker = GC::New<ChannelTaker>(session, 100);
    taker->StartListening();
    recorder->inboxes[1]->StopListening();
    Deliver(kChannelFeatureReply, OpenedLetter("Ann", "Hello", "x"));
    EXPECT_EQ(taker->taken, 1);
    taker->StopListening();
}

} // namespace
} // namespace Corvanth
