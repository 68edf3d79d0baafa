/*
 * Keeps each character's letters in memory and turns mail requests into reply bytes. Enter
 * remembers which character a connection slot plays; Receive hands a mail payload to Answer, which
 * finds the box by that name, and then gives the same payload to the inner world. Reading, taking
 * and deleting change the stored letters, from which the next list is built. Letter replies can
 * wait in m_heldLetters until ReleaseLetters sends them.
 */
#include "TestMailbox.h"

#include <algorithm>
#include "net/wire/GameChannels.h"

namespace Corvanth::Testing
{
namespace
{

// Requests and replies are numbered apart, so values repeat: 1 asks for a letter but opens a list
// reply, 2 is a take or a letter, and 4 is a delete or the answer to a take.
constexpr std::uint8_t kOpenMailbox = 0;
constexpr std::uint8_t kList = 1;
constexpr std::uint8_t kLetter = 2;
constexpr std::uint8_t kTake = 2;
constexpr std::uint8_t kSend = 3;
constexpr std::uint8_t kDelete = 4;
constexpr std::uint8_t kTaken = 4;
constexpr std::uint8_t kNoLetter = 12;

// The flagged medium of the list: the compact short of the 256s, then the low byte.
ScriptBytes FlaggedMedium(std::uint32_t value)
{
    // An id of 300 becomes the compact short 1 and the byte 44.
    return CompactShort(static_cast<std::uint16_t>(value / 256)) + Byte(static_cast<std::uint8_t>(value % 256));
}

} // namespace

TestMailbox::TestMailbox(TestGameServer& server, std::unique_ptr<TestGameWorld> inner)
    : m_server(server), m_inner(std::move(inner))
{
}

TestMailbox& TestMailbox::Install(TestGameServer& server)
{
    auto mailbox = std::make_unique<TestMailbox>(server, server.TakeWorld());
    // The reference must be taken before the move, which leaves the local pointer null; the
    // mailbox itself stays at the same address.
    TestMailbox& installed = *mailbox;
    server.SetWorld(std::move(mailbox));
    return installed;
}

void TestMailbox::Enter(int slot, const std::string& character)
{
    if (slot >= 0 && slot < TestGameServer::kConnectionSlots)
        m_characters[static_cast<std::size_t>(slot)] = character;
    if (m_inner)
        m_inner->Enter(slot, character);
}

void TestMailbox::Receive(int slot, int channel, const std::vector<std::uint8_t>& payload)
{
    // These checks are what let Answer read payload[0] and index m_characters without checking
    // again.
    if (channel == kChannel && !payload.empty() && slot >= 0 && slot < TestGameServer::kConnectionSlots)
        Answer(slot, payload);
    if (m_inner)
        m_inner->Receive(slot, channel, payload);
}

void TestMailbox::Tick(std::uint32_t now)
{
    if (m_inner)
        m_inner->Tick(now);
}

void TestMailbox::Leave(int slot)
{
    if (m_inner)
        m_inner->Leave(slot);
}

void TestMailbox::AddLetter(const std::string& character, TestLetter letter)
{
    m_boxes[character].push_back(std::move(letter));
}

const std::vector<TestLetter>& TestMailbox::GetLetters(const std::string& character)
{
    // Looking up an unknown character creates an empty box, so there is always a vector to refer
    // to.
    return m_boxes[character];
}

void TestMailbox::SendList()
{
    for (int slot = 0; slot < TestGameServer::kConnectionSlots; ++slot)
        if (const std::string& character = m_characters[static_cast<std::size_t>(slot)]; !character.empty())
            m_server.SendTo(slot, kChannelFeatureReply, Byte(kList) + ListRecord(m_boxes[character]));
}

void TestMailbox::ReleaseLetters()
{
    // Replies go out in the order of the requests. The hold flag stays as it is, so later requests
    // may still be held.
    for (const auto& [slot, reply] : m_heldLetters)
        m_server.SendTo(slot, kChannelFeatureReply, reply);
    m_heldLetters.clear();
}

ScriptBytes TestMailbox::ListRecord(const std::vector<TestLetter>& letters)
{
    ScriptBytes record;
    for (const TestLetter& letter : letters)
    {
        const bool hasItems = std::any_of(letter.items.begin(), letter.items.end(),
                                          [](const auto& item) { return item.has_value(); });
        // The sender and subject lengths stand together before both texts, while the date's length
        // directly precedes the date.
        record = record + FlaggedMedium(letter.id) + Byte(static_cast<std::uint8_t>(letter.sender.size())) +
                 Byte(static_cast<std::uint8_t>(letter.subject.size())) + Latin1(letter.sender) +
                 Latin1(letter.subject) + Byte(letter.read ? 1 : 0) + Byte(hasItems ? 1 : 0) +
                 Byte(static_cast<std::uint8_t>(letter.date.size())) + Latin1(letter.date);
    }
    return record;
}

ScriptBytes TestMailbox::LetterRecord(const TestLetter& letter)
{
    ScriptBytes record = Byte(static_cast<std::uint8_t>(letter.sender.size())) +
                         Byte(static_cast<std::uint8_t>(letter.subject.size())) +
                         Short(static_cast<std::uint16_t>(letter.body.size()));
    // Empty slots are written as default items, so an item's position in the record is the slot
    // number that a take names.
    for (const auto& item : letter.items)
        record = record + ItemRecordBytes(item.value_or(ItemFields{}));
    return record + Latin1(letter.sender) + Latin1(letter.subject) + Latin1(letter.body) +
           Byte(static_cast<std::uint8_t>(letter.date.size())) + Latin1(letter.date);
}

std::uint32_t TestMailbox::ReadMedium(const std::vector<std::uint8_t>& payload, std::size_t at)
{
    if (payload.size() < at + 3)
        return 0;
    // Bytes 1, 44, 1 give 32768 + 44 + 256 = 33068.
    return payload[at] * 32768u + payload[at + 1] + payload[at + 2] * 256u;
}

TestLetter* TestMailbox::FindLetter(const std::string& character, std::uint32_t id)
{
    for (TestLetter& letter : m_boxes[character])
        if (letter.id == id)
            return &letter;
    return nullptr;
}

void TestMailbox::Answer(int slot, const std::vector<std::uint8_t>& payload)
{
    const std::string& character = m_characters[static_cast<std::size_t>(slot)];
    switch (payload[0])
    {
    case kOpenMailbox:
        if (payload.size() == 1)
            m_server.SendTo(slot, kChannelFeatureReply, Byte(kList) + ListRecord(m_boxes[character]));
        break;
    case kList:
    {
        TestLetter* letter = FindLetter(character, ReadMedium(payload, 1));
        ScriptBytes reply = letter != nullptr ? Byte(kLetter) + LetterRecord(*letter) : Byte(kNoLetter);
        if (letter != nullptr)
            letter->read = true;
        // A held reply keeps the letter's bytes as they were at the request, even if the letter is
        // changed or deleted before release.
        if (m_holdLetters)
            m_heldLetters.emplace_back(slot, std::move(reply));
        else
            m_server.SendTo(slot, kChannelFeatureReply, reply);
        break;
    }
    case kTake:
    {
        if (payload.size() < 5)
            break;
        const std::uint8_t item = payload[4];
        // A reply set by the test replaces the whole take: the item stays in the letter, and the
        // same reply serves later takes too.
        if (m_takeReply)
        {
            m_server.SendTo(slot, kChannelFeatureReply, *m_takeReply);
            break;
        }
        if (TestLetter* letter = FindLetter(character, ReadMedium(payload, 1)); letter != nullptr && item < 5)
            letter->items[item].reset();
        m_server.SendTo(slot, kChannelFeatureReply, {kTaken, item});
        break;
    }
    case kSend:
        m_server.SendTo(slot, kChannelFeatureReply, m_sendReply);
        break;
    case kDelete:
    {
        const std::uint32_t id = ReadMedium(payload, 1);
        // Deleting sends no reply; the client sees the shorter box only with the next list.
        std::erase_if(m_boxes[character], [id](const TestLetter& letter) { return letter.id == id; });
        break;
    }
    default:
        break;
    }
}

} // namespace Corvanth::Testing
