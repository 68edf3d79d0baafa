// libFuzzer target of the "-convert" mode: the older data files and INI files a game master hands
// in, read by all five converters in the client's order, the templates saved as the mode saves
// them, and every saved document loaded again by a fresh storage.
//
// An input is a list of files, each a name byte (below), a 16-bit little-endian length (0xFFFF:
// the rest of the input) and the bytes. A table the input does not give is written empty, so the
// converters after it still run. Each input runs in a data folder of its own (under /dev/shm when
// it can) holding the kind templates the converted templates inherit from.
//
// A conversion ends with the errors the converters name (a missing or corrupt file, named in the
// text; a name that would leave the data folder; a count past its bound); any other exception, a
// crash or a saved document that does not load again is a finding.

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/RefCounted.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/model/catalog/LegacyImporters.h"
#include "tools/legacy/LegacyDataImporters.h"
#include "support/fuzz/FuzzWorkFolder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

using namespace Corvanth;

namespace
{

// The name byte modulo the list picks the file; the INI names are those of the creation codes
// the seeds' skill tables carry.
constexpr std::array<const char*, 10> kFiles = {"prefsuff.dat", "objects.dat", "skills.dat",    "magic.dat",
                                                "spelldb2.dat", "monsters.dat", "resource.msl", "smithing.ext",
                                                "alchemy.ext",  "tailoring.ext"};
constexpr std::size_t kTables = 7;

constexpr const char* kTemplates[] = {
    "Data/Objects/Templates/Weapon.xml",    "Data/Objects/Templates/Ring.xml",
    "Data/Objects/Templates/Shield.xml",    "Data/Objects/Templates/Helmet.xml",
    "Data/Objects/Templates/Armor.xml",     "Data/Objects/Templates/Potion.xml",
    "Data/Objects/Templates/Spellbook.xml", "Data/Objects/Templates/Gloves.xml",
    "Data/Objects/Templates/Hairstyle.xml", "Data/Objects/Templates/Boots.xml",
    "Data/Objects/Templates/Scroll.xml",    "Data/Objects/Templates/Cape.xml",
    "Data/Objects/Templates/Greaves.xml",   "Data/Objects/Templates/Object.xml",
    "Data/Creatures/Templates/Creature.xml",
};
constexpr const char* kChildTemplates[][2] = {
    {"Data/Objects/Templates/Weapons/Sword.xml", "Data/Objects/Templates/Weapon.xml"},
    {"Data/Objects/Templates/Weapons/Mace.xml", "Data/Objects/Templates/Weapon.xml"},
    {"Data/Objects/Templates/Weapons/Axe.xml", "Data/Objects/Templates/Weapon.xml"},
    {"Data/Objects/Templates/Weapons/Staff.xml", "Data/Objects/Templates/Weapon.xml"},
    {"Data/Objects/Templates/Weapons/Bow.xml", "Data/Objects/Templates/Weapon.xml"},
    {"Data/Objects/Templates/Potions/Food.xml", "Data/Objects/Templates/Potion.xml"},
};

[[noreturn]] void Fail(const char* what, const std::string& detail = "")
{
    Testing::FuzzFail("legacy convert", what, detail);
}

std::filesystem::path g_folder;

void MakeOwnFolder()
{
    g_folder = Testing::FuzzWorkFolder("convert-fuzz");
}

void WriteFile(const std::filesystem::path& relative, const char* data, std::size_t size)
{
    const std::filesystem::path path = g_folder / relative;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary);
    file.write(data, static_cast<std::streamsize>(size));
    if (!file)
        Fail("cannot write", path.string());
}

void WriteTemplate(const char* path, const char* parent)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object";
    if (parent != nullptr)
        text += std::string(" Parent=\"") + parent + "\"";
    text += "></Object>\n";
    WriteFile(path, text.data(), text.size());
}

// The folder as the game master's copy of the old data set: the kind templates and the files of
// the input, nothing of an earlier input.
void PrepareFolder(const std::uint8_t* data, std::size_t size)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(g_folder, error))
        std::filesystem::remove_all(entry.path(), error);
    for (const char* path : kTemplates)
        WriteTemplate(path, nullptr);
    for (const auto& child : kChildTemplates)
        WriteTemplate(child[0], child[1]);
    Tools::CreateLegacyOutputFolders(g_folder);

    std::array<bool, kTables> given{};
    while (size > 0)
    {
        const std::size_t file = data[0] % kFiles.size();
        std::size_t length = size >= 3 ? static_cast<std::size_t>(data[1] | (data[2] << 8)) : 0;
        const std::size_t header = std::min<std::size_t>(size, 3);
        data += header;
        size -= header;
        if (length == 0xFFFF || length > size)
            length = size;
        WriteFile(kFiles[file], reinterpret_cast<const char*>(data), length);
        if (file < kTables)
            given[file] = true;
        data += length;
        size -= length;
    }
    for (std::size_t file = 0; file < kTables; ++file)
        if (!given[file])
            WriteFile(kFiles[file], "", 0);
}

// Every document the conversion saved loads in a storage that did not write it.
void CheckSavedDocuments(const RefPtr<VirtualFileSystem>& fileSystem)
{
    ObjectStorage* storage = GC::New<ObjectStorage>(fileSystem);
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(g_folder / "Data", error))
    {
        if (!entry.is_regular_file(error) || entry.path().extension() != ".xml")
            continue;
        const std::string reference = std::filesystem::relative(entry.path(), g_folder).generic_string();
        try
        {
            volatile std::size_t sink = storage->Get(reference)->GetIntegerCount();
            (void)sink;
        }
        catch (const std::exception& failure)
        {
            Fail("a saved document does not load again:", reference + ": " + failure.what());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MakeOwnFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PrepareFolder(data, size);
    RefPtr<VirtualFileSystem> fileSystem = MakeRef<VirtualFileSystem>();
    fileSystem->Mount(MakeRef<NativeFileSystem>(g_folder.string()));
    bool converted = false;
    try
    {
        ObjectStorage* storage = GC::New<ObjectStorage>(fileSystem);
        Tools::LegacyDataImporters importers;
        Model::RunLegacyImporters(importers, storage, fileSystem.Get());
        storage->SaveAll();
        converted = true;
    }
    catch (const FileException& error)
    {
        // A kind template or an object a creation entry shows that the folder does not hold, or
        // one that does not read: the error names it.
        if (std::string(error.what()).find('\'') == std::string::npos)
            Fail("a file error that does not name the file:", error.what());
    }
    catch (const BadImageFormatException& error)
    {
        // A corrupt INI file, a name that would leave the data folder, a count past its bound:
        // the error names the file.
        const std::string text = error.what();
        if (text.find(".dat") == std::string::npos && text.find(".ext") == std::string::npos)
            Fail("a data error that does not name the file:", text);
    }
    catch (const std::invalid_argument&)
    {
        // A creation code that is no plain name.
    }
    catch (const std::bad_alloc&)
    {
    }
    catch (const std::exception& error)
    {
        Fail("the conversion ended with an error it does not name:", error.what());
    }
    if (converted)
        CheckSavedDocuments(fileSystem);
    fileSystem = nullptr;
    // Every input's objects go before the next: a run that ends with more allocations than frees
    // sends libFuzzer's leak check over the whole heap.
    GC::Collect();
    return 0;
}
