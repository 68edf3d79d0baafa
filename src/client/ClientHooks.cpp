#include "ClientHooks.h"

namespace Corvanth
{

ClientHooks& ClientHooks::Process()
{
    static ClientHooks hooks;
    return hooks;
}

} // namespace Corvanth
