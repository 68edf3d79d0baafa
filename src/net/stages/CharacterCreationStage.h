#pragma once
// Creates a character on the logged-in account (channel 3; answered on channel 2 or 101). Used
// once. Main thread.

#include "net/session/RequestStage.h"

#include <string>

namespace Corvanth
{

class CharacterCreationStage : public RequestStage
{
public:
    CharacterCreationStage(NetService* service, ConnectionStage* previous, std::u16string name,
                           std::u16string password, bool female);

    std::size_t GetSize() const override { return sizeof(CharacterCreationStage); }

protected:
    void Execute() override;
    void OnPacket(ipacket& packet) override;

private:
    std::u16string m_name;
    std::u16string m_password;
    bool m_female;
};

} // namespace Corvanth
