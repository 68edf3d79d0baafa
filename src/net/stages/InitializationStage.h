#pragma once
// The root of every chain, and the pass-through stage where a step is not needed: succeeds on
// the first sweep after it was tried. Main thread.

#include "ConnectionStage.h"

namespace Corvanth
{

class InitializationStage : public ConnectionStage
{
public:
    explicit InitializationStage(NetService* service, ConnectionStage* previous = nullptr);

    std::size_t GetSize() const override { return sizeof(InitializationStage); }

protected:
    void Execute() override {}
    void OnUpdate() override;
};

} // namespace Corvanth
