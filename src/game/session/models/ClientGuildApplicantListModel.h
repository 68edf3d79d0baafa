#pragma once
// The players applying to a guild (channel 69, sub-code 4), ordered by applicant key; Accept and
// Refuse answer one and ask for the guild's information again. Handed to the guild model's
// RequestListOpened. Collectable; main thread only.

#include "net/models/GuildRequestListModel.h"

#include <cstdint>
#include <map>
#include <string>

namespace Corvanth
{

class NetworkClient;
class ipacket;

class ClientGuildApplicantListModel final : public GuildRequestListModel
{
public:
    // Reads the reply after its sub-code to the end; a null client throws the argument-null
    // error.
    ClientGuildApplicantListModel(NetworkClient* client, std::uint16_t guild, ipacket& reply);

    int GetCount() const override { return static_cast<int>(m_applicants.size()); }
    std::u16string GetName(int index) const override;
    void Refuse(int index) override;
    void Accept(int index) override;
    bool IsClosed() const override { return m_closed; }
    void Close() override;

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientGuildApplicantListModel); }

protected:
    ~ClientGuildApplicantListModel() override = default;

private:
    std::map<std::uint8_t, std::u16string>::const_iterator At(int index) const;
    // The decision (0 accept, 1 deny), then the refresh of the guild.
    void Decide(int index, std::uint8_t decision);

    NetworkClient* m_client;
    std::uint16_t m_guild;
    std::map<std::uint8_t, std::u16string> m_applicants;
    bool m_closed = false;
};

} // namespace Corvanth
