/*
 * Ties list rows to model entries by storing the index itself in the row's pointer-sized item
 * data, and supplies the comparison that puts names in order.
 */
#include "GuildListRows.h"

#include "gui/controls/ListBox.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

char16_t FoldAscii(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

} // namespace

void* ModelIndexData(int index)
{
    // The pointer is only a carrier for the number and must not be dereferenced.
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(index));
}

int ModelIndexOf(const ListBox* list, std::size_t row)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(list->GetItemData(row)));
}

int SelectedModelIndex(const ListBox* list)
{
    const std::int32_t selected = list->GetSelectedIndex();
    return selected < 0 ? -1 : ModelIndexOf(list, static_cast<std::size_t>(selected));
}

bool AsciiCaseInsensitiveLess::operator()(const std::u16string& left, const std::u16string& right) const
{
    // "apple" comes before "Zed", although Z (90) is below a (97) unfolded.
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                        [](char16_t a, char16_t b) { return FoldAscii(a) < FoldAscii(b); });
}

} // namespace Corvanth
