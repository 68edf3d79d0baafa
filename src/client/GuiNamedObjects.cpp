/*
 * Presents the GUI manager's table of named objects through the registry interface of the network
 * layer, and uses that view to find the net service. The adapter holds nothing but the manager
 * pointer, so one can be built on the stack for a single lookup.
 */
#include "GuiNamedObjects.h"

#include "core/Exceptions.h"
#include "gui/GuiManager.h"
#include "net/stages/NetService.h"

namespace Corvanth
{

GuiNamedObjects::GuiNamedObjects(GuiManager* manager) : m_manager(manager)
{
    if (manager == nullptr)
        ThrowNullPointerException("manager");
}

void GuiNamedObjects::SetNamedObject(const std::string& name, GCObject* object)
{
    (*m_manager)[name] = object;
}

GCObject* GuiNamedObjects::GetNamedObject(const std::string& name) const
{
    // Looks the name up with find, so that a missing name gives null and adds no entry.
    const auto& objects = m_manager->GetNamedObjects();
    const auto found = objects.find(name);
    return found != objects.end() ? found->second : nullptr;
}

NetService* GetNetService(GuiManager* manager)
{
    GuiNamedObjects objects(manager);
    return NetService::Get(&objects);
}

} // namespace Corvanth
