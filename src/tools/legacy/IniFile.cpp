/*
 * Reads an INI text into m_sections, a map of sections to their keys and values, and writes it
 * back. Load clears the map and runs a Spirit grammar whose actions call SetValue as each value is
 * matched, so parsing and editing fill the map the same way. The look-ups and Save work on the map
 * alone; the file is touched only by loading and saving.
 */
#include "IniFile.h"

#include "core/Exceptions.h"
#include "core/Text.h"
#include "data/vfs/FileOperations.h"
#include "data/vfs/Path.h"

// Spirit's no-match result leaves an optional empty on purpose; with AddressSanitizer's
// instrumentation GCC takes it for an uninitialised read inside the library.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/spirit/include/classic_chset.hpp>
#include <boost/spirit/include/classic_core.hpp>
#pragma GCC diagnostic pop

#include <cstring>

namespace Corvanth::Tools
{

namespace
{

namespace spirit = BOOST_SPIRIT_CLASSIC_NS;

// The state of one parse: the section and key the next value belongs to.
struct IniParser
{
    explicit IniParser(IniFile& target) : file(target) {}

    IniFile& file;
    std::string section;
    std::string key;
    std::string value;
};

// The whole text must match; the entries are stored as their values are read, so a fault later
// on a line keeps what came before it.
bool ParseIni(IniParser& parser, const char* first, const char* last)
{
    using spirit::ch_p;
    using spirit::chset;
    using spirit::end_p;

    // The last '-' in each set is a literal character. Blanks belong to both sets and no skipper
    // is used, so "Speed = 5" gives the key "Speed " and the value " 5".
    const chset<char> nameSet("A-Za-z0-9_' -");
    const chset<char> valueSet("A-Za-z0-9_',.%\"()!\\+ -");

    // The value has already taken trailing spaces, so after an entry this matters for tabs.
    spirit::rule<> blanks = *(ch_p(' ') | ch_p('\t'));
    spirit::rule<> lineEnd = (ch_p('\r') >> !ch_p('\n')) | ch_p('\n');
    // The value may be empty, so "Name=" stores an empty text. A character outside valueSet, such
    // as ';', ends the value, and the line then fails to match.
    spirit::rule<> entry =
        (+nameSet)[([&parser](const char* begin, const char* end) { parser.key.assign(begin, end); })] >>
        ch_p('=') >>
        (*valueSet)[(
            [&parser](const char* begin, const char* end)
            {
                parser.value.assign(begin, end);
                parser.file.SetValue(parser.section, parser.key, parser.value);
            })] >>
        blanks >> (lineEnd | end_p);
    // '[' is not in nameSet, so the entry loop stops at the next header. A section without entries
    // never reaches SetValue and is therefore not stored.
    spirit::rule<> section =
        ch_p('[') >>
        (+nameSet)[([&parser](const char* begin, const char* end) { parser.section.assign(begin, end); })] >>
        ch_p(']') >> blanks >> (lineEnd | end_p) >> *(entry | (blanks >> lineEnd));
    // Empty text matches, but anything before the first header, even a blank line, makes the parse
    // fail.
    spirit::rule<> file = *section >> end_p;

    return spirit::parse(first, last, file).full;
}

} // namespace

IniFile::IniFile(RefPtr<Path> path) : m_path(std::move(path))
{
    if (!m_path)
        ThrowNullPointerException("path");
}

IniFile::~IniFile() = default;

void IniFile::Load()
{
    // Clearing first means that a failed read leaves the object empty, and a failed parse leaves
    // just the entries stored before the fault.
    Clear();
    const std::string text = ReadAllText(*m_path->GetFileSystem(), m_path->GetText());
    // The text ends at its first zero byte: whatever follows is never looked at.
    const char* first = text.c_str();
    const char* last = first + std::strlen(first);
    IniParser parser(*this);
    if (!ParseIni(parser, first, last))
        throw BadImageFormatException("Parsing error reading INI file.");
}

void IniFile::LoadNamingFile()
{
    try
    {
        Load();
    }
    catch (const BadImageFormatException& error)
    {
        // Only parse errors gain the file's name; other exceptions from Load pass through
        // unchanged.
        throw BadImageFormatException(m_path->GetText() + ": " + error.what());
    }
}

void IniFile::Save() const
{
    // The text is rebuilt from the map, so blank lines and the layout of a loaded file are not
    // kept. Load reads back only names and values within ParseIni's character sets.
    std::string text;
    for (const auto& [name, keys] : m_sections)
    {
        text += "[" + name + "]\r\n";
        for (const auto& [key, value] : keys)
            text += key + "=" + value + "\r\n";
        text += "\r\n";
    }
    WriteAllText(*m_path->GetFileSystem(), m_path->GetText(), text);
}

void IniFile::Clear()
{
    m_sections.clear();
}

bool IniFile::HasSection(std::string_view section) const
{
    return m_sections.find(section) != m_sections.end();
}

bool IniFile::HasKey(std::string_view section, std::string_view key) const
{
    const auto found = m_sections.find(section);
    return found != m_sections.end() && found->second.find(key) != found->second.end();
}

// A missing section or key gives the same empty text as a key with an empty value; HasKey tells
// them apart.
std::string IniFile::GetValue(std::string_view section, std::string_view key) const
{
    const auto found = m_sections.find(section);
    if (found == m_sections.end())
        return {};
    const auto value = found->second.find(key);
    return value == found->second.end() ? std::string() : value->second;
}

std::int32_t IniFile::GetInteger(std::string_view section, std::string_view key) const
{
    // A missing key reaches ParseInt as an empty text.
    return ParseInt(FromUtf8(GetValue(section, key)));
}

void IniFile::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    // A repeated section header adds to the existing section, and a repeated key overwrites: "a=1"
    // followed by "a=2" leaves "2".
    auto found = m_sections.find(section);
    if (found == m_sections.end())
        found = m_sections.emplace(std::string(section), Section()).first;
    auto entry = found->second.find(key);
    if (entry == found->second.end())
        found->second.emplace(std::string(key), std::string(value));
    else
        entry->second.assign(value);
}

} // namespace Corvanth::Tools
