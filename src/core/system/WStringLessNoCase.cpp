#include "core/system/WStringLessNoCase.h"

#include <algorithm>

namespace Corvanth
{

namespace
{

// The C library's wide case-insensitive comparison in the "C" locale folds only A-Z, to lower case.
char16_t FoldCase(char16_t unit)
{
    return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

} // namespace

bool WStringLessNoCase::operator()(std::u16string_view a, std::u16string_view b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return FoldCase(x) < FoldCase(y); });
}

} // namespace Corvanth
