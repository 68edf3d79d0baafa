#pragma once
// Creates an account (channel 99, answered on channel 101) on a fresh connection. Used once.
// Main thread.

#include "net/session/RequestStage.h"

#include <string>

namespace Corvanth
{

class AccountCreationStage : public RequestStage
{
public:
    AccountCreationStage(NetService* service, ConnectionStage* previous, std::u16string account,
                         std::u16string password, std::u16string email);

    std::size_t GetSize() const override { return sizeof(AccountCreationStage); }

protected:
    void Execute() override;
    void OnPacket(ipacket& packet) override;

private:
    std::u16string m_account;
    std::u16string m_password;
    std::u16string m_email;
};

} // namespace Corvanth
