/*
 * Checks how the trade and mailbox models close, how guild rank numbers map to text keys, icons
 * and indexes, and how market category names map to codes. The two idle models answer with fixed,
 * empty values, so the closing behaviour under test comes from their base classes. Counters
 * subscribed to the Closed events show how often each model raises its event. The rank and market
 * lookups are static and run without the collecting fixture.
 */
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "net/models/GuildModel.h"
#include "net/models/MarketQuery.h"
#include "net/models/MessageListModel.h"
#include "net/models/TradeModel.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

class IdleTrade final : public TradeModel
{
public:
    GCObject* GetPartner() const override { return nullptr; }
    bool GetStatus() const override { return false; }
    bool CanTrade(GCObject*) const override { return false; }
    GCObject* GetOwnItem(int) const override { return nullptr; }
    void SetOwnItem(int, GCObject*) override {}
    int GetOwnSlotCount() const override { return 4; }
    int GetPartnerSlotCount() const override { return 4; }
    GCObject* GetPartnerItem(int) const override { return nullptr; }
    bool IsAccepted(bool) const override { return false; }
    void Accept(bool) override {}
    void Cancel() override {}
};

class IdleMailbox final : public MessageListModel
{
public:
    int GetCount() const override { return 0; }
    std::string GetDate(int) const override { return {}; }
    std::u16string GetFrom(int) const override { return {}; }
    std::u16string GetSubject(int) const override { return {}; }
    bool HasPackage(int) const override { return false; }
    bool IsUnopened(int) const override { return false; }
    bool IsMessageFor(int, GCObject*) const override { return false; }
    void DeleteMessage(int) override {}
    void OpenMessage(int) override {}
};

// Counts Closed events for either model. The trade handler also keeps the sender, so the test can
// tell that the trade passes itself; the mailbox handler takes no argument.
class CloseCounter : public virtual GCObject
{
public:
    void OnTrade(TradeModel* sender)
    {
        ++closed;
        tradeSender = sender;
    }
    void OnMailbox() { ++closed; }
    int closed = 0;
    TradeModel* tradeSender = nullptr;
};

class FeatureModelTest : public CollectingTest
{
};

TEST_F(FeatureModelTest, TradeClosesOnEveryCallAndTheMailboxOnlyOnce)
{
    IdleTrade* trade = GC::New<IdleTrade>();
    IdleMailbox* mailbox = GC::New<IdleMailbox>();
    CloseCounter* tradeCount = GC::New<CloseCounter>();
    CloseCounter* mailCount = GC::New<CloseCounter>();
    trade->Closed().Subscribe<&CloseCounter::OnTrade>(tradeCount);
    mailbox->Closed().Subscribe<&CloseCounter::OnMailbox>(mailCount);
    EXPECT_FALSE(trade->IsClosed());
    EXPECT_FALSE(mailbox->IsClosed());
    trade->Close();
    trade->Close();
    mailbox->Close();
    mailbox->Close();
    EXPECT_TRUE(trade->IsClosed());
    EXPECT_TRUE(mailbox->IsClosed());
    // The trade raises Closed again although the second call finds it closed already, so a
    // subscriber must cope with repeats. The mailbox raises it just once, on the change from open
    // to closed.
    EXPECT_EQ(tradeCount->closed, 2);
    EXPECT_EQ(tradeCount->tradeSender, trade);
    EXPECT_EQ(mailCount->closed, 1);
    EXPECT_THROW(MailMessageEventArgs(nullptr), NullPointerException);
}

TEST(GuildRankTest, RankTypesAndIndexesGiveTheirKeysAndIcons)
{
    struct Case
    {
        int type;
        const char* text;
        const char* icon;
        int index;
    };
    // Types separate male and female forms, while the index is shared: types 1 and 2 are both
    // index 0. Types 0 and 12 lie just outside the valid range and fall back to "Unknown" with the
    // icon and index of the lowest rank, the same as type 11.
    const Case cases[] = {
        {1, "@lang:Guilds/Ranks/King/Male", "minicons:guild-rank-11@4x.png", 0},
        {2, "@lang:Guilds/Ranks/King/Female", "minicons:guild-rank-10@4x.png", 0},
        {4, "@lang:Guilds/Ranks/Count/Female", "minicons:guild-rank-07@4x.png", 1},
        {7, "@lang:Guilds/Ranks/Sorcerer/Male", "minicons:guild-rank-08@4x.png", 3},
        {11, "@lang:Guilds/Ranks/Serf", "minicons:guild-rank-01@4x.png", 6},
        {0, "Unknown", "minicons:guild-rank-01@4x.png", 6},
        {12, "Unknown", "minicons:guild-rank-01@4x.png", 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(GuildModel::GetRankTypeText(c.type), c.text);
        EXPECT_EQ(GuildModel::GetRankTypeIcon(c.type), c.icon);
        EXPECT_EQ(GuildModel::GetRankTypeIndex(c.type), c.index);
    }
    // This lookup takes the index, not the type, and index 0 gives the male form. Valid indexes
    // run from 0 to 6; 7 and -1 test both edges.
    EXPECT_EQ(GuildModel::GetRankNameOf(0), "@lang:Guilds/Ranks/King/Male");
    EXPECT_EQ(GuildModel::GetRankNameOf(4), "@lang:Guilds/Ranks/Knight");
    EXPECT_EQ(GuildModel::GetRankNameOf(6), "@lang:Guilds/Ranks/Serf");
    EXPECT_EQ(GuildModel::GetRankNameOf(7), "Unknown");
    EXPECT_EQ(GuildModel::GetRankNameOf(-1), "Unknown");
}

TEST(MarketQueryTest, CategoryNamesGiveTheirCodes)
{
    EXPECT_EQ(MarketQuery::GetCategoryCode("Weapons"), 1);
    EXPECT_EQ(MarketQuery::GetCategoryCode("Armor"), 2);
    EXPECT_EQ(MarketQuery::GetCategoryCode("Spells"), 3);
    EXPECT_EQ(MarketQuery::GetCategoryCode("Other"), 4);
    // Names are case sensitive, so "weapons" is unknown although "Weapons" is 1. The try block is
    // used because the message is checked as well as the exception type.
    try
    {
        MarketQuery::GetCategoryCode("weapons");
        ADD_FAILURE() << "unknown market accepted";
    }
    catch (const RuntimeException& error)
    {
        EXPECT_STREQ(error.what(), "Unknown market requested.");
    }
}

} // namespace
} // namespace Corvanth
