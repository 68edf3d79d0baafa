/*
 * Works out the user's folders from the environment and the user-dirs.dirs file, read afresh on
 * each call, and does not check that the folders exist. Pictures, documents and desktop go through
 * UserFolder, which throws without an absolute HOME; the temporary folder does not need one.
 */
#include "core/system/UserFolders.h"

#include "core/Exceptions.h"

#include <cstdlib>
#include <fstream>

namespace Corvanth
{
namespace
{

std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string Home()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        throw RuntimeException("Failed to get pictures directory.");
    return home;
}

// The folder named in user-dirs.dirs ("XDG_PICTURES_DIR="$HOME/Pictures""), or empty when the file
// names none, or names the home folder itself (the tool's way of saying "disabled").
std::string FromUserDirs(const std::string& key, const std::string& home)
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string file = configHome != nullptr && configHome[0] == '/'
                                 ? std::string(configHome) + "/user-dirs.dirs"
                                 : home + "/.config/user-dirs.dirs";
    std::ifstream lines(file);
    std::string line;
    std::string found;
    while (std::getline(lines, line))
    {
        // The key must start the line, so a commented-out entry does not count. With several
        // usable entries the last one wins.
        if (line.rfind(key + "=", 0) != 0)
            continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With the home /home/u, "$HOME/Pics" becomes /home/u/Pics; other values that are not
        // absolute are skipped.
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        else if (value.empty() || value[0] != '/')
            continue;
        found = value;
    }
    // Both sides get a final slash first, so that "$HOME/" and "$HOME" are equally recognised as
    // the home folder.
    if (WithSlash(found) == WithSlash(home))
        return std::string();
    return found;
}

std::string UserFolder(const std::string& key, const std::string& fallback)
{
    const std::string home = Home();
    const std::string named = FromUserDirs(key, home);
    return WithSlash(named.empty() ? home + fallback : named);
}

} // namespace

std::string GetPicturesDirectory()
{
    return UserFolder("XDG_PICTURES_DIR", "/Pictures");
}

std::string GetDocumentsDirectory()
{
    // The empty fallback makes the home folder itself the documents folder.
    return UserFolder("XDG_DOCUMENTS_DIR", "");
}

std::string GetDesktopDirectory()
{
    return UserFolder("XDG_DESKTOP_DIR", "/Desktop");
}

std::string GetTemporaryDirectory()
{
    const char* folder = std::getenv("TMPDIR");
    return WithSlash(folder != nullptr && folder[0] == '/' ? folder : "/tmp");
}

} // namespace Corvanth
