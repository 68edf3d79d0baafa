/*
 * Keeps one process-wide string behind a mutex, both built on first use, so calls from other
 * static initialisers work too.
 */
#include "DataDirectory.h"

#include <mutex>

namespace Corvanth
{

namespace
{

std::mutex& DirectoryLock()
{
    static std::mutex lock;
    return lock;
}

std::string& DirectoryText()
{
    static std::string text;
    return text;
}

} // namespace

void SetDataDirectory(const std::string& directory)
{
    std::lock_guard guard(DirectoryLock());
    DirectoryText() = directory;
}

std::string GetDataDirectory()
{
    std::lock_guard guard(DirectoryLock());
    // Copied while the lock is held, so a later change cannot touch the caller's text.
    return DirectoryText();
}

} // namespace Corvanth
