#pragma once
// Logs in to the account on the negotiated connection (channel 99, answered on channel 101);
// stays ready in the chain while the characters are listed and logged in. Main thread.

#include "ConnectionStage.h"

namespace Corvanth
{

class ipacket;

class AccountLoginStage : public ConnectionStage
{
public:
    AccountLoginStage(NetService* service, ConnectionStage* previous, std::u16string account,
                      std::u16string password);

    const std::u16string& GetAccount() const { return m_account; }
    void Send();

    std::size_t GetSize() const override { return sizeof(AccountLoginStage); }

protected:
    void Execute() override;
    void OnStopped() override;
    void OnPacketReceived(NetworkPacketEventArgs& args) override;

private:
    void OnReply(ipacket& packet);

    std::u16string m_account;
    std::u16string m_password;
};

} // namespace Corvanth
