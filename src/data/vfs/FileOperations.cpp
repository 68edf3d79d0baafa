/*
 * Layers whole-file access: the wide functions convert to or from UTF-8 and call the text
 * functions, which in turn call the byte functions, where the stream is opened. A write counts as
 * done only after an explicit Close without an error.
 */
#include "FileOperations.h"

#include "core/Exceptions.h"
#include "core/Text.h"

#include <limits>

namespace Corvanth
{

RefPtr<MemoryBuffer> ReadAllBytes(VirtualFileSystem& fileSystem, const std::string& path)
{
    RefPtr<Stream> stream = fileSystem.Open(path, FileAccess::Read | FileAccess::Sequential);
    return Stream::ReadAll(*stream);
}

std::string ReadAllText(VirtualFileSystem& fileSystem, const std::string& path)
{
    RefPtr<MemoryBuffer> buffer = ReadAllBytes(fileSystem, path);
    if (buffer->GetLength() == 0)
        return {};
    return std::string(reinterpret_cast<const char*>(buffer->GetData()), buffer->GetLength());
}

std::u16string ReadAllTextWide(VirtualFileSystem& fileSystem, const std::string& path)
{
    return FromUtf8(ReadAllText(fileSystem, path));
}

void WriteAllBytes(const void* data, VirtualFileSystem& fileSystem, const std::string& path,
                   std::uint32_t count)
{
    // Null data with a count of 0 is allowed and replaces the file with an empty one.
    if (!data && count != 0)
        ThrowRequirementNotMet();
    RefPtr<Stream> stream = fileSystem.Open(path, FileAccess::CreateOrTruncate | FileAccess::Sequential);
    // For a native file, throwing here releases the stream without Close, which drops the
    // temporary file and keeps the old one.
    if (count != 0 && (stream->Write(data, count) != count || stream->HasError()))
        throw FileException("Error writing '" + path + "'.");
    // Closing commits the replacement; a failed commit keeps the old file and is reported here.
    stream->Close();
    if (stream->HasError())
        throw FileException("Error writing '" + path + "'.");
}

void WriteAllText(VirtualFileSystem& fileSystem, const std::string& path, const std::string& text)
{
    // The cast below would drop the high bits: 4294967297 bytes would be written as 1.
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw FileException("Error writing '" + path + "'.");
    WriteAllBytes(text.data(), fileSystem, path, static_cast<std::uint32_t>(text.size()));
}

void WriteAllTextWide(VirtualFileSystem& fileSystem, const std::string& path, const std::u16string& text)
{
    WriteAllText(fileSystem, path, ToUtf8(text));
}

} // namespace Corvanth
