#pragma once
// One guild as the guild information replies (channel 69, sub-code 1) describe it: name, hall,
// decrees, members with their ranks, and the player's standing (leader, leader option,
// outsider), with the requests of a guild's leader. Its events: Changed when the decrees were
// replaced, MembersChanged when the members were, TextsChanged when the name changed and
// StatusChanged when the hall did; RequestListOpened and OfferListOpened hand over the
// applicant and hall lists. Created by the guild result handler. Collectable; main thread only.

#include "net/models/GuildModel.h"

#include <cstdint>
#include <map>
#include <string>

namespace Corvanth
{

class GameSession;
class NetworkClient;
class ipacket;

class ClientGuildModel final : public GuildModel
{
public:
    static constexpr int kRankLevelCount = 7;

    // A null client or session throws the argument-null error.
    ClientGuildModel(NetworkClient* client, GameSession* session, std::uint16_t guild);

    // Decrees.
    int GetEntryCount() const override { return static_cast<int>(m_decrees.size()); }
    // The other guild's name.
    std::u16string GetEntryName(int index) const override;
    // 0 for an alliance (kind 2), 1 for a war.
    int GetEntryKind(int index) const override;
    // A new decree-candidate query, its request sent.
    GuildQuery* CreateQuery() override;
    // Removes the decree.
    void ChooseEntry(int index) override;
    // The guild's name.
    std::u16string GetFirstText() const override { return m_name; }
    // Asks for the applicants.
    void SendFirstCommand() override;
    // The hall; "-" when none.
    std::u16string GetSecondText() const override { return m_hall; }
    bool HasSecondText() const override { return m_hall != u"-"; }
    // Asks for the halls for sale.
    void SendSecondCommand() override;
    // Sells the guild's hall.
    void SendThirdCommand() override;
    int GetMemberCount() const override { return static_cast<int>(m_members.size()); }
    std::u16string GetMemberName(int index) const override;
    std::string GetMemberRankText(int index) const override;
    std::string GetMemberRankIcon(int index) const override;
    // Sends the rank (level + 1, at most 7) and the flags (1 founder, 2 lord), then a refresh.
    void SetMemberRank(int index, int rankIndex, bool firstFlag, bool secondFlag) override;
    // Expels the member.
    void RemoveMember(int index) override;
    int GetMemberRankIndex(int index) const override;
    int GetRankCount() const override { return kRankLevelCount; }
    std::string GetRankName(int rankIndex) const override { return GetRankNameOf(rankIndex); }
    void Leave() override;
    // Leader, leader option, outsider.
    std::uint8_t GetFirstStatus() const override { return m_leader ? 1 : 0; }
    std::uint8_t GetSecondStatus() const override { return m_leaderOption ? 1 : 0; }
    std::uint8_t GetThirdStatus() const override { return m_outsider ? 1 : 0; }
    bool IsClosed() const override { return m_closed; }
    void Close() override;

    std::uint16_t GetGuild() const { return m_guild; }
    NetworkClient* GetClient() const { return m_client; }
    // Applies the tagged records of an information reply (after its sub-code) to the end.
    void Read(ipacket& reply);

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientGuildModel); }

protected:
    ~ClientGuildModel() override = default;

private:
    struct Decree
    {
        int kind = 0;
        std::u16string guild;
    };
    struct Member
    {
        int rank = 0;
        std::u16string name;
    };
    std::map<std::uint8_t, Decree>::const_iterator DecreeAt(int index) const;
    std::map<std::uint8_t, Member>::const_iterator MemberAt(int index) const;

    NetworkClient* m_client;
    GameSession* m_session;
    std::uint16_t m_guild;
    std::u16string m_name;
    std::u16string m_hall = u"-";
    std::map<std::uint8_t, Decree> m_decrees;
    std::map<std::uint8_t, Member> m_members;
    bool m_leader = false;
    bool m_leaderOption = false;
    bool m_outsider = false;
    bool m_closed = false;
};

} // namespace Corvanth
