// Writes the sample map and its version store:   velmor_sample_map <map file> <versioning file>
// or the fuzz seeds of the map readers into a folder:   velmor_sample_map --seeds <folder>
#include "support/map/SampleMap.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

// Replaces the file whole, so that parallel builds never see half a map.
bool WriteAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    // The error is not looked at here: a bare file name has an empty parent path, which may report
    // one, and a folder that is really missing shows when the stream cannot open.
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::filesystem::path temporary = path;
    // The temporary lies beside its target, so the rename stays within one folder, and the process
    // id keeps parallel processes from writing into the same temporary.
    temporary += ".~" + std::to_string(::getpid());
    {
        // The inner scope closes the stream before the rename, and the flush brings out write
        // errors before the state is tested.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out)
        {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error)
        std::filesystem::remove(temporary, error);
    return !error;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace Corvanth::Testing;
    const std::string usage = "usage: velmor_sample_map <map file> <versioning file> | --seeds <folder>\n";
    if (argc == 3 && std::string(argv[1]) != "--seeds")
    {
        const std::string versioning = MakeSampleVersioning();
        if (WriteAtomically(argv[1], EncodeMapBytes(MakeSampleMap())) &&
            WriteAtomically(argv[2], std::vector<std::uint8_t>(versioning.begin(), versioning.end())))
            return 0;
        std::fprintf(stderr, "cannot write %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    // Past this check argv[1] can only be "--seeds", since other calls with two arguments returned
    // above.
    if (argc != 3)
    {
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    const ReferenceWindow map = MakeSampleMap();
    // The window covers 96 to 111 both ways, so the house at 100 to 105 lies whole inside it, at
    // local 4 to 9.
    ReferenceWindow house(16, 16);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            house.At(i, j) = map.At(96 + i, 96 + j);
    // Here x runs from 192 to 207 and y from 48 to 63, so codes 0 to 7 land at local (8, 2) to
    // (15, 2).
    ReferenceWindow codes(16, 16);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            codes.At(i, j) = map.At(192 + i, 48 + j);
    const std::vector<std::uint8_t> patch = EncodeSectorPatch(house);
    // The chain stops at the first write that reports failure and leaves the seeds before it in
    // place. "short.patch" is the first half of the house patch, rounded down, which gives the
    // readers input that ends early.
    const bool written =
        WriteAtomically(folder / "empty.map", std::vector<std::uint8_t>(2097152, 0)) &&
        WriteAtomically(folder / "nm1.map", EncodeMapBytes(map)) &&
        WriteAtomically(folder / "house.patch", patch) &&
        WriteAtomically(folder / "codes.patch", EncodeSectorPatch(codes)) &&
        WriteAtomically(folder / "short.patch",
                        std::vector<std::uint8_t>(patch.begin(), patch.begin() + patch.size() / 2));
    if (written)
        return 0;
    std::fprintf(stderr, "cannot write the seeds into %s\n", argv[2]);
    return 1;
}
