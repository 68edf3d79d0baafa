#pragma once
// The guilds of the test game server (channel 69), laid over another world that gets every
// packet too: the test sets up guilds with their hall, decrees, members, applicants and the
// player's role in each, the halls for sale and the guilds a decree may name, and the server
// answers the client's guild requests from them (list 0, information 1, applicants 4, founding
// 8, halls 9, hall results 15-18, decree targets 110) and applies the leader's changes, sending
// the guild's information again after each. Test code; the thread that pumps the server owns it.

#include "gameserver/TestGameServer.h"
#include "net/wire/GameChannels.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

enum class TestGuildRole
{
    // Record 6 with bit 0 clear.
    Outsider,
    // Record 4, then record 6 with bit 0 set.
    Member,
    // Record 5 with the second leader byte.
    Leader
};

struct TestGuildMember
{
    std::uint8_t id = 0;
    std::uint8_t rank = 0;
    std::string name;
};

struct TestGuildDecree
{
    std::uint8_t id = 0;
    // 2 an alliance, 1 a war.
    std::uint8_t kind = 0;
    std::string guild;
};

struct TestGuildApplicant
{
    std::uint8_t id = 0;
    std::string name;
};

struct TestGuild
{
    std::string name;
    // Bit 0 of the list record's flag: the player's own guild.
    bool own = false;
    std::string hall = "-";
    std::vector<TestGuildDecree> decrees;
    std::vector<TestGuildMember> members;
    std::vector<TestGuildApplicant> applicants;
    TestGuildRole role = TestGuildRole::Outsider;
};

struct TestGuildHall
{
    std::uint8_t id = 0;
    std::string name;
    // The medium of the reply; the client shows it times 100.
    std::uint32_t price = 0;
};

class GuildWorld final : public TestGameWorld
{
public:
    static constexpr int kChannel = kChannelGuildRequest;
    // The rank an accepted applicant starts with (serf).
    static constexpr std::uint8_t kNewMemberRank = 11;

    // The inner world may be null.
    GuildWorld(TestGameServer& server, std::unique_ptr<TestGameWorld> inner);

    void Enter(int slot, const std::string& character) override;
    void Receive(int slot, int channel, const std::vector<std::uint8_t>& payload) override;
    void Tick(std::uint32_t now) override;
    void Leave(int slot) override;

    void SetGuild(std::uint16_t id, TestGuild guild) { m_guilds[id] = std::move(guild); }
    // Null when there is no such guild.
    const TestGuild* FindGuild(std::uint16_t id) const;
    void SetHallsForSale(std::vector<TestGuildHall> halls) { m_halls = std::move(halls); }
    // The guilds a new decree may name, by guild number.
    void SetDeclarationTargets(std::map<std::uint16_t, std::string> targets)
    {
        m_targets = std::move(targets);
    }
    // While held, target requests are kept unanswered; releasing answers them.
    void HoldDeclarationTargets(bool hold);
    // The second byte of the founding reply (0 formed ... 4 citizens only).
    void SetFoundingResult(std::uint8_t result) { m_foundingResult = result; }
    // The reply code of a hall purchase: 15 not enough gold, 16 bought, 18 already owned.
    void SetPurchaseResult(std::uint8_t code) { m_purchaseResult = code; }
    // Sends the guild's information reply to the slot, as an answer to a view.
    void SendInformation(int slot, std::uint16_t id);
    void SendGuildList(int slot);
    // The connection of the last guild request, or -1.
    int GetLastSlot() const { return m_lastSlot; }

private:
    void HandleGuildRequest(int slot, const std::vector<std::uint8_t>& payload);
    void HandleApplicants(int slot, TestGuild& guild, std::uint16_t id,
                          const std::vector<std::uint8_t>& payload);
    void HandleMember(int slot, TestGuild& guild, std::uint16_t id, const std::vector<std::uint8_t>& payload);
    void HandleDecree(int slot, TestGuild& guild, std::uint16_t id, const std::vector<std::uint8_t>& payload);
    void HandleHalls(int slot, TestGuild& guild, std::uint16_t id, const std::vector<std::uint8_t>& payload);
    void SendTargets(int slot);

    TestGameServer& m_server;
    std::unique_ptr<TestGameWorld> m_inner;
    std::map<std::uint16_t, TestGuild> m_guilds;
    std::vector<TestGuildHall> m_halls;
    std::map<std::uint16_t, std::string> m_targets;
    bool m_holdTargets = false;
    std::vector<int> m_heldTargetSlots;
    std::uint8_t m_foundingResult = 0;
    std::uint8_t m_purchaseResult = 16;
    int m_lastSlot = -1;
};

} // namespace Corvanth::Testing
