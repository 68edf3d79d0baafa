/*
 * Supplies script texts by name, from a cache first and then from the file system. Every access
 * normalises the name, so different spellings share one entry.
 */
#include "script/host/ScriptEnvironment.h"

#include "core/Exceptions.h"
#include "core/Text.h"
#include "data/vfs/FileOperations.h"

namespace Corvanth::Script
{

std::u16string NormalizeScriptName(std::u16string_view name)
{
    return Trim(ToTitleCase(SanitizeText(name, true, true)));
}

ScriptEnvironment::ScriptEnvironment(VirtualFileSystem* fileSystem) : m_fileSystem(fileSystem)
{
    if (fileSystem == nullptr)
        ThrowNullPointerException("##variable");
}

std::u16string ScriptEnvironment::GetSource(std::u16string_view name)
{
    std::u16string key = NormalizeScriptName(name);
    auto found = m_sourceCache.find(key);
    if (found != m_sourceCache.end())
        return found->second;
    // The file is opened under the normalised name, not the caller's spelling. If reading throws,
    // nothing is cached and the next call tries again.
    std::u16string text = ReadAllTextWide(*m_fileSystem, ToUtf8(key));
    m_sourceCache.emplace(std::move(key), text);
    return text;
}

void ScriptEnvironment::SetSource(std::u16string_view name, std::u16string text)
{
    // Replaces a text already cached, and keeps the file from being read until the entry is
    // removed.
    m_sourceCache[NormalizeScriptName(name)] = std::move(text);
}

void ScriptEnvironment::RemoveSource(std::u16string_view name)
{
    m_sourceCache.erase(NormalizeScriptName(name));
}

void ScriptEnvironment::ClearSourceCache()
{
    m_sourceCache.clear();
}

} // namespace Corvanth::Script
