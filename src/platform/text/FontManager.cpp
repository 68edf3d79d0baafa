/*
 * Hands out one face per font path and reopens font files by numeric id. GetFace fills a path map
 * and an id map; RequestFace reads the id map to open the file.
 */
#include "FontManager.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/vfs/Path.h"
#include "data/vfs/VirtualFileSystem.h"
#include "FontFace.h"
#include "FreeTypeLibrary.h"

#include <algorithm>

namespace Corvanth
{
bool FontManager::AsciiCaseLess::operator()(std::string_view left, std::string_view right) const
{
    return LessIgnoreAsciiCase(left, right);
}

FontManager::FontManager(const RefPtr<VirtualFileSystem>& fileSystem, float scale) : m_fileSystem(fileSystem)
{
    if (!m_fileSystem)
        ThrowNullPointerException("fileSystem");
    m_dpiScale.Set(scale);
    m_library = GC::New<FreeTypeLibrary>(this);
    GC::RegisterNativeDestructor(this);
}

FontManager::~FontManager()
{
    m_faces.clear();
    m_faceNames.clear();
}

FontFace* FontManager::GetFace(std::string_view name)
{
    // With "A.ttf" stored, "a.TTF" finds the same face; the first spelling stays the path opened.
    auto found = m_faces.find(name);
    if (found != m_faces.end())
        return found->second;

    std::uint64_t faceId = m_nextFaceId++;
    // Must precede the face: its constructor opens the font through the cache, which gets the file
    // from RequestFace by this id.
    m_faceNames.emplace(faceId, std::string(name));
    FontFace* face;
    try
    {
        face = GC::New<FontFace>(m_library, this, faceId);
    }
    catch (...)
    {
        // The id is given back, so the next font gets it.
        m_faceNames.erase(faceId);
        --m_nextFaceId;
        throw;
    }
    m_faces.emplace(std::string(name), face);
    return face;
}

RefPtr<Stream> FontManager::RequestFace(std::uint64_t faceId, std::string& path)
{
    auto found = m_faceNames.find(faceId);
    // An unknown id leaves path untouched.
    if (found == m_faceNames.end())
        return nullptr;
    path = found->second;
    return MakeRef<Path>(m_fileSystem, path)->Open(FileAccess::Read);
}

void FontManager::Trace()
{
    GC::AddRoot(m_library);
    // The map holds plain pointers, so the collector learns of these faces here.
    for (const auto& [name, face] : m_faces)
        GC::AddRoot(face);
}

} // namespace Corvanth
