/*
 * Keeps named settings as escaped "name=value" lines in one text file per key, with no copy held
 * in memory. A read parses the whole file and picks out one name; a write parses it, changes or
 * appends one entry and replaces the file with the full list. The text, integer and flag forms all
 * go through ReadString and WriteString, so the escaping, the skipped rewrite and the atomic
 * replacement hold for them too. Opening a key settles its path and makes its folder, but does not
 * create the file.
 */
#include "core/system/RegistryKey.h"

#include "core/Exceptions.h"
#include "core/Text.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Corvanth
{

namespace
{

constexpr std::string_view kProductKeyPrefix = "Software\\Corvanth Studios\\Velmor\\";
constexpr const char* kOpenFailed = "Unable to open registry key.";
constexpr const char* kWriteFailed = "Unable to write registry key.";

using ValueList = std::vector<std::pair<std::string, std::string>>;

// Names and values may hold any byte; line breaks, "\" and "=" are escaped so that every value
// stays on one line and the first bare "=" ends the name.
std::string Escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '=':
            out += "\\=";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// Undoes Escape and splits at the first bare "=": the line a\=b=c=d gives the name a=b and the
// value c=d. A line without a bare "=" is dropped, so it is also gone after the next rewrite.
// Order and duplicate names are kept.
ValueList Parse(const std::string& contents)
{
    ValueList values;
    std::size_t lineStart = 0;
    while (lineStart < contents.size())
    {
        std::size_t lineEnd = contents.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = contents.size();
        std::string name, value;
        std::string* target = &name;
        bool haveSeparator = false;
        for (std::size_t i = lineStart; i < lineEnd; ++i)
        {
            char c = contents[i];
            // A backslash that ends its line has nothing to escape and is kept as a plain
            // character.
            if (c == '\\' && i + 1 < lineEnd)
            {
                char next = contents[++i];
                // Only n and r stand for another character; before anything else the backslash
                // simply falls away, which covers the escaped "\" and "=".
                target->push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : next);
            }
            else if (c == '=' && !haveSeparator)
            {
                haveSeparator = true;
                target = &value;
            }
            else
            {
                target->push_back(c);
            }
        }
        if (haveSeparator)
            values.emplace_back(std::move(name), std::move(value));
        lineStart = lineEnd + 1;
    }
    return values;
}

std::string Serialize(const ValueList& values)
{
    std::string out;
    for (const auto& [name, value] : values)
        out += Escape(name) + "=" + Escape(value) + "\n";
    return out;
}

ValueList ReadValues(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream contents;
    contents << in.rdbuf();
    if (in.bad())
        return {};
    return Parse(contents.str());
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size())
    {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// A temporary file beside the target, flushed to disk and renamed over it: readers see the old
// file or the new one, and a failure anywhere leaves the old one.
void ReplaceFile(const std::filesystem::path& file, const std::string& bytes)
{
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    // mkostemp fills in the six X in place, hence the writable, zero-ended copy of the pattern.
    std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        throw RuntimeException(kWriteFailed);
    // The data must reach the disk before the rename, or a crash could leave the final name on
    // incomplete contents. close runs even after a failed write so that the descriptor does not
    // leak, and its own error counts as a failure too.
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(name.data(), file.c_str()) != 0)
    {
        ::unlink(name.data());
        throw RuntimeException(kWriteFailed);
    }
}

// Maps a key path to its file: "Settings", with or without the product prefix, becomes
// Settings.txt under the root, and "A\B" or "A/B" becomes A/B.txt. Empty parts are skipped, so
// doubled or trailing separators change nothing; a path with no parts at all throws.
std::filesystem::path KeyFile(const std::string& keyPath, const std::filesystem::path& root)
{
    std::string_view relative = keyPath;
    if (relative.substr(0, kProductKeyPrefix.size()) == kProductKeyPrefix)
        relative.remove_prefix(kProductKeyPrefix.size());
    std::filesystem::path file = root;
    std::size_t start = 0;
    bool any = false;
    while (start <= relative.size())
    {
        std::size_t end = relative.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = relative.size();
        std::string_view part = relative.substr(start, end - start);
        if (!part.empty())
        {
            // Key paths name folders below the root only.
            if (part == "." || part == "..")
                throw RuntimeException(kOpenFailed);
            file /= std::string(part);
            any = true;
        }
        start = end + 1;
    }
    if (!any)
        throw RuntimeException(kOpenFailed);
    // Appended rather than set as the extension, so a key named "a.b" becomes a.b.txt and does not
    // share a file with "a".
    file += ".txt";
    return file;
}

} // namespace

