#pragma once
// The sample world with a character who carries a stack of 5 arrows, a sword and a shield (cells
// 1, 2 and 3 of the inventory) and whose server answers the inventory requests: a move within
// the grid moves the item, and wearing the sword puts it into the weapon hand beside the
// breastplate. Every other packet goes to the sample world. Test code; the thread that pumps the
// server owns it.

#include "gameserver/SampleWorld.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Corvanth::Testing
{

class CharacterKitWorld final : public TestGameWorld
{
public:
    static constexpr std::uint16_t kArrowsObject = 8;
    static constexpr std::uint16_t kShieldObject = 3;
    static constexpr std::uint32_t kArrowCount = 5;
    // Inventory cells as the wire numbers them: row x 5 + column + 1.
    static constexpr std::uint8_t kArrowsCell = 1;
    static constexpr std::uint8_t kSwordCell = 2;
    static constexpr std::uint8_t kShieldCell = 3;

    // Reads the sample map of the data folder (see SampleWorld).
    CharacterKitWorld(TestGameServer& server, const std::string& dataFolder);

    void Enter(int slot, const std::string& character) override;
    void Receive(int slot, int channel, const std::vector<std::uint8_t>& payload) override;
    void Tick(std::uint32_t now) override;
    void Leave(int slot) override;

    bool IsSwordWorn() const { return m_swordWorn; }

private:
    struct Carrier
    {
        bool kitSent = false;
        // Occupied cells (1 to 40) and what lies there.
        std::map<std::uint8_t, ItemFields> cells;
    };

    void SendInventory(int slot);
    void AnswerItemRequest(int slot, const std::vector<std::uint8_t>& payload);

    TestGameServer& m_server;
    SampleWorld m_sample;
    std::array<Carrier, TestGameServer::kConnectionSlots> m_carriers;
    bool m_swordWorn = false;
};

} // namespace Corvanth::Testing
