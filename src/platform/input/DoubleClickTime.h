#pragma once
// The platform's double-click time in milliseconds: SDL's double-click hint when it is set to a
// number, else 500. Any thread.

#include <cstdint>

namespace Corvanth
{

std::uint32_t GetDoubleClickTime();

} // namespace Corvanth
