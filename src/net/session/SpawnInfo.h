#pragma once
// The spawn editor's record of one spawn: twelve integers (the spawn rectangle and its centre
// among them) and two texts, carried unchanged between editor and server. A plain value.

#include "core/EventArgs.h"

#include <array>
#include <cstdint>
#include <string>

namespace Corvanth
{

struct SpawnInfo
{
    static constexpr int kLeft = 3;
    static constexpr int kTop = 4;
    static constexpr int kRight = 5;
    static constexpr int kBottom = 6;
    static constexpr int kCentreX = 7;
    static constexpr int kCentreY = 8;
    static constexpr std::int32_t kMaxCell = 511;

    std::array<std::int32_t, 12> values{};
    std::u16string firstText;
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
