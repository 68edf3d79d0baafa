#pragma once
// Per-user settings stored as named text values under a key. Each key is one UTF-8 text file
// below the store root ($XDG_CONFIG_HOME/Corvanth Studios/Velmor, else ~/.config/...), one
// "name=value" line per value, replaced atomically on every change. Used on the main thread;
// separate keys (even in other processes) may read while one writes.

#include <filesystem>
#include <string>
#include <string_view>

namespace Corvanth
{

class RegistryKey
{
public:
    // The key path is relative to the store root ("Settings"); the Windows-style prefix
    // "Software\Corvanth Studios\Velmor\" is accepted and dropped. Creates the key's folder;
    // failure throws RuntimeException "Unable to open registry key.".
    explicit RegistryKey(const std::string& keyPath);
    RegistryKey(const std::string& keyPath, const std::filesystem::path& root);

    // $XDG_CONFIG_HOME (when absolute) or $HOME/.config, then "Corvanth Studios/Velmor".
    static std::filesystem::path DefaultRoot();

    const std::filesystem::path& GetFilePath() const { return m_file; }

    // Missing or unreadable values read as empty text (or the default).
    std::string ReadString(const std::string& valueName) const;
    // Writes only when the stored text differs; a failed write throws RuntimeException and
    // leaves the old file.
    void WriteString(const std::string& text, const std::string& valueName);
    std::u16string ReadText(const std::string& valueName) const;
    void WriteText(std::u16string_view text, const std::string& valueName);
    // The whole value as a decimal integer, else the default.
    int ReadInt(const std::string& valueName, int defaultValue) const;
    void WriteInt(int value, const std::string& valueName);
    // ReadInt with default 0, true when above 0.
    bool ReadBool(const std::string& valueName) const;
    void WriteBool(bool flag, const std::string& valueName);

private:
    std::filesystem::path m_file;
};

// The two process-wide keys, "Settings" and "Parental Controls", opened on first use.
RegistryKey& SettingsRegistryKey();
RegistryKey& ParentalControlsRegistryKey();

} // namespace Corvanth
