#pragma once
// What the guild windows' lists share: every row carries the model index of the entry it shows
// as its item data, rows are built in name order through an ordered map (a later entry with an
// equal name replaces the earlier one's index), and commands read the selected row's index back.
// Main thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace Corvanth
{

class ListBox;

// The model index as a row's item data, and back.
void* ModelIndexData(int index);
int ModelIndexOf(const ListBox* list, std::size_t row);
// The model index of the selected row; -1 when none is selected (an index past the last row
// counts as the last row).
int SelectedModelIndex(const ListBox* list);

// Compares A to Z as a to z and every other UTF-16 unit by its value.
struct AsciiCaseInsensitiveLess
{
    bool operator()(const std::u16string& left, const std::u16string& right) const;
};

// Names by UTF-16 code units, case-sensitive.
using NameOrder = std::map<std::u16string, int>;
using AsciiCaseInsensitiveNameOrder = std::map<std::u16string, int, AsciiCaseInsensitiveLess>;

// Maps name(i) to i for i from 0 to count - 1; an equal name keeps its first spelling and takes
// the later index.
template <typename Order, typename GetName>
Order OrderByName(int count, GetName&& name)
{
    Order order;
    for (int index = 0; index < count; ++index)
        order[name(index)] = index;
    return order;
}

} // namespace Corvanth
