#pragma once
// Every test program runs in a folder of its own (OwnFolders.cpp, built into each): its home,
// XDG folders and temporary folder lie below it.

#include <filesystem>

namespace Corvanth::Testing
{

// The folder of the running test program.
const std::filesystem::path& ProgramFolder();

} // namespace Corvanth::Testing
