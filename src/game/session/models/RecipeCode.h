#pragma once
// The command bytes of a crafting recipe: its text key "Code" read as hexadecimal, two digits a
// byte. Main thread only.

#include <cstdint>
#include <vector>

namespace Corvanth
{

class StorageObject;

// False (and bytes empty) for a null recipe or a code that is not a non-empty, even number of hexadecimal
// digits.
bool DecodeRecipeCode(StorageObject* recipe, std::vector<std::uint8_t>& bytes);

} // namespace Corvanth
