/*
 * Turns a caller's path into a place below one root directory and opens or lists it there. The
 * order matters: Resolve unifies separators, joins the path to the root and folds dot elements,
 * then checks containment, and only a path that passed goes on to ResolveCase, which looks for
 * existing names that differ in case. The root is fixed at construction.
 */
#include "NativeFileSystem.h"

#include "core/Exceptions.h"
#include "core/Text.h"
#include "DataDirectory.h"
#include "data/stream/NativeFileStream.h"

#include <algorithm>

namespace Corvanth
{

namespace fs = std::filesystem;

namespace
{

// Finds the entry of a directory whose name matches regardless of ASCII case.
bool FindIgnoringCase(const fs::path& directory, const fs::path& name, fs::path& found)
{
    std::error_code error;
    // A directory that cannot be read sets the error code, which ends the loop and counts as no
    // match. If several entries differ only in case, the first one the iteration yields wins, and
    // that order is unspecified.
    fs::directory_iterator it(directory, error);
    const std::string wanted = name.string();
    for (; !error && it != fs::directory_iterator(); it.increment(error))
    {
        if (EqualsIgnoreAsciiCase(it->path().filename().string(), wanted))
        {
            found = it->path();
            return true;
        }
    }
    return false;
}

// The exact path when it exists; otherwise each missing element below the root is matched
// case-insensitively, and whatever cannot be matched is kept as written.
fs::path ResolveCase(const fs::path& root, const fs::path& fullPath)
{
    std::error_code error;
    if (fs::exists(fullPath, error))
        return fullPath;
    // The walk needs a path below the root, as it starts there and goes down one element at a
    // time. A path outside is returned as written, without case matching.
    const fs::path relative = fullPath.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..")
        return fullPath;
    // With root /data and gui/main.xml on disk, a request for /data/GUI/Main.xml finds no GUI,
    // matches gui, then matches main.xml inside it.
    fs::path current = root;
    auto element = relative.begin();
    for (; element != relative.end(); ++element)
    {
        fs::path next = current / *element;
        if (fs::exists(next, error))
            current = std::move(next);
        else if (fs::path found; FindIgnoringCase(current, *element, found))
            current = std::move(found);
        else
            break;
    }
    // Keeps new files creatable: for Save/New.txt with only a save directory present, the result
    // is save/New.txt below the root.
    for (; element != relative.end(); ++element)
        current /= *element;
    return current;
}

fs::path MakeRoot(const std::string& directory)
{
    fs::path root =
        directory.empty() ? fs::current_path() : fs::path(NativeFileSystem::NormaliseSeparators(directory));
    // A relative directory is tied to the working directory of this moment. Normal form is needed
    // because IsInsideRoot compares element by element.
    root = fs::absolute(root).lexically_normal();
    // A trailing separator leaves an empty last element, which must not take part in the check.
    if (!root.has_filename() && root.has_relative_path())
        root = root.parent_path();
    return root;
}

} // namespace

NativeFileSystem::NativeFileSystem() : NativeFileSystem(GetDataDirectory()) {}

NativeFileSystem::NativeFileSystem(const std::string& rootDirectory) : m_root(MakeRoot(rootDirectory)) {}

std::string NativeFileSystem::NormaliseSeparators(const std::string& path)
{
    std::string text = path;
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Comparing whole elements and not text keeps /database outside a root of /data. Both paths must
// already be in normal form.
bool NativeFileSystem::IsInsideRoot(const fs::path& fullPath) const
{
    auto rootElement = m_root.begin();
    auto element = fullPath.begin();
    for (; rootElement != m_root.end() && element != fullPath.end(); ++rootElement, ++element)
    {
        if (*rootElement != *element)
            return false;
    }
    // True only when every root element was matched; a path shorter than the root ends the loop
    // early and fails.
    return rootElement == m_root.end();
}

fs::path NativeFileSystem::Resolve(const std::string& path, std::uint32_t access) const
{
    const fs::path given(NormaliseSeparators(path));
    fs::path fullPath = given.is_absolute() ? given : m_root / given;
    // Must come before the check: /data/../other starts with the elements of /data and would pass,
    // but folded to /other it fails.
    fullPath = fullPath.lexically_normal();
    if ((access & FileAccess::OutsideRoot) == 0 && !IsInsideRoot(fullPath))
        throw FileException("Security failure opening '" + path + "'.");
    return fullPath;
}

RefPtr<Stream> NativeFileSystem::Open(const std::string& path, std::uint32_t access, VirtualFileSystem&)
{
    const fs::path fullPath = ResolveCase(m_root, Resolve(path, access));
    // A file that is not here is for the file systems mounted before this one to serve.
    auto stream = MakeRef<NativeFileStream>(fullPath, access, path, NativeFileStream::IfMissing::StayClosed);
    // Only a read-only open can end here; other failed opens have already thrown.
    if (!stream->IsOpen())
        return nullptr;
    return stream;
}

void NativeFileSystem::List(const std::string& directory, std::vector<std::string>& names)
{
    // Listing reveals names just as opening reveals contents: the same containment rule holds.
    const fs::path fullPath = ResolveCase(m_root, Resolve(directory, 0));
    // Names carry the directory as the caller wrote it, so they can be given back to Open: GUI
    // yields GUI/main.xml, and an empty directory yields bare names.
    std::string prefix = directory;
    if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\')
        prefix += '/';
    // This iterator form throws std::filesystem::filesystem_error when the directory is missing or
    // unreadable.
    for (const fs::directory_entry& entry : fs::directory_iterator(fullPath))
        names.push_back(prefix + entry.path().filename().string());
}

// Judges the text alone, without looking at the disk or at a root.
bool IsSafeRelativePath(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    for (const char c : name)
    {
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
        // negative there and be refused as control characters.
        if (c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    std::size_t start = 0;
    const std::string text = NativeFileSystem::NormaliseSeparators(name);
    while (start <= text.size())
    {
        // In a/../b the second element runs from 2 to 4 and is refused, while a..b is one element
        // of four characters and passes. After the last element end is the text size, so start
        // moves past it and the loop stops.
        const std::size_t end = std::min(text.find('/', start), text.size());
        if (text.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace Corvanth
