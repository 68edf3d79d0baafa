#pragma once
// Fonts by file path over the engine's file system, with the DPI scale that turns point sizes
// into device pixels. One per GUI manager; faces and their sizes stay until it goes. Main thread.

#include "core/GCObject.h"
#include "core/RefCounted.h"
#include "platform/window/DpiScale.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Corvanth
{

class FontFace;
class FreeTypeLibrary;
class Stream;
class VirtualFileSystem;

class FontManager : public virtual GCObject
{
public:
    // Throws NullPointerException for a null file system.
    FontManager(const RefPtr<VirtualFileSystem>& fileSystem, float scale);

    // The face of a font file, opened on first use; paths that differ only in ASCII letter case
    // name one face. A file that cannot be opened or read as a font throws
    // BadImageFormatException "Unable to load font face." and nothing is kept.
    FontFace* GetFace(std::string_view name);

    // For the cache: opens the font file of a face id for reading and gives its path; null for an
    // id that names no face. File-system failures are thrown.
    RefPtr<Stream> RequestFace(std::uint64_t faceId, std::string& path);

    const DpiScale& GetDpiScale() const { return m_dpiScale; }
    FreeTypeLibrary* GetLibrary() const { return m_library; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(FontManager); }

protected:
    ~FontManager() override;

private:
    struct AsciiCaseLess
    {
        using is_transparent = void;
        bool operator()(std::string_view left, std::string_view right) const;
    };

    RefPtr<VirtualFileSystem> m_fileSystem;
    DpiScale m_dpiScale;
    FreeTypeLibrary* m_library = nullptr;
    std::map<std::string, FontFace*, AsciiCaseLess> m_faces;
    std::map<std::uint64_t, std::string> m_faceNames;
    std::uint64_t m_nextFaceId = 0;
};

} // namespace Corvanth
