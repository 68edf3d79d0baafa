#pragma once
// Names one file of a virtual file system for code that opens it later. Immutable; any thread.

#include "VirtualFileSystem.h"

namespace Corvanth
{

class Path : public RefCounted
{
public:
    // A null virtual file system throws NullPointerException.
    Path(const RefPtr<VirtualFileSystem>& fileSystem, const std::string& text);

    RefPtr<Stream> Open(std::uint32_t access) const;
    RefPtr<VirtualFileSystem> GetFileSystem() const { return m_fileSystem; }
    std::string GetText() const { return m_text; }

private:
    RefPtr<VirtualFileSystem> m_fileSystem;
    std::string m_text;
};

} // namespace Corvanth
