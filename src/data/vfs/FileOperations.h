#pragma once
// Whole-file reads and writes through the virtual file system: open, move every byte in one call,
// close. Any thread that may open files may call them. Writes replace the file atomically.

#include "data/stream/MemoryBuffer.h"
#include "VirtualFileSystem.h"

#include <string>

namespace Corvanth
{

RefPtr<MemoryBuffer> ReadAllBytes(VirtualFileSystem& fileSystem, const std::string& path);
// The bytes unchanged (a byte-order mark stays).
std::string ReadAllText(VirtualFileSystem& fileSystem, const std::string& path);
// Strict UTF-8 decoding; its UnicodeException reaches the caller.
std::u16string ReadAllTextWide(VirtualFileSystem& fileSystem, const std::string& path);

// Throws RuntimeException "Requirement not met." for null data with a non-zero count, and
// FileException "Error writing '<path>'." when a byte cannot be written or committed.
void WriteAllBytes(const void* data, VirtualFileSystem& fileSystem, const std::string& path,
                   std::uint32_t count);
void WriteAllText(VirtualFileSystem& fileSystem, const std::string& path, const std::string& text);
void WriteAllTextWide(VirtualFileSystem& fileSystem, const std::string& path, const std::u16string& text);

} // namespace Corvanth
