// Runs the real zgfpack program on folders made here and checks the archives it leaves.

#include "ZgfTestArchive.h"
#include "support/TempDir.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Corvanth;
using namespace Corvanth::Testing;
namespace fs = std::filesystem;

namespace
{

// The table in the failure test fills this aggregate by position, so the order of the fields
// matters: `{true}` asks for an unprivileged run and `{false, 8192}` for a file size limit alone.
struct PackOptions
{
    // Runs as an ordinary user even when the tests run as root, so that permissions hold.
    bool unprivileged = false;
    // At this default the child makes no limit call at all and keeps the limits it inherits.
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

struct PackRun
{
    // Stays -1 when the fork or the wait fails, a value no finished child can give, since exit
    // statuses run from 0 to 255 and deaths by signal are reported from 128 up.
    int exitCode = -1;
    std::string errors;
    long peakKiB = 0;
};

// Serves as both the user id and the group id of an unprivileged run.
constexpr uid_t kNobody = 65534;

// Forks, prepares the child's descriptors, limits and identity, then replaces it with the packer
// and waits for it. Exit code 126 means the identity could not be dropped and 127 that the program
// could not be started, so neither is mistaken for the packer's own 0 or 1.
PackRun RunZgfpack(const fs::path& folder, const fs::path& archive, const fs::path& errorsFile,
                   PackOptions options = {})
{
    // The strings are built before the fork because they allocate memory, which the child must not
    // do. They are local copies because execv wants writable character arrays.
    std::string program = std::string(VELMOR_BINARY_DIR) + "/src/data/zgfpack";
    std::string folderText = folder.string();
    std::string archiveText = archive.string();
    char* argv[] = {program.data(), folderText.data(), archiveText.data(), nullptr};
    const pid_t child = ::fork();
    if (child == 0)
    {
        // Only system calls between fork and exec.
        const int errors = ::open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Both files are opened while the child still has its first identity. The descriptors stay
        // usable after the user changes, so an unprivileged packer can still report its errors.
        const int nothing = ::open("/dev/null", O_WRONLY);
        ::dup2(errors, 2);
        ::dup2(nothing, 1);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // A packer that loads a whole input fails here at once instead of filling the machine.
        const rlimit addressSpace{1u << 30, 1u << 30};
        ::setrlimit(RLIMIT_AS, &addressSpace);
#endif
        if (options.fileSizeLimit != RLIM_INFINITY)
        {
            // A write past the limit then fails with EFBIG instead of killing the packer.
            ::signal(SIGXFSZ, SIG_IGN);
            // The ignored signal and the limit both survive execv, so they act on the packer
            // itself. The limit holds for each file it writes, the error file included, so it must
            // leave room for the message.
            const rlimit fileSize{options.fileSizeLimit, options.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &fileSize);
        }
        // The order matters: groups first, then the group id, and the user id last, because once
        // the user id is dropped the process may no longer change its groups. Tests that do not
        // run as root skip this and are unprivileged already.
        if (options.unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(126);
        ::execv(program.c_str(), argv);
        ::_exit(127);
    }
    PackRun run;
    int status = 0;
    rusage usage{};
    // wait4 returns the usage of this one child. Totals over all children would carry the highest
    // peak of earlier runs into later ones and spoil the memory comparison.
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child)
        return run;
    // A death by signal becomes 128 plus its number, so a packer killed by signal 9 gives 137 and
    // cannot pass for an orderly failure with 1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakKiB = usage.ru_maxrss;
    run.errors = TempDir::ReadFile(errorsFile);
    return run;
}

std::vector<std::string> NamesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // list. Only the top level is listed, but that includes any stray temporary file.
    std::sort(names.begin(), names.end());
    return names;
}

// A chain of folders whose path is longer than the system lets one call name.
fs::path MakeDeepFolder(const fs::path& base, int levels, const std::string& component)
{
    // Each step works relative to an open folder and names a single component, so no call ever
    // sees the full path. The path object is only built up as text for the caller.
    int current = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
    fs::path path = base;
    for (int level = 0; level < levels && current >= 0; ++level)
    {
        ::mkdirat(current, component.c_str(), 0755);
        // The child folder is opened before its parent is closed, because the parent's descriptor
        // is what the name is resolved against. This keeps at most two descriptors open at any
        // depth.
        const int next = ::openat(current, component.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(current);
        current = next;
        path /= component;
    }
    const int file = ::openat(current, "deep.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::write(file, "deep", 4);
    ::close(file);
    ::close(current);
    return path / "deep.txt";
}

class ZgfPackTest : public ::testing::Test
{
protected:
    ZgfPackTest()
    {
        // Open to the unprivileged runs.
        fs::permissions(m_temp.Path(), fs::perms::all);
        // The output folder is separate from the input trees, so a test can list it and see
        // exactly what a run left there.
        fs::create_directories(m_temp / "out");
        fs::permissions(m_temp / "out", fs::perms::all);
    }

    PackRun Pack(const fs::path& folder, const fs::path& archive, PackOptions options = {})
    {
        // The error file lies beside the input and output folders, not in them, so it is neither
        // packed nor listed. Each run truncates it.
        return RunZgfpack(folder, archive, m_temp / "errors.txt", options);
    }

    TempDir m_temp;
};

} // namespace

TEST_F(ZgfPackTest, ArchiveIsTheLibrarysImageAndNeverHoldsItself)
{
    // The expected image is written in the order of this list, which is sorted by path, so the
    // packer has to add its members in the same order for the bytes to match.
    const ZgfMembers members = {{"Empty", ""},
                                {"Gui/Forms/Main.xml", "main"},
                                {"Gui/Icons/big.png", std::string(200000, 'i')},
                                {"Maps/one.map", std::string(70000, 'm')}};
    for (const auto& [name, data] : members)
        m_temp.WriteFile("tree/" + name, data);
    const std::string expected = BuildZgfImage(members);

    // Written beside the inputs: the second run finds the first archive in the folder and leaves
    // it out, as it leaves out its own temporary file.
    const fs::path archive = m_temp / "tree" / "packed.zgf";
    for (int run = 0; run < 2; ++run)
    {
        const PackRun result = Pack(m_temp / "tree", archive);
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_EQ(TempDir::ReadFile(archive), expected) << "run " << run;
        EXPECT_EQ(NamesIn(m_temp / "tree"), (std::vector<std::string>{"Empty", "Gui", "Maps", "packed.zgf"}));
    }
}

TEST_F(ZgfPackTest, FailedRunLeavesTheOldArchiveByteIdenticalAndNamesThePath)
{
    const fs::path archive = m_temp / "out" / "old.zgf";
    const std::string oldArchive = BuildZgfImage({{"old", "ORIGINAL CONTENT"}});
    const fs::path tree = m_temp / "tree";
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        std::string message;
        PackOptions options;
    };
    // The messages are searched for as substrings. The size case uses 0x100000000 = 4294967296
    // bytes, one more than 32 bits can hold. The name case makes 270 folders of 250 letters, so
    // the member name has 270 * 251 + 8 = 67778 bytes. The limit of 65531 is the 16-bit maximum
    // 65535 less the 4 bytes that precede the name in the metadata.
    const Case cases[] = {
        {"member over 4 GiB",
         [&] { fs::resize_file(m_temp.WriteFile("tree/huge.bin", ""), 0x100000000ull); },
         "'" + (tree / "huge.bin").string() +
             "' is 4294967296 bytes; a ZGF member holds at most 4294967295 bytes",
         {}},
        {"unreadable file",
         [&] { fs::permissions(m_temp.WriteFile("tree/z/locked.txt", "x"), fs::perms::none); },
         "cannot read '" + (tree / "z/locked.txt").string() + "': Permission denied",
         {true}},
        {"unreadable folder",
         [&]
         {
             // The file has to be made first, since an ordinary user could not create it once the
             // folder is locked.
             m_temp.WriteFile("tree/sub/locked/inside.txt", "x");
             fs::permissions(tree / "sub/locked", fs::perms::none);
         },
         "cannot list '" + (tree / "sub/locked").string() + "': Permission denied",
         {true}},
        {"missing folder",
         [&] { fs::remove_all(tree); },
         "cannot list '" + tree.string() + "': No such file or directory",
         {}},
        {"name over the 16-bit metadata size",
         [&] { MakeDeepFolder(tree, 270, std::string(250, 'd')); },
         "bytes; a ZGF member name holds at most 65531 bytes",
         {}},
        {"failed write",
         [&] { m_temp.WriteFile("tree/big.bin", std::string(100000, 'b')); },
         "cannot write",
         {false, 8192}},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a fresh tree with one good file and a restored old archive, so
        // that nothing carries over from the case before.
        fs::remove_all(tree);
        m_temp.WriteFile("tree/a.txt", "a");
        m_temp.WriteFile("out/old.zgf", oldArchive);
        c.prepare();
        const PackRun result = Pack(tree, archive, c.options);
        EXPECT_EQ(result.exitCode, 1) << c.what;
        EXPECT_THAT(result.errors, ::testing::HasSubstr(c.message)) << c.what;
        EXPECT_EQ(TempDir::ReadFile(archive), oldArchive) << c.what;
        // A leftover temporary file would show up here as a second name.
        EXPECT_EQ(NamesIn(m_temp / "out"), std::vector<std::string>{"old.zgf"}) << c.what;
        // Locked folders open again, so that the next case and the clean-up can remove them.
        std::error_code error;
        // The permissions are added to a folder before the increment descends into it, which is
        // what makes a locked folder readable in time. Any error ends the loop, and in the missing
        // folder case the iterator fails at once and the body is never entered.
        for (fs::recursive_directory_iterator it(tree, error), end; !error && it != end; it.increment(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
}

TEST_F(ZgfPackTest, PeakMemoryDoesNotGrowWithTheMemberSize)
{
    m_temp.WriteFile("small/a.bin", std::string(1000, 'a'));
    fs::resize_file(m_temp.WriteFile("large/a.bin", ""), 64u << 20); // sparse: reads as zeros
    const PackRun small = Pack(m_temp / "small", m_temp / "out" / "small.zgf");
    const PackRun large = Pack(m_temp / "large", m_temp / "out" / "large.zgf");
    ASSERT_EQ(small.exitCode, 0) << small.errors;
    ASSERT_EQ(large.exitCode, 0) << large.errors;
    // The 96 bytes are the header of 32, a filter of 16, two slots of 16 and one entry of 16.
    // After the data come 4 bytes of metadata head and the 5 letters of "a.bin".
    EXPECT_EQ(fs::file_size(m_temp / "out" / "large.zgf"), 96u + (64u << 20) + 4 + 5);
    // A member read whole would add its 64 MiB; blocks add nothing that grows with it.
    EXPECT_LT(large.peakKiB - small.peakKiB, 8 * 1024)
        << small.peakKiB << " KiB for 1 KB, " << large.peakKiB << " KiB for 64 MiB";
}
