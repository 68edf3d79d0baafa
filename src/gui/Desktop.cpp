#include "gui/Desktop.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/GuiManager.h"

namespace Corvanth
{

namespace
{

GuiManager* RequireManager(GuiManager* manager)
{
    if (manager == nullptr)
        ThrowNullPointerException("##variable");
    return manager;
}

} // namespace

Desktop::Desktop(GuiManager* manager) : m_manager(RequireManager(manager))
{
    SetFlag(RaiseOnSelect, true);
    SetHStretch(true);
    SetVStretch(true);
}

std::string_view Desktop::GetTypeName() const
{
    return "Desktop";
}

void Desktop::Trace()
{
    ContainerControl::Trace();
    GC::AddRoot(m_manager);
}

} // namespace Corvanth