RegistryKey::RegistryKey(const std::string& keyPath) : RegistryKey(keyPath, DefaultRoot()) {}

RegistryKey::RegistryKey(const std::string& keyPath, const std::filesystem::path& root)
    : m_file(KeyFile(keyPath, root))
{
    std::error_code error;
    std::filesystem::create_directories(m_file.parent_path(), error);
    if (error || !std::filesystem::is_directory(m_file.parent_path(), error))
        throw RuntimeException(kOpenFailed);
}

std::filesystem::path RegistryKey::DefaultRoot()
{
    std::filesystem::path base;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over in favour of HOME.
    if (configHome && configHome[0] == '/')
    {
        base = configHome;
    }
    else
    {
        const char* home = std::getenv("HOME");
        if (!home || home[0] == '\0')
            throw RuntimeException(kOpenFailed);
        base = std::filesystem::path(home) / ".config";
    }
    return base / "Corvanth Studios" / "Velmor";
}

// The first entry with the name wins, and WriteString changes that same entry. A missing name and
// a stored empty text look alike to the caller.
std::string RegistryKey::ReadString(const std::string& valueName) const
{
    for (auto& [name, value] : ReadValues(m_file))
    {
        if (name == valueName)
            return value;
    }
    return {};
}

void RegistryKey::WriteString(const std::string& text, const std::string& valueName)
{
    // The file is read afresh so that the values under other names are carried into the rewrite.
    ValueList values = ReadValues(m_file);
    bool found = false;
    for (auto& [name, value] : values)
    {
        if (name == valueName)
        {
            if (value == text)
                return;
            value = text;
            found = true;
            break;
        }
    }
    if (!found)
        values.emplace_back(valueName, text);
    ReplaceFile(m_file, Serialize(values));
}

std::u16string RegistryKey::ReadText(const std::string& valueName) const
{
    std::string bytes = ReadString(valueName);
    // Reads never fail: a value that does not decode counts as unreadable.
    try
    {
        return FromUtf8(bytes);
    }
    catch (const UnicodeException&)
    {
        return {};
    }
}

void RegistryKey::WriteText(std::u16string_view text, const std::string& valueName)
{
    WriteString(ToUtf8(text), valueName);
}

int RegistryKey::ReadInt(const std::string& valueName, int defaultValue) const
{
    std::string text = ReadString(valueName);
    int value = 0;
    // from_chars takes no leading space or plus sign and reports overflow, so " 5", "+5", "5x" and
    // "99999999999" all give the default, while "-5" is read as a number.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return defaultValue;
    return value;
}

void RegistryKey::WriteInt(int value, const std::string& valueName)
{
    WriteString(IntToString(value), valueName);
}

bool RegistryKey::ReadBool(const std::string& valueName) const
{
    return ReadInt(valueName, 0) > 0;
}

void RegistryKey::WriteBool(bool flag, const std::string& valueName)
{
    WriteString(flag ? "1" : "0", valueName);
}

RegistryKey& SettingsRegistryKey()
{
    // Built on the first call, which is when the environment decides the root; if the constructor
    // throws, the next call tries again.
    static RegistryKey key("Settings");
    return key;
}

RegistryKey& ParentalControlsRegistryKey()
{
    static RegistryKey key("Parental Controls");
    return key;
}

} // namespace Corvanth
