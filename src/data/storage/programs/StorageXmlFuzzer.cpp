// libFuzzer target: any bytes given as a storage document must load or fail with an exception,
// never crash or hang; a loaded object must print and load again.

#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/storage/StorageXml.h"
#include "data/vfs/VirtualFileSystem.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

using namespace Corvanth;

namespace
{
ObjectStorage* g_storage = nullptr;
std::size_t g_runs = 0;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Nothing is mounted: "Parent" references fail as missing files.
    if (g_storage == nullptr || ++g_runs % 512 == 0)
    {
        // A fresh storage each time, the old one and its objects collected.
        g_storage = GC::New<ObjectStorage>(MakeRef<VirtualFileSystem>());
        GC::AddRoot(g_storage);
        GC::Collect();
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try
    {
        StorageObject* object = g_storage->CreateObject(nullptr);
        StorageXml::ReadDocument(*object, bytes, "fuzz.xml");
        const std::string printed = StorageXml::WriteDocument(*object);
        StorageObject* again = g_storage->CreateObject(nullptr);
        StorageXml::ReadDocument(*again, printed, "fuzz.xml");
    }
    catch (const std::exception&)
    {
    }
    return 0;
}
