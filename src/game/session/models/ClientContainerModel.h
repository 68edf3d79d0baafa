#pragma once
// A server-side container as the bank window shows it (channel 38): the balance and up to 48
// item cells in a 4 x 16 container space, with deposits and withdrawals on channel 17. The
// session keeps at most one. Collectable; main thread only.

#include "net/models/BankModel.h"
#include "net/wire/GameChannels.h"

#include <cstdint>

namespace Corvanth
{

class ClientGameSession;
class NetworkClient;
class ipacket;

namespace Model
{
class ContainerSpace;
}

class ClientContainerModel final : public BankModel
{
public:
    static constexpr std::uint8_t kRequestChannel = kChannelContainerCommand;
    static constexpr int kContentCells = 48;
    static constexpr int kSpaceCells = 64;

    // Reads the contents after the container number; a null session or client throws the
    // argument-null error.
    ClientContainerModel(ClientGameSession* session, NetworkClient* client, std::uint8_t number, ipacket& packet);

    // The container space.
    GCObject* GetItems() const override;
    std::int64_t GetGold() const override { return m_balance; }
    void Deposit(std::int64_t amount) override;
    void Withdraw(std::int64_t amount) override;
    bool IsClosed() const override { return m_closed; }
    void Close() override;

    std::uint8_t GetNumber() const { return m_number; }
    Model::ContainerSpace* GetSpace() const { return m_space; }
    // A refresh of the same container: the contents again, then Changed.
    void Refresh(ipacket& packet);

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientContainerModel); }

protected:
    ~ClientContainerModel() override = default;

private:
    void ReadContents(ipacket& packet);
    void SendAmount(std::uint8_t request, std::int64_t amount);

    ClientGameSession* m_session;
    NetworkClient* m_client;
    std::uint8_t m_number;
    std::int64_t m_balance = 0;
    Model::ContainerSpace* m_space = nullptr;
    bool m_closed = false;
};

} // namespace Corvanth
