#pragma once
// The spawn editor's record of one spawn slot: twelve integers in the order the server's record
// carries them and two texts, carried unchanged between editor and server. A plain value.

#include "core/EventArgs.h"

#include <array>
#include <cstdint>
#include <string>

namespace Corvanth
{

struct SpawnInfo
{
    // The places of the integers, as the server's record orders them.
    static constexpr int kMap = 0;
    static constexpr int kNumber = 1;
    static constexpr int kMonsterType = 2;
    static constexpr int kRespawnTime = 3;
    static constexpr int kLeft = 4;
    static constexpr int kRight = 5;
    static constexpr int kTop = 6;
    static constexpr int kBottom = 7;
    static constexpr int kCentreX = 8;
    static constexpr int kCentreY = 9;
    static constexpr int kFlags = 10;
    static constexpr int kLevel = 11;
    static constexpr std::int32_t kMaxCell = 511;

    std::array<std::int32_t, 12> values{};
    // The script name.
    std::u16string firstText;
    // The description shown instead of the monster type's name.
    std::u16string secondText;

    // The rectangle of radius r (at least 1) around the centre, kept inside the 512 x 512 map.
    void SetRadius(std::int32_t radius);
};

// The argument of the session's SpawnReceived event.
class SpawnEventArgs : public EventArgs
{
public:
    explicit SpawnEventArgs(const SpawnInfo& spawn) : m_spawn(spawn) {}
    const SpawnInfo& GetSpawn() const { return m_spawn; }

private:
    SpawnInfo m_spawn;
};

} // namespace Corvanth
