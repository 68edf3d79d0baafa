// libFuzzer target: opens the input as a ZGF archive, finds every member by its stored name and
// reads it whole, through the callbacks and again from a preloaded image.

#include "core/Exceptions.h"
#include "data/stream/MemoryStream.h"
#include "data/zgf/ZgfArchive.h"
#include "data/zgf/ZgfEntryStream.h"

#include <cstddef>
#include <cstdint>

using namespace Corvanth;

namespace
{

void ReadEveryMember(ZgfArchive& archive)
{
    ZgfContext* context = archive.GetContext();
    const std::uint32_t count = zgf_entry_count(context);
    for (std::uint32_t index = 0; index < count && index < 4096; ++index)
    {
        char* name = nullptr;
        if (zgf_entry_name(context, index, &name) != kZgfOk)
            continue;
        const std::string text(name);
        zgf_free_name(context, &name);
        if (RefPtr<ZgfEntryStream> entry = archive.OpenEntry(text))
        {
            Stream::ReadAll(*entry);
            entry->Seek(-1, SeekOrigin::End);
            char byte;
            entry->Read(&byte, 1);
        }
    }
    archive.OpenEntry("Gui/VFS.xml");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    try
    {
        auto stream = MakeRef<MemoryStream>(MakeRef<MemoryBuffer>(data, static_cast<std::uint32_t>(size)));
        auto archive = MakeRef<ZgfArchive>(stream);
        ReadEveryMember(*archive);
        archive->Preload();
        ReadEveryMember(*archive);
    }
    catch (const BadImageFormatException&)
    {
    }
    catch (const FileException&)
    {
    }
    return 0;
}
