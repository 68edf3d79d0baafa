#pragma once
// How many sprites the records of one packet may still make. A frame draws and advances every
// sprite, so a packet of thousands froze the window; the records past the budget make none, and
// the first of them is reported in one line on standard error. Main thread only.

#include <cstdint>

namespace Corvanth
{

class ipacket;

class SpriteBudget
{
public:
    // Projectiles, cell effects and particles, which every record makes anew: a volley or a
    // field of fire covers a few dozen cells of the view.
    static constexpr std::int32_t kEffects = 256;
    // New creatures, objects, plants and firewalls, which records of known ids only update: as
    // the player steps, a row of the 107 cells the client keeps comes into view, so this is
    // twenty such rows, each cell of them holding a new thing.
    static constexpr std::int32_t kWorldThings = 2048;
    // Item records of the bank, the inventory, item lists and shops: each is looked up in the
    // data files and made into an item (up to 30 KB for an object the data lacks), so 256 of them
    // stay well below the 16 MiB a packet may take.
    static constexpr std::int32_t kItems = 256;

    SpriteBudget(const ipacket& packet, std::int32_t limit);

    // True while one more sprite may be made; false past the budget (reported once).
    bool Take();

private:
    std::uint8_t m_channel;
    std::int32_t m_limit;
    std::int32_t m_taken = 0;
};

} // namespace Corvanth
