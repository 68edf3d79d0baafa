#pragma once
// The creation request of the standard creation window: each creation is one chosen value, which
// the implementation encodes with the creation data of the skill action. The game session
// implements it. Main thread only.

#include "CreationRequest.h"

#include <cstdint>

namespace Corvanth
{

class DataCreationRequest : public CreationRequest
{
public:
    // Null creation data raises the argument-null error.
    DataCreationRequest(GameSession* session, GCObject* creationData);

    // One creation of the chosen value.
    virtual void Execute(std::int32_t value) = 0;

    GCObject* GetCreationData() const { return m_creationData; }

    void Trace() override;

protected:
    ~DataCreationRequest() override = default;

private:
    GCObject* m_creationData;
};

} // namespace Corvanth
