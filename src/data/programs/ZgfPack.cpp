// zgfpack: builds a ZGF archive from every file below a folder, each member named by its path
// relative to the folder with "/" separators. For the sample data and for test fixtures.

#include "data/Zgf.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Corvanth;

namespace
{

int Fail(const std::string& text)
{
    std::fprintf(stderr, "zgfpack: %s\n", text.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // argc counts the program name, so 3 means exactly two arguments. A usage error exits with 2,
    // while Fail gives 1 for everything that goes wrong later.
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: zgfpack <folder> <archive.zgf>\n");
        return 2;
    }
    const fs::path folder = argv[1];
    std::vector<fs::path> files;
    std::error_code error;
    // The error_code forms end the loop on a failed listing instead of throwing; the check after
    // the loop then reports it, before an archive is created.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        if (it->is_regular_file())
            files.push_back(it->path());
    }
    if (error)
        return Fail("cannot list " + folder.string() + ": " + error.message());
    // Directory iteration has no specified order; sorting gives the same tree the same member
    // order on every run.
    std::sort(files.begin(), files.end());

    // Opened only after the listing is complete, so an archive newly created inside the folder
    // does not become its own member.
    std::FILE* archive = std::fopen(argv[2], "w+b");
    if (!archive)
        return Fail(std::string("cannot create ") + argv[2]);
    ZgfContext* context = nullptr;
    zgf_create(&context);
    zgf_use_stdio(context, archive);
    int result = zgf_write_begin(context, static_cast<std::uint32_t>(files.size()));
    for (const fs::path& file : files)
    {
        if (result < 0)
            break;
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // With folder "data", the file "data/a/b.txt" becomes "a/b.txt".
        const std::string name = file.lexically_relative(folder).generic_string();
        if (!in.good() && !in.eof())
            return Fail("cannot read " + file.string());
        result = zgf_write_add(context, name.c_str(), bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    if (result >= 0)
        result = zgf_write_finish(context);
    std::uint32_t collisions = 0;
    // Read before zgf_destroy, which takes the context.
    zgf_write_collisions(context, &collisions);
    zgf_destroy(&context);
    // fclose stands first in the condition so that it runs even after a failed write, and so that
    // an error while flushing buffered bytes also removes the archive.
    if (std::fclose(archive) != 0 || result < 0)
    {
        std::remove(argv[2]);
        return Fail("writing " + std::string(argv[2]) + " failed (" + std::to_string(result) + ")");
    }
    std::printf("%zu members, %u home-slot collisions\n", files.size(), collisions);
    return 0;
}
