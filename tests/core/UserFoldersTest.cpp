/*
 * Checks how the user's folders are derived from environment variables and the user-dirs file. The
 * tests change the environment of the whole process through a guard that puts the old values back
 * when it goes out of scope. Folder results are expected to end in a slash and to follow changes
 * made between two calls.
 */
#include "core/Exceptions.h"
#include "core/system/UserFolders.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace Corvanth
{
namespace
{

// Sets environment variables for the test's duration.
class Environment
{
public:
    // The old value is copied before the change, since setenv may invalidate the pointer that
    // getenv returned. A null value removes the variable, and a variable that was not set is saved
    // as nullopt so that it can be unset again.
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Environment()
    {
        // Newest first matters when a name was set twice. HOME below is saved first with its
        // original value, then with the temporary path; restoring in reverse ends on the original.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(UserFoldersTest, FoldersComeFromTheUserDirsFileOrTheHomeFolder)
{
    // Declared before the environment guard, so the variables are restored before the directory
    // object is destroyed.
    Testing::TempDir home;
    Environment environment;
    environment.Set("HOME", home.Path().c_str());
    environment.Set("XDG_CONFIG_HOME", (home / "config").c_str());
    const std::string root = home.Path().string();
    EXPECT_EQ(GetPicturesDirectory(), root + "/Pictures/");
    // Without a user-dirs file, documents fall back to the home folder itself, while pictures and
    // desktop get a subfolder.
    EXPECT_EQ(GetDocumentsDirectory(), root + "/");
    EXPECT_EQ(GetDesktopDirectory(), root + "/Desktop/");

    // Covers a path below $HOME, an absolute path taken as it stands, and an entry naming the home
    // folder itself.
    home.WriteFile("config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                            "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                            "XDG_DOCUMENTS_DIR=\"/srv/documents\"\n"
                                            "XDG_DESKTOP_DIR=\"$HOME/\"\n");
    EXPECT_EQ(GetPicturesDirectory(), root + "/Bilder/");
    EXPECT_EQ(GetDocumentsDirectory(), "/srv/documents/");
    EXPECT_EQ(GetDesktopDirectory(), root + "/Desktop/") << "the home folder itself means none";

    // The file still names an absolute documents path, but without HOME the call fails anyway.
    environment.Set("HOME", nullptr);
    try
    {
        GetDocumentsDirectory();
        ADD_FAILURE() << "no error without a home";
    }
    catch (const RuntimeException& error)
    {
        EXPECT_STREQ(error.what(), "Failed to get pictures directory.");
    }
}

TEST(UserFoldersTest, TheTemporaryFolderIsTmpdirOrTmp)
{
    Environment environment;
    environment.Set("TMPDIR", "/var/tmp/velmor");
    EXPECT_EQ(GetTemporaryDirectory(), "/var/tmp/velmor/");
    environment.Set("TMPDIR", nullptr);
    EXPECT_EQ(GetTemporaryDirectory(), "/tmp/");
}

} // namespace
} // namespace Corvanth
