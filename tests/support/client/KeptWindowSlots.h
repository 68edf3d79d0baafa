#pragma once
// The process's game window slots as they were when the guard was made, put back when it goes: a
// test that empties or replaces slots (stand-ins that count) leaves the window openers the client
// registered for the tests after it. Make it a fixture member, so it outlives SetUp and TearDown.

#include "client/forms/game/GameWindowSlots.h"

namespace Corvanth::Testing
{

class KeptWindowSlots
{
public:
    KeptWindowSlots() : m_kept(GameWindowSlots::Process()) {}
    ~KeptWindowSlots() { GameWindowSlots::Process() = m_kept; }
    KeptWindowSlots(const KeptWindowSlots&) = delete;
    KeptWindowSlots& operator=(const KeptWindowSlots&) = delete;

private:
    GameWindowSlots m_kept;
};

} // namespace Corvanth::Testing
