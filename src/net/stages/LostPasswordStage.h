#pragma once
// Asks the server to mail an account's password (channel 100 both ways), on a fresh connection.
// Used once. Main thread.

#include "net/session/RequestStage.h"

#include <string>

namespace Corvanth
{

class LostPasswordStage : public RequestStage
{
public:
    LostPasswordStage(NetService* service, ConnectionStage* previous, std::u16string account);

    std::size_t GetSize() const override { return sizeof(LostPasswordStage); }

protected:
    void Execute() override;
    void OnPacket(ipacket& packet) override;

private:
    std::u16string m_account;
};

} // namespace Corvanth
