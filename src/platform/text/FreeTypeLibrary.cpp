#include "FreeTypeLibrary.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/stream/Stream.h"
#include "FontManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <ft2build.h>
#include <limits>
#include <memory>
#include <string>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_MODULE_H

namespace Corvanth
{

// One face that FreeType has open: the engine stream it reads and the FreeType stream record
// that points back here.
struct FreeTypeLibrary::FontStream
{
    FreeTypeLibrary* owner;
    RefPtr<Stream> stream;
    std::string path;
    FT_StreamRec record{};
};

// The C callbacks FreeType calls; none lets an exception through.
struct FontStreamAccess
{
    using FontStream = FreeTypeLibrary::FontStream;

    static unsigned long Read(FT_Stream record, unsigned long offset, unsigned char* buffer,
                              unsigned long count)
    {
        auto* fontStream = static_cast<FontStream*>(record->descriptor.pointer);
        try
        {
            Stream& stream = *fontStream->stream;
            stream.Seek(static_cast<std::int64_t>(offset), SeekOrigin::Begin);
            if (stream.HasError())
            {
                record->pos = offset;
                return 0;
            }
            if (count == 0)
                return 0;
            unsigned long total = 0;
            while (total < count)
            {
                auto chunk = static_cast<std::uint32_t>(
                    std::min<unsigned long>(count - total, std::numeric_limits<std::uint32_t>::max()));
                std::uint32_t read = stream.Read(buffer + total, chunk);
                total += read;
                if (read < chunk)
                    break;
            }
            return total;
        }
        catch (const std::exception&)
        {
            return 0;
        }
    }

    static void Close(FT_Stream record)
    {
        auto* fontStream = static_cast<FontStream*>(record->descriptor.pointer);
        std::vector<FontStream*>& open = fontStream->owner->m_openStreams;
        open.erase(std::remove(open.begin(), open.end(), fontStream), open.end());
        delete fontStream;
    }

    // The cache manager's face requester: opens the face's file through the owning manager.
    static FT_Error RequestFace(FTC_FaceID faceId, FT_Library library, FT_Pointer requestData, FT_Face* face)
    {
        auto* owner = static_cast<FreeTypeLibrary*>(requestData);
        // The pointer-sized cache id is the face id plus one, so that no face is the null id.
        std::uint64_t id = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(faceId)) - 1;
        try
        {
            auto fontStream = std::make_unique<FontStream>();
            fontStream->owner = owner;
            fontStream->stream = owner->m_owner->RequestFace(id, fontStream->path);
            if (!fontStream->stream)
                return FT_Err_Invalid_Face_Handle;
            std::int64_t length = fontStream->stream->GetLength();
            if (length < 0 || static_cast<std::uint64_t>(length) > std::numeric_limits<unsigned long>::max())
                return FT_Err_Cannot_Open_Resource;
            FT_StreamRec& record = fontStream->record;
            record.base = nullptr;
            record.size = static_cast<unsigned long>(length);
            record.pos = 0;
            record.descriptor.pointer = fontStream.get();
            record.pathname.pointer = fontStream->path.data();
            record.read = &FontStreamAccess::Read;
            record.close = &FontStreamAccess::Close;

            FT_Open_Args arguments{};
            arguments.flags = FT_OPEN_STREAM;
            arguments.stream = &record;
            owner->m_openStreams.push_back(fontStream.get());
            // From here FreeType owns the record: it calls Close when the face goes, also when
            // the open fails.
            static_cast<void>(fontStream.release());
            return FT_Open_Face(library, &arguments, 0, face);
        }
        catch (const std::exception&)
        {
            return FT_Err_Cannot_Open_Resource;
        }
    }
};

namespace
{

// FreeType's memory with every block cleared: this FreeType's cache manager leaves its running
// weight uninitialised, and a non-zero start made the glyph cache flush itself on every lookup
// (each glyph rasterised again each time).
void* AllocateCleared(FT_Memory, long size)
{
    return std::calloc(1, static_cast<std::size_t>(size));
}

void FreeBlock(FT_Memory, void* block)
{
    std::free(block);
}

void* ReallocateBlock(FT_Memory, long, long newSize, void* block)
{
    return std::realloc(block, static_cast<std::size_t>(newSize));
}

FT_MemoryRec_ g_clearedMemory{nullptr, &AllocateCleared, &FreeBlock, &ReallocateBlock};

FTC_FaceID ToCacheId(std::uint64_t faceId)
{
    return reinterpret_cast<FTC_FaceID>(static_cast<std::uintptr_t>(faceId + 1));
}

} // namespace

