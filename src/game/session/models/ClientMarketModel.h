#pragma once
// The listing of one market category: asks for it at creation (channel 100: 32, category),
// completes when the listing of its category arrives and stops listening; builds the purchase
// and sale requests. Collectable; main thread only.

#include "net/models/MarketQuery.h"
#include "net/session/PacketHandler.h"
#include "net/wire/GameChannels.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Corvanth
{

class ClientGameSession;

namespace Model
{
class ItemData;
}

class ClientMarketModel final : public MarketQuery, public UpdateHandler
{
public:
    static constexpr std::uint8_t kChannel = kChannelFeatureRequest;
    static constexpr std::int64_t kHundredthsLimit = 2'000'000'000;

    // Listening, its request sent; a category name that is not a market throws
    // RuntimeException "Unknown market requested." before anything is sent.
    static ClientMarketModel* Start(ClientGameSession* session, std::string_view category);

    ClientMarketModel(ClientGameSession* session, std::uint8_t category);

    Model::ItemData* GetListingItem(int index) const;
    GCObject* GetItem(int index) const override;
    int GetCount() const override { return static_cast<int>(m_listings.size()); }
    float GetUnitPrice(int index) const override;
    std::int64_t GetPrice(int index, std::int64_t quantity) const override;
    // The seller.
    std::u16string GetName(int index) const override;
    // A PurchaseRequest.
    GCObject* Buy(int index, std::int64_t quantity) override;
    bool CanSell(GCObject* object) const override;
    std::int64_t GetListingTax(GCObject* object) const override;
    // A SellRequest. NaN throws "price: Out of range."; the hundredths are clamped to
    // 1..2,000,000,000.
    GCObject* Sell(GCObject* object, double price) override;

    std::uint8_t GetCategory() const { return m_category; }
    bool HandlePacket(NetworkPacketEventArgs& args) override;

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientMarketModel); }

protected:
    ~ClientMarketModel() override = default;

private:
    struct Listing
    {
        std::uint32_t number = 0;
        Model::ItemData* item = nullptr;
        std::u16string seller;
        std::int32_t price = 0;
    };
    const Listing& At(int index) const;

    ClientGameSession* m_session;
    std::uint8_t m_category;
    std::vector<Listing> m_listings;
};

} // namespace Corvanth
