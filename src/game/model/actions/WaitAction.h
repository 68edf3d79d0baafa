#pragma once
// An action that succeeds once its seconds have passed; 0 s succeeds on the first update,
// whatever the step. Collectable; main thread only.

#include "game/model/actions/Action.h"

namespace Corvanth::Model
{

class WaitAction : public Action
{
public:
    explicit WaitAction(float seconds) : m_remaining(seconds) {}

    void Update(float timeStep) override;

    float GetRemaining() const { return m_remaining; }

    std::string_view GetTypeName() const override { return "Corvanth.WaitAction"; }
    std::size_t GetSize() const override { return sizeof(WaitAction); }

protected:
    ~WaitAction() override = default;

private:
    float m_remaining;
};

} // namespace Corvanth::Model
