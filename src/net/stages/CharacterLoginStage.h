#pragma once
// Logs one character of the account in (channel 2, both ways), with the parental-control play
// mode and friends list. Main thread.

#include "ConnectionStage.h"

namespace Corvanth
{

class ipacket;

class CharacterLoginStage : public ConnectionStage
{
public:
    CharacterLoginStage(NetService* service, ConnectionStage* previous, std::u16string name,
                        std::u16string password);

    const std::u16string& GetName() const { return m_name; }
    void Send();

    std::size_t GetSize() const override { return sizeof(CharacterLoginStage); }

protected:
    void Execute() override;
    void OnStopped() override;
    void OnPacketReceived(NetworkPacketEventArgs& args) override;

private:
    void OnReply(ipacket& packet);

    std::u16string m_name;
    std::u16string m_password;
};

} // namespace Corvanth
