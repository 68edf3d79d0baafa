#pragma once
// One file of the older data set's strict INI dialect ("[Section]" lines, then "key=value"
// lines; no comments) as sections of keys and values, read from and written to a path of the
// virtual file system. Collectable; main thread only.

#include "core/GCObject.h"
#include "core/RefCounted.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Corvanth
{
class Path;
} // namespace Corvanth

namespace Corvanth::Tools
{

class IniFile : public virtual GCObject
{
public:
    using Section = std::map<std::string, std::string, std::less<>>;

    // A null path throws NullPointerException. Nothing is read yet.
    explicit IniFile(RefPtr<Path> path);

    // Replaces the content with the file's. A text the dialect does not match in full throws
    // BadImageFormatException "Parsing error reading INI file." and keeps the entries read before
    // the fault; open and read failures propagate.
    void Load();
    // Load, with the file's path in front of a parse error's text ("spelldb2.dat: Parsing error
    // reading INI file."): the converters' errors reach a game master, who has to find the file.
    void LoadNamingFile();
    // Every section in byte order, each followed by an empty line; CR LF line ends.
    void Save() const;
    void Clear();

    bool HasSection(std::string_view section) const;
    bool HasKey(std::string_view section, std::string_view key) const;
    // Empty for a missing section or key.
    std::string GetValue(std::string_view section, std::string_view key) const;
    // The value's leading decimal integer, 0 when it has none.
    std::int32_t GetInteger(std::string_view section, std::string_view key) const;
    void SetValue(std::string_view section, std::string_view key, std::string_view value);

    const std::map<std::string, Section, std::less<>>& GetSections() const { return m_sections; }
    const RefPtr<Path>& GetPath() const { return m_path; }

    std::string_view GetTypeName() const override { return "Corvanth.Tools.IniFile"; }
    std::size_t GetSize() const override { return sizeof(IniFile); }

protected:
    ~IniFile() override;

private:
    RefPtr<Path> m_path;
    std::map<std::string, Section, std::less<>> m_sections;
};

} // namespace Corvanth::Tools
