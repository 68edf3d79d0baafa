/*
 * Keeps transition records in the order they were appended and hands them out by checked index.
 */
#include "TransitionTable.h"

#include "core/Exceptions.h"

#include <utility>

namespace Corvanth
{

const TransitionTableRecord& TransitionTable::GetRecord(std::size_t index) const
{
    if (index >= m_records.size())
        ThrowArgumentOutOfRangeException("index");
    return m_records[index];
}

void TransitionTable::Append(std::string name1, std::string name2, std::string name3, bool flagA, bool flagB)
{
    m_records.push_back(
        TransitionTableRecord{std::move(name1), std::move(name2), std::move(name3), flagA, flagB});
}

// Counts reserved slots, not just used ones, and leaves out text the strings hold on the heap.
std::size_t TransitionTable::GetExternalSize() const
{
    return m_records.capacity() * sizeof(TransitionTableRecord);
}

} // namespace Corvanth
