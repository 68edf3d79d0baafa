#pragma once
// Every guild on the server, from a guild list reply (channel 69, sub-code 0), ordered by guild
// number, with the view, apply and form-a-guild requests. Collectable; main thread only.

#include "net/models/GuildListModel.h"

#include <cstdint>
#include <map>
#include <string>

namespace Corvanth
{

class NetworkClient;
class ipacket;

class ClientGuildListModel final : public GuildListModel
{
public:
    // Reads the records of the reply (after its sub-code) to the end of the packet; a later
    // record with the same number replaces the earlier one. A null client throws the
    // argument-null error.
    ClientGuildListModel(NetworkClient* client, ipacket& reply);

    int GetCount() const override { return static_cast<int>(m_guilds.size()); }
    std::u16string GetName(int index) const override;
    bool GetGuildFlag(int index) const override;
    void Apply(int index) override;
    void FormGuild(const std::u16string& name) override;
    // Remembers the guild as the viewed one, then asks for its information.
    void ViewGuild(int index) override;
    bool IsClosed() const override { return m_closed; }
    void Close() override;

    // The number of the last viewed guild; -1 before any.
    std::int32_t GetViewedGuild() const { return m_viewedGuild; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientGuildListModel); }

protected:
    ~ClientGuildListModel() override = default;

private:
    struct Entry
    {
        std::u16string name;
        std::uint8_t flag = 0;
    };
    // The entry at the index, in ascending number ("index: Value out of range." past the end).
    std::map<std::uint16_t, Entry>::const_iterator At(int index) const;

    NetworkClient* m_client;
    std::map<std::uint16_t, Entry> m_guilds;
    std::int32_t m_viewedGuild = -1;
    bool m_closed = false;
};

} // namespace Corvanth
