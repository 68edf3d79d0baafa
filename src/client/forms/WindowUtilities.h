#pragma once
// Small lookups the in-game windows share: the one element of a list (the creature a game view
// steers or shows) and whether a list holds an item. Main thread.

#include "core/Exceptions.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Corvanth
{

// The only element of the list, or null when it holds none or several.
template <typename T>
T* SingleElementOrNull(const std::vector<T*>& elements)
{
    return elements.size() == 1 ? elements.front() : nullptr;
}

// The only integer of the list, or 0.
inline std::int32_t SingleElementOrNull(const std::vector<std::int32_t>& elements)
{
    return elements.size() == 1 ? elements.front() : 0;
}

// A null item throws the argument-null error.
template <typename T>
bool ListContains(const std::vector<T*>& elements, const T* item)
{
    if (item == nullptr)
        ThrowNullPointerException("item");
    return std::find(elements.begin(), elements.end(), item) != elements.end();
}

} // namespace Corvanth
