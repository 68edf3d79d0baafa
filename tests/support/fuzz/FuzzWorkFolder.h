#pragma once
// What the fuzz targets over files share: a failure that names the target and ends the run (for
// libFuzzer to keep the input), and a working folder of the target's own, under /dev/shm when it
// can be written (the files never reach a disk), removed when the target exits normally; a crash
// leaves it for a look.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace Corvanth::Testing
{

[[noreturn]] inline void FuzzFail(const char* target, const char* what, const std::string& detail = "")
{
    std::fprintf(stderr, "%s: %s %s\n", target, what, detail.c_str());
    std::abort();
}

namespace Detail
{
inline std::filesystem::path g_fuzzWorkFolder;

inline void RemoveFuzzWorkFolder()
{
    std::error_code error;
    std::filesystem::remove_all(g_fuzzWorkFolder, error);
}
} // namespace Detail

// The folder, made on the first call ("velmor-<name>-XXXXXX"); one per process.
inline const std::filesystem::path& FuzzWorkFolder(const char* name)
{
    if (!Detail::g_fuzzWorkFolder.empty())
        return Detail::g_fuzzWorkFolder;
    std::error_code error;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0
            ? std::filesystem::path("/dev/shm")
            : std::filesystem::temp_directory_path();
    std::string folder = (base / ("velmor-" + std::string(name) + "-XXXXXX")).string();
    if (!mkdtemp(folder.data()))
        FuzzFail(name, "cannot make a working folder in", base.string());
    Detail::g_fuzzWorkFolder = folder;
    std::atexit(Detail::RemoveFuzzWorkFolder);
    return Detail::g_fuzzWorkFolder;
}

} // namespace Corvanth::Testing
