/*
 * Reads the patch address and public key from a text of key=value lines, starting from the default
 * address.
 */
#include "patcher/PatcherSettings.h"

#include "core/Text.h"

#include <fstream>
#include <iterator>

namespace Corvanth::Patcher
{

PatcherSettings::PatcherSettings() : m_patchUrl(kDefaultPatchUrl) {}

PatcherSettings PatcherSettings::Load(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // A file that can't be opened is not an error; the defaults apply.
    if (!in)
        return PatcherSettings();
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Parse(text);
}

PatcherSettings PatcherSettings::Parse(std::string_view text)
{
    PatcherSettings settings;
    std::size_t position = 0;
    // The last line needs no newline: its end is the text's size, and the next position then lies
    // past it and ends the loop.
    while (position <= text.size())
    {
        std::size_t end = text.find('\n', position);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line = TrimNarrow(text.substr(position, end - position));
        position = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        std::string key;
        std::string value;
        if (!SplitAtChar(line, '=', key, value))
            continue;
        key = TrimNarrow(key);
        value = TrimNarrow(value);
        // Keys are case-sensitive, the last of a repeated key wins, and unknown keys are ignored.
        if (key == "PatchUrl")
            settings.m_patchUrl = value;
        else if (key == "PublicKey")
            settings.m_publicKey = value;
    }
    return settings;
}

} // namespace Corvanth::Patcher
