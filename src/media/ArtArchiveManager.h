#pragma once
// Opens art archives from one file system and knows the art scale (the display's GUI scale, 1 or
// more) at which high-resolution art is shown. For now it carries only the file system and the
// scale: opening and caching archives is not built yet. Main thread.

#include "core/GCObject.h"
#include "core/RefCounted.h"

namespace Corvanth
{

class VirtualFileSystem;

class ArtArchiveManager : public virtual GCObject
{
public:
    // A null file system throws the argument-null error.
    ArtArchiveManager(const RefPtr<VirtualFileSystem>& fileSystem, float artScale);

    float GetArtScale() const { return m_artScale; }
    const RefPtr<VirtualFileSystem>& GetFileSystem() const { return m_fileSystem; }

    std::string_view GetTypeName() const override { return "art archive manager"; }
    std::size_t GetSize() const override { return sizeof(ArtArchiveManager); }

protected:
    ~ArtArchiveManager() override;

private:
    RefPtr<VirtualFileSystem> m_fileSystem;
    float m_artScale;
};

} // namespace Corvanth
