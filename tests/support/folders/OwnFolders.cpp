// Built into every test program: before any test runs, the program's home, its XDG folders and
// its temporary folder move into a fresh folder of its own, removed when the program ends. So no
// test reads or writes the folders of the user who runs it (screenshots in ~/Pictures, settings
// in ~/.config, files in /tmp), whether it runs under ctest or by hand.

#include "support/folders/OwnFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Variable, and the folder below the program's own home that it names (constant data: it is
// ready before the static objects are made).
struct OwnFolder
{
    const char* variable;
    const char* below;
};
constexpr OwnFolder kFolders[] = {
    {"HOME", ""},
    {"XDG_CONFIG_HOME", ".config"},
    {"XDG_DATA_HOME", ".local/share"},
    {"XDG_STATE_HOME", ".local/state"},
    {"XDG_CACHE_HOME", ".cache"},
    {"XDG_RUNTIME_DIR", ".runtime"},
    {"XDG_DESKTOP_DIR", "Desktop"},
    {"XDG_DOCUMENTS_DIR", "Documents"},
    {"XDG_DOWNLOAD_DIR", "Downloads"},
    {"XDG_PICTURES_DIR", "Pictures"},
    {"XDG_MUSIC_DIR", "Music"},
    {"XDG_VIDEOS_DIR", "Videos"},
    {"TMPDIR", "tmp"},
};

class OwnFolders
{
public:
    OwnFolders() : m_owner(getpid())
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") +
                              "/velmor-test-program-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
        {
            // Running with the user's folders is what this guards against: stop instead.
            perror("velmor tests: no folder of their own");
            std::abort();
        }
        m_root = pattern;
        const std::filesystem::path home = m_root / "home";
        std::filesystem::create_directories(home);
        for (const auto& [variable, below] : kFolders)
        {
            const std::filesystem::path folder = below[0] != '\0' ? home / below : home;
            std::filesystem::create_directories(folder);
            setenv(variable, folder.c_str(), 1);
        }
        chmod((home / ".runtime").c_str(), S_IRWXU);
        // The temporary folder is shared as the system's is: a test that drops to an
        // unprivileged user when run as root (the packer's permission cases) still reaches it.
        chmod(m_root.c_str(), 0755);
        chmod(home.c_str(), 0755);
        chmod((home / "tmp").c_str(), 01777);
        // The GL driver's shader cache would otherwise go to the user's cache folder; one cache
        // in the build folder keeps display tests from compiling every shader again.
        if (std::getenv("MESA_SHADER_CACHE_DIR") == nullptr)
            setenv("MESA_SHADER_CACHE_DIR", VELMOR_TEST_SHADER_CACHE, 1);
    }

    ~OwnFolders()
    {
        // A forked child that exits normally must not remove its parent's folders.
        if (getpid() != m_owner)
            return;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(m_root, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(m_root, error);
    }

    const std::filesystem::path& Root() const { return m_root; }

private:
    pid_t m_owner;
    std::filesystem::path m_root;
};

// Made before the other static objects of the program, so none of them sees the user's folders.
__attribute__((init_priority(101))) OwnFolders g_ownFolders;

} // namespace

const std::filesystem::path& Corvanth::Testing::ProgramFolder()
{
    return g_ownFolders.Root();
}

namespace
{

TEST(OwnFoldersTest, EveryUserFolderOfTheProgramLiesInItsOwnFolder)
{
    const std::string root = Corvanth::Testing::ProgramFolder().string() + "/";
    for (const auto& [variable, below] : kFolders)
    {
        const char* value = std::getenv(variable);
        ASSERT_NE(value, nullptr) << variable;
        EXPECT_EQ(std::string(value).rfind(root, 0), 0u) << variable << "=" << value;
        EXPECT_TRUE(std::filesystem::is_directory(value)) << variable << "=" << value;
    }
    EXPECT_EQ(std::filesystem::temp_directory_path().string().rfind(root, 0), 0u);
}

} // namespace
