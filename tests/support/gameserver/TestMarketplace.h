#pragma once
// The trade side of the test game server, laid over another world (the sample world): market
// listings per category (channel 100: 32), purchase (34) and sale (33) results that the test
// chooses, a bank (channel 38) that applies deposits and withdrawals (channel 17), merchant lists
// (channel 79) and a status line (channel 42) per creation attempt (channel 16). Everything else
// goes to the world beneath. Test code; the thread that pumps the server owns it.

#include "gameserver/TestGameServer.h"
#include "net/wire/GameChannels.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

struct TestListing
{
    std::uint32_t id = 0;
    // Hundredths of a gold piece.
    std::uint32_t price = 0;
    std::string seller = {};
    ItemFields item = {};
};

struct TestShopLine
{
    std::uint8_t id = 0;
    std::uint16_t objectNumber = 0;
    std::uint32_t quantity = 1;
    std::uint32_t price = 0;
};

class TestMarketplace final : public TestGameWorld
{
public:
    static constexpr int kMarketChannel = kChannelFeatureRequest;
    static constexpr int kBankChannel = kChannelContainer;
    static constexpr int kGoldChannel = kChannelContainerCommand;
    static constexpr int kShopChannel = kChannelNpcShopScrambled;
    static constexpr int kCreationChannel = kChannelUseSkill;
    static constexpr int kStatusChannel = kChannelStatusMessage;

    TestMarketplace(TestGameServer& server, std::unique_ptr<TestGameWorld> world);
    // Lays a new marketplace over the server's current world.
    static TestMarketplace& Install(TestGameServer& server);

    void Enter(int slot, const std::string& character) override;
    void Receive(int slot, int channel, const std::vector<std::uint8_t>& payload) override;
    void Tick(std::uint32_t now) override;
    void Leave(int slot) override;

    // Category codes 1 to 4.
    void SetListings(std::uint8_t category, std::vector<TestListing> listings);
    int GetListingRequests(std::uint8_t category) const;
    // The answer to every later purchase or sale; the sale's text follows codes 120 to 122.
    void SetPurchaseResult(std::uint8_t result) { m_purchaseResult = result; }
    void SetSaleResult(std::uint8_t result, std::string text = {});

    // Sends the bank to every connection in the game; deposits and withdrawals change its
    // balance and send it again.
    void OpenBank(std::uint8_t bank, std::int64_t balance, const std::vector<std::pair<std::uint8_t, ItemFields>>& items = {});
    std::int64_t GetBalance() const { return m_balance; }

    // The merchant list of channel 79, before scrambling; list kind 0 is a buy list.
    static ScriptBytes ShopList(std::uint8_t shop, std::uint8_t kind, const ScriptBytes& merchantAppearance,
                                const std::vector<TestShopLine>& lines);
    void OpenShop(std::uint8_t shop, std::uint8_t kind, const ScriptBytes& merchantAppearance,
                  const std::vector<TestShopLine>& lines);

    // Creation attempts answer with "You successfully make ..." or, for each queued false,
    // "You fail to make ..."; scribing (first byte 47) and the payloads named here are attempts.
    void AddCreationCode(ScriptBytes code) { m_creationCodes.push_back(std::move(code)); }
    void QueueCreationFailure() { m_failures.push_back(true); }
    int GetCreationAttempts() const { return m_creationAttempts; }
    // Holds the status lines until released, so a test can watch the queue between attempts.
    void SetHoldStatusLines(bool hold) { m_holdStatus = hold; }
    // Sends up to count held lines; how many went.
    int ReleaseStatusLines(int count);
    int GetHeldStatusLines() const { return static_cast<int>(m_heldStatus.size()); }

private:
    ScriptBytes BankContents() const;
    void AnswerMarket(int slot, const std::vector<std::uint8_t>& payload);
    void AnswerGold(int slot, const std::vector<std::uint8_t>& payload);
    void AnswerCreation(int slot, const std::vector<std::uint8_t>& payload);

    TestGameServer& m_server;
    std::unique_ptr<TestGameWorld> m_world;
    std::map<std::uint8_t, std::vector<TestListing>> m_listings;
    std::map<std::uint8_t, int> m_listingRequests;
    std::uint8_t m_purchaseResult = 2;
    std::uint8_t m_saleResult = 3;
    std::string m_saleText;
    bool m_bankOpen = false;
    std::uint8_t m_bank = 0;
    std::int64_t m_balance = 0;
    std::vector<std::pair<std::uint8_t, ItemFields>> m_bankItems;
    std::vector<ScriptBytes> m_creationCodes;
    std::deque<bool> m_failures;
    int m_creationAttempts = 0;
    bool m_holdStatus = false;
    std::deque<std::pair<int, ScriptBytes>> m_heldStatus;
};

} // namespace Corvanth::Testing
