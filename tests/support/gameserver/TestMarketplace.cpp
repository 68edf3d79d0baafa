/*
 * Stands in front of another world and answers trade requests from state that the test sets up
 * beforehand. Receive sorts by channel: the three market kinds and all gold commands end here,
 * while creation payloads are checked for an attempt and then travel on to the world beneath like
 * the rest. Gold commands work only on the bank that OpenBank set up, and each accepted one sends
 * the contents back. Creation attempts use up queued failures and produce status lines, sent at
 * once or held for ReleaseStatusLines.
 */
#include "gameserver/TestMarketplace.h"

#include <algorithm>
#include "net/wire/GameChannels.h"

namespace Corvanth::Testing
{
namespace
{

constexpr std::uint8_t kListing = 32;
constexpr std::uint8_t kSale = 33;
constexpr std::uint8_t kPurchase = 34;
constexpr std::uint8_t kDeposit = 68;
constexpr std::uint8_t kWithdraw = 87;
constexpr std::uint8_t kScribe = 47;
constexpr std::int64_t kMediumLimit = 8'000'000;

std::uint32_t MediumAt(const std::vector<std::uint8_t>& payload, std::size_t at)
{
    if (at + 3 > payload.size())
        return 0;
    // The top bit of the third byte is dropped, so the short stays below 32768. Bytes 1, 16, 39
    // give 32768 + 16 + 9984 = 42768, and 167 in place of 39 reads the same.
    return payload[at] * 32768u + (payload[at + 1] | (payload[at + 2] & 0x7Fu) << 8);
}

// A listing id as the market reply carries it: compact short of the high part, then a byte.
ScriptBytes CompactMedium(std::uint32_t value)
{
    return CompactShort(static_cast<std::uint16_t>(value / 256)) + Byte(static_cast<std::uint8_t>(value % 256));
}

} // namespace

TestMarketplace::TestMarketplace(TestGameServer& server, std::unique_ptr<TestGameWorld> world)
    : m_server(server), m_world(std::move(world))
{
}

TestMarketplace& TestMarketplace::Install(TestGameServer& server)
{
    auto marketplace = std::make_unique<TestMarketplace>(server, server.TakeWorld());
    TestMarketplace& installed = *marketplace;
    // The newest layer receives messages first and decides what the worlds below it get to see.
    server.SetWorld(std::move(marketplace));
    return installed;
}

void TestMarketplace::Enter(int slot, const std::string& character)
{
    if (m_world)
        m_world->Enter(slot, character);
}

void TestMarketplace::Tick(std::uint32_t now)
{
    if (m_world)
        m_world->Tick(now);
}

void TestMarketplace::Leave(int slot)
{
    if (m_world)
        m_world->Leave(slot);
}

void TestMarketplace::Receive(int slot, int channel, const std::vector<std::uint8_t>& payload)
{
    // Mail requests share this channel, so other kinds must fall through to reach a TestMailbox
    // lying beneath.
    if (channel == kMarketChannel && !payload.empty() &&
        (payload[0] == kListing || payload[0] == kSale || payload[0] == kPurchase))
        return AnswerMarket(slot, payload);
    if (channel == kGoldChannel)
        return AnswerGold(slot, payload);
    // Unlike the two cases above, this one does not return: the world beneath also gets the
    // payload, after the status line was sent or held.
    if (channel == kCreationChannel)
        AnswerCreation(slot, payload);
    if (m_world)
        m_world->Receive(slot, channel, payload);
}

void TestMarketplace::SetListings(std::uint8_t category, std::vector<TestListing> listings)
{
    m_listings[category] = std::move(listings);
}

int TestMarketplace::GetListingRequests(std::uint8_t category) const
{
    // Uses find because operator[] would add an entry, which a const method cannot do; a category
    // never asked for counts as 0.
    const auto found = m_listingRequests.find(category);
    return found != m_listingRequests.end() ? found->second : 0;
}

void TestMarketplace::SetSaleResult(std::uint8_t result, std::string text)
{
    m_saleResult = result;
    m_saleText = std::move(text);
}

void TestMarketplace::AnswerMarket(int slot, const std::vector<std::uint8_t>& payload)
{
    switch (payload[0])
    {
    case kListing:
    {
        if (payload.size() < 2)
            return;
        const std::uint8_t category = payload[1];
        // Counted even when the category has no listings; the reply is then just the kind and the
        // category.
        ++m_listingRequests[category];
        ScriptBytes reply = Byte(kListing) + Byte(category);
        for (const TestListing& listing : m_listings[category])
            reply = reply + CompactMedium(listing.id) + Long(listing.price) + Subpacket(Latin1(listing.seller)) +
                    ItemRecordBytes(listing.item);
        m_server.SendTo(slot, kChannelFeatureReply, reply);
        return;
    }
    case kPurchase:
        // The result is the same whichever listing was asked for, and the stored listings stay
        // unchanged.
        m_server.SendTo(slot, kChannelFeatureReply, Byte(kPurchase) + Byte(m_purchaseResult));
        return;
    case kSale:
        m_server.SendTo(slot, kChannelFeatureReply, Byte(kSale) + Byte(m_saleResult) + Latin1(m_saleText));
        return;
    default:
        return;
    }
}

void TestMarketplace::OpenBank(std::uint8_t bank, std::int64_t balance,
                               const std::vector<std::pair<std::uint8_t, ItemFields>>& items)
{
    m_bankOpen = true;
    m_bank = bank;
    m_balance = balance;
    m_bankItems = items;
    // Sorted by cell so that BankContents lists the items in ascending order, however the test
    // passed them.
    std::sort(m_bankItems.begin(), m_bankItems.end(),
              [](const auto& first, const auto& second) { return first.first < second.first; });
    m_server.SendToGame(kBankChannel, BankContents());
}

ScriptBytes TestMarketplace::BankContents() const
{
    ScriptBytes contents = Byte(m_bank) + Long(static_cast<std::uint32_t>(m_balance));
    for (const auto& [cell, item] : m_bankItems)
        contents = contents + Byte(cell) + ItemRecordBytes(item);
    return contents;
}

void TestMarketplace::AnswerGold(int slot, const std::vector<std::uint8_t>& payload)
{
    // A command needs five bytes: kind, bank and a three-byte amount. The open flag matters
    // because m_bank starts at 0, so a command for bank 0 would otherwise match before a bank was
    // opened.
    if (!m_bankOpen || payload.size() < 5 || payload[1] != m_bank)
        return;
    // Three bytes can reach 8388607, so the limit does cut the largest amounts.
    const std::int64_t amount = std::min<std::int64_t>(MediumAt(payload, 2), kMediumLimit);
    // Withdrawing 800 from a balance of 500 leaves 0; the signed 64-bit type lets the difference
    // go negative before it is raised to 0.
    if (payload[0] == kDeposit)
        m_balance += amount;
    else if (payload[0] == kWithdraw)
        m_balance = std::max<std::int64_t>(0, m_balance - amount);
    else
        return;
    m_server.SendTo(slot, kBankChannel, BankContents());
}

ScriptBytes TestMarketplace::ShopList(std::uint8_t shop, std::uint8_t kind, const ScriptBytes& merchantAppearance,
                                      const std::vector<TestShopLine>& lines)
{
    ScriptBytes list = Byte(shop) + Short(0) + Byte(kind) + Subpacket(merchantAppearance);
    for (const TestShopLine& line : lines)
        list = list + Byte(line.id) + Short(line.objectNumber) + Byte(0) + Byte(0) + Long(line.quantity) +
               Long(line.price);
    return list;
}

void TestMarketplace::OpenShop(std::uint8_t shop, std::uint8_t kind, const ScriptBytes& merchantAppearance,
                               const std::vector<TestShopLine>& lines)
{
    m_server.SendToGame(kShopChannel, Scrambled(ShopList(shop, kind, merchantAppearance, lines)));
}

void TestMarketplace::AnswerCreation(int slot, const std::vector<std::uint8_t>& payload)
{
    // A registered code must equal the whole payload, not just its beginning.
    const bool attempt = (payload.size() == 2 && payload[0] == kScribe) ||
                         std::find(m_creationCodes.begin(), m_creationCodes.end(), payload) != m_creationCodes.end();
    if (!attempt)
        return;
    ++m_creationAttempts;
    bool failed = false;
    // Each attempt uses up one queue entry, and an empty queue means success: after one queued
    // failure, three attempts give a failure and two successes.
    if (!m_failures.empty())
    {
        failed = m_failures.front();
        m_failures.pop_front();
    }
    const ScriptBytes line = Latin1(failed ? "You fail to make anything useful." : "You successfully make an item.");
    if (m_holdStatus)
        m_heldStatus.emplace_back(slot, line);
    else
        m_server.SendTo(slot, kStatusChannel, line);
}

int TestMarketplace::ReleaseStatusLines(int count)
{
    int sent = 0;
    // Oldest lines go first. Asking for 5 with 2 held sends both and returns 2.
    while (sent < count && !m_heldStatus.empty())
    {
        m_server.SendTo(m_heldStatus.front().first, kStatusChannel, m_heldStatus.front().second);
        m_heldStatus.pop_front();
        ++sent;
    }
    return sent;
}

} // namespace Corvanth::Testing
