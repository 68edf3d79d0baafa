#pragma once
// Byte strings written as lists of byte values, for the text conversion tests.

#include <initializer_list>
#include <string>

namespace Corvanth::Testing
{

inline std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

} // namespace Corvanth::Testing
