#pragma once
// Case-insensitive ordering of wide names (ASCII letters folded to lower case, then code unit
// by code unit), the ordering of maps keyed by names. Stateless; any thread.

#include <string_view>

namespace Corvanth
{

struct WStringLessNoCase
{
    bool operator()(std::u16string_view a, std::u16string_view b) const;
};

} // namespace Corvanth
