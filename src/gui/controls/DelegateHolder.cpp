/*
 * Allocates the holder on the collected heap, built from the given action.
 */
#include "gui/controls/DelegateHolder.h"

#include "core/GC.h"

namespace Corvanth
{

DelegateHolder* DelegateHolder::Create(const ActionDelegate& action)
{
    return GC::New<DelegateHolder>(action);
}

} // namespace Corvanth
