#pragma once
// Where script texts come from: a file system, and a cache of texts by normalised script name
// that loads use before the files. Main thread.

#include "core/GCObject.h"
#include "core/RefCounted.h"
#include "data/vfs/VirtualFileSystem.h"

#include <map>
#include <string>

namespace Corvanth::Script
{

// Scripts/test and " scripts/TEST" name the same script: both become Scripts/test.
std::u16string NormalizeScriptName(std::u16string_view name);

class ScriptEnvironment : public virtual GCObject
{
public:
    explicit ScriptEnvironment(VirtualFileSystem* fileSystem);

    // The cached text, else the file named by the normalised name (cached from then on).
    std::u16string GetSource(std::u16string_view name);
    void SetSource(std::u16string_view name, std::u16string text);
    void RemoveSource(std::u16string_view name);
    void ClearSourceCache();

protected:
    ~ScriptEnvironment() override = default;

private:
    RefPtr<VirtualFileSystem> m_fileSystem;
    std::map<std::u16string, std::u16string> m_sourceCache;
};

} // namespace Corvanth::Script