FreeTypeLibrary::FreeTypeLibrary(FontManager* owner) : m_owner(owner)
{
    FT_Library library = nullptr;
    if (FT_New_Library(&g_clearedMemory, &library) != 0)
        throw RuntimeException("Could not initialize FreeType.");
    // What FT_Init_FreeType does, over the cleared memory.
    FT_Add_Default_Modules(library);
    FT_Set_Default_Properties(library);
    m_library = library;

    // FreeType's default limits: 2 faces, 4 sizes, 200,000 bytes.
    FTC_Manager manager = nullptr;
    if (FTC_Manager_New(library, 0, 0, 0, &FontStreamAccess::RequestFace, this, &manager) != 0)
    {
        Release();
        throw RuntimeException("Could not initialize the FreeType caching subsystem.");
    }
    m_cacheManager = manager;

    FTC_SBitCache sbitCache = nullptr;
    if (FTC_SBitCache_New(manager, &sbitCache) != 0)
    {
        Release();
        throw RuntimeException("Could not create a FreeType small bitmap cache.");
    }
    m_sbitCache = sbitCache;

    FTC_CMapCache cmapCache = nullptr;
    if (FTC_CMapCache_New(manager, &cmapCache) != 0)
    {
        Release();
        throw RuntimeException("Could not create a FreeType character-to-gylph mapping cache.");
    }
    m_cmapCache = cmapCache;
    GC::RegisterNativeDestructor(this);
}

FreeTypeLibrary::~FreeTypeLibrary()
{
    Release();
}

void FreeTypeLibrary::Release()
{
    m_sbitCache = nullptr;
    m_cmapCache = nullptr;
    m_owner = nullptr;
    if (m_cacheManager)
    {
        // Closes every open face, and with it every font stream.
        FTC_Manager_Done(m_cacheManager);
        m_cacheManager = nullptr;
    }
    if (m_library)
    {
        // Not FT_Done_FreeType: the memory record is ours.
        FT_Done_Library(m_library);
        m_library = nullptr;
    }
}

FontFaceInfo FreeTypeLibrary::LookupFace(std::uint64_t faceId)
{
    FT_Face face = nullptr;
    if (!m_cacheManager || FTC_Manager_LookupFace(m_cacheManager, ToCacheId(faceId), &face) != 0 || !face)
        throw BadImageFormatException("Unable to load font face.");
    FontFaceInfo info;
    info.charMapIndex = face->charmap ? FT_Get_Charmap_Index(face->charmap) : -1;
    info.scalable = FT_IS_SCALABLE(face);
    for (FT_Int strike = 0; strike < face->num_fixed_sizes; ++strike)
        info.strikeHeights.push_back(face->available_sizes[strike].height);
    return info;
}

FontSizeMetrics FreeTypeLibrary::LookupSize(std::uint64_t faceId, int pixelSize)
{
    FTC_ScalerRec scaler{};
    scaler.face_id = ToCacheId(faceId);
    scaler.width = 0;
    scaler.height = static_cast<FT_UInt>(pixelSize);
    scaler.pixel = 1;
    scaler.x_res = 0;
    scaler.y_res = 0;
    FT_Size size = nullptr;
    if (!m_cacheManager || FTC_Manager_LookupSize(m_cacheManager, &scaler, &size) != 0 || !size)
        throw BadImageFormatException("Unable to load font size.");
    return FontSizeMetrics{size->metrics.ascender, size->metrics.descender, size->metrics.height};
}

bool FreeTypeLibrary::LookupGlyph(std::uint64_t faceId, int charMapIndex, int pixelSize, char16_t character,
                                  GlyphBitmap& glyph)
{
    if (!m_cacheManager)
        throw RuntimeException("SBitCache lookup failed. Probably a bug.");
    FTC_FaceID cacheId = ToCacheId(faceId);
    FT_UInt index =
        FTC_CMapCache_Lookup(m_cmapCache, cacheId, charMapIndex, static_cast<FT_UInt32>(character));
    if (index == 0)
        return false;

    // Load flags 0: hinted outlines, embedded bitmaps where the font has them, anti-aliased.
    FTC_ImageTypeRec type{};
    type.face_id = cacheId;
    type.width = 0;
    type.height = static_cast<FT_UInt>(pixelSize);
    type.flags = 0;
    FTC_SBit bitmap = nullptr;
    if (FTC_SBitCache_Lookup(m_sbitCache, &type, index, &bitmap, nullptr) != 0 || !bitmap)
        throw RuntimeException("SBitCache lookup failed. Probably a bug.");
    // Width 255 marks a glyph the cache could not keep as a small bitmap.
    if (bitmap->width == 255)
        return false;
    glyph.width = bitmap->width;
    glyph.height = bitmap->height;
    glyph.left = bitmap->left;
    glyph.top = bitmap->top;
    glyph.format = bitmap->format;
    glyph.pitch = bitmap->pitch;
    glyph.xAdvance = bitmap->xadvance;
    glyph.pixels = bitmap->buffer;
    return true;
}

void FreeTypeLibrary::Trace()
{
    GC::AddRoot(m_owner);
}

void FreeTypeLibrary::KeepNativesAlive()
{
    GC::KeepAlive(m_owner);
}

} // namespace Corvanth
