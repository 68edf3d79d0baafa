// libFuzzer target of the PC2 database reader. The first byte gives the length of a list of
// section names (one per line) that follows it; the rest is the file. Each name is looked up,
// every byte of a found payload is read, and every other found section is dropped again.

#include "core/Exceptions.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "data/vfs/Path.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/art/PC2Database.h"
#include "media/image/programs/InputFileSystem.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

using namespace Corvanth;

namespace
{

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 0xFFFFFFFFu || size - 1 < data[0])
        return 0;
    const std::string names(reinterpret_cast<const char*>(data + 1), data[0]);
    const std::uint8_t* file = data + 1 + data[0];
    const std::size_t fileSize = size - 1 - data[0];
    auto fileSystem = MakeRef<VirtualFileSystem>();
    fileSystem->Mount(
        MakeRef<InputFileSystem>(MakeRef<MemoryBuffer>(file, static_cast<std::uint32_t>(fileSize))));
    PC2Database database(MakeRef<Path>(fileSystem, "input.pc2"));
    bool drop = false;
    for (const std::string& name : SplitLines(names))
    {
        try
        {
            const PC2Section* section = database.FindSection(name);
            if (!section)
                continue;
            if (!PC2Database::NamesMatch(name, section->name) ||
                section->name.size() > PC2Section::kNameLength)
                __builtin_trap();
            std::uint32_t sum = 0;
            for (const std::uint8_t byte : section->GetPayload())
                sum += byte;
            volatile std::uint32_t sink = sum;
            (void)sink;
            if (drop)
                database.DropSection(section);
            drop = !drop;
        }
        catch (const BadImageFormatException&)
        {
        }
        catch (const FileException&)
        {
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    return 0;
}
