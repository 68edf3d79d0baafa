#pragma once
// The GUI manager's named objects as the network layer sees them, and the client's lookup of the
// net service registered there as "Net". Main thread.

#include "net/session/NetNeighbours.h"

namespace Corvanth
{

class GuiManager;

class GuiNamedObjects final : public NamedObjectRegistry
{
public:
    // Null throws NullPointerException.
    explicit GuiNamedObjects(GuiManager* manager);

    void SetNamedObject(const std::string& name, GCObject* object) override;
    GCObject* GetNamedObject(const std::string& name) const override;

private:
    GuiManager* m_manager;
};

// The registered net service, or null.
NetService* GetNetService(GuiManager* manager);

} // namespace Corvanth
