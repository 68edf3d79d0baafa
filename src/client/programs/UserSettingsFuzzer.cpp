// libFuzzer target of the per-user files the client reads at start from its settings folder: the
// user settings document "Data/Gui/Settings.User.xml" (mounted over the data folder, whose
// "Gui/Settings.User.Default.xml" gives the defaults) and the text files of the "Settings" and
// "Parental Controls" keys. An input is the document, its length first (16-bit little-endian),
// then the "Settings" file, the same way, then the "Parental Controls" file to the end.
//
// The document opens the way the start opens it, which stops the client only for a parent document
// that is missing (named in the error); one that did not read is never written over, whatever the settings menu changes. A saved one loads again with
// the changed value and every other the client reads unchanged. Every value of
// a key file reads back the same after another value was written.

#include "client/ClientConstants.h"
#include "client/ClientSettings.h"
#include "client/ParentalControlSettings.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/system/RegistryKey.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "support/fuzz/FuzzWorkFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Corvanth;

namespace
{

constexpr const char* kDefaults =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>\n  <Booleans>\n"
    "    <Boolean Key=\"BenchmarkMode\" Value=\"False\" />\n"
    "    <Boolean Key=\"Game.ShowObjectLabels\" Value=\"True\" />\n  </Booleans>\n  <Integers>\n"
    "    <Integer Key=\"Audio.SoundVolume\" Value=\"100\" />\n"
    "    <Integer Key=\"Display.Width\" Value=\"1280\" />\n  </Integers>\n</Object>\n";

// The values the start and the settings menu read, with the client's defaults.
constexpr std::pair<const char*, std::int64_t> kIntegers[] = {
    {"Display.Width", 0},       {"Display.Height", 0},        {"Display.ColorDepth", 0},
    {"Audio.SoundVolume", 100}, {"Audio.MusicVolume", 100}, {"Display.MaxFrameRate", 0},
};
constexpr std::pair<const char*, bool> kBooleans[] = {
    {"BenchmarkMode", false}, {"Display.UseCursiveFonts", false}, {"Game.ShowObjectLabels", true}, {"API", false}};
constexpr const char* kStrings[] = {"Language", "Renderer"};

[[noreturn]] void Fail(const char* what, const std::string& detail = "")
{
    Testing::FuzzFail("user settings", what, detail);
}

std::filesystem::path g_folder;

void MakeOwnFolder()
{
    g_folder = Testing::FuzzWorkFolder("settings-fuzz");
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        Fail("cannot write", path.string());
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string_view TakePart(std::string_view& input)
{
    if (input.size() < 2)
    {
        const std::string_view rest = input;
        input = {};
        return rest;
    }
    std::size_t length = static_cast<unsigned char>(input[0]) | (static_cast<unsigned char>(input[1]) << 8);
    input.remove_prefix(2);
    length = std::min(length, input.size());
    const std::string_view part = input.substr(0, length);
    input.remove_prefix(length);
    return part;
}

struct Values
{
    std::vector<std::int64_t> integers;
    std::vector<bool> booleans;
    std::vector<std::string> strings;
    bool operator==(const Values&) const = default;
};

Values ReadValues(StorageObject* settings)
{
    Values values;
    for (const auto& [key, fallback] : kIntegers)
        values.integers.push_back(settings->GetIntegerOr(key, fallback));
    for (const auto& [key, fallback] : kBooleans)
        values.booleans.push_back(settings->GetBooleanOr(key, fallback));
    for (const char* key : kStrings)
        values.strings.emplace_back(settings->HasString(key) ? settings->GetString(key) : std::string_view());
    return values;
}

RefPtr<VirtualFileSystem> MountFolders()
{
    RefPtr<VirtualFileSystem> fileSystem = MakeRef<VirtualFileSystem>();
    fileSystem->Mount(MakeRef<NativeFileSystem>((g_folder / "data").string()));
    fileSystem->Mount(MakeRef<NativeFileSystem>((g_folder / "user" / "Data").string() + "/"));
    return fileSystem;
}

void CheckDocument(std::string_view document)
{
    const std::filesystem::path userFile = g_folder / "user" / "Data" / kUserSettingsPath;
    WriteFile(userFile, document);
    RefPtr<VirtualFileSystem> fileSystem = MountFolders();
    ObjectStorage* storage = GC::New<ObjectStorage>(fileSystem);
    StorageObject* settings = nullptr;
    try
    {
        settings = OpenUserSettings(*storage);
    }
    catch (const std::bad_alloc&)
    {
        return;
    }
    catch (const FileNotFoundException& error)
    {
        // A parent document that is not there, named in the error.
        if (std::string(error.what()).find('\'') == std::string::npos)
            Fail("a missing file that is not named:", error.what());
        if (ReadFile(userFile) != document)
            Fail("a user settings file whose parent is missing was written over");
        return;
    }
    catch (const std::exception& error)
    {
        Fail("the user settings stopped the start:", error.what());
    }
    Values expected = ReadValues(settings);
    // What the settings menu does with a changed value.
    try
    {
        settings->SetInteger("Audio.SoundVolume", 55);
        settings->Save();
    }
    catch (const std::exception&)
    {
        // A file the folder does not let be written.
        return;
    }
    const std::string saved = ReadFile(userFile);
    if (saved == document)
        return;
    // Written over: the document must have read, and now reads back with the change.
    ObjectStorage* fresh = GC::New<ObjectStorage>(fileSystem);
    expected.integers[3] = 55;
    try
    {
        if (ReadValues(fresh->GetWithFlags(kUserSettingsPath, true)) != expected)
            Fail("the saved user settings read back other values");
    }
    catch (const std::exception& error)
    {
        Fail("a user settings file was written over with one that does not load:", error.what());
    }
}

void CheckKeyFile(const char* key, std::string_view contents)
{
    const std::filesystem::path root = g_folder / "config";
    RegistryKey registry(key, root);
    WriteFile(registry.GetFilePath(), contents);
    if (std::string(key) == "Parental Controls")
    {
        ParentalControlSettings controls;
        LoadParentalControls(controls, registry);
    }
    const std::vector<std::string> names = {"Default Account Name", "Quick Access 1.Action", "Play Mode",
                                            "Friends List", "No Death Animations", ""};
    std::vector<std::string> before;
    for (const std::string& name : names)
    {
        before.push_back(registry.ReadString(name));
        registry.ReadText(name);
        registry.ReadInt(name, 7);
    }
    try
    {
        registry.WriteString("a=b\\c\r\nd", "Fuzz\\=Value\n");
    }
    catch (const std::exception& error)
    {
        Fail("a key file could not be written:", error.what());
    }
    if (registry.ReadString("Fuzz\\=Value\n") != "a=b\\c\r\nd")
        Fail("a written value reads back otherwise");
    for (std::size_t index = 0; index < names.size(); ++index)
        if (registry.ReadString(names[index]) != before[index])
            Fail("a value changed when another was written:", names[index]);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MakeOwnFolder();
    WriteFile(g_folder / "data" / kUserSettingsDefaultsPath, kDefaults);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view document = TakePart(input);
    const std::string_view settings = TakePart(input);
    CheckDocument(document);
    CheckKeyFile("Settings", settings);
    CheckKeyFile("Parental Controls", input);
    // Every input's objects go before the next: a run that ends with more allocations than frees
    // sends libFuzzer's leak check over the whole heap.
    GC::Collect();
    return 0;
}
