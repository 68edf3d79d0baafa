#pragma once
// One opened font file with the sizes asked of it, keyed by device pixel size. Main thread.

#include "core/GCObject.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Corvanth
{

class FontManager;
class FontSize;
class FreeTypeLibrary;

// The strike of a bitmap-only face to use for a device size: the index of the height between
// 1 and 160 closest to it (the earlier one on a tie), or -1 when there is none.
int ChooseFontStrike(const std::vector<int>& strikeHeights, int deviceSize);

class FontFace : public virtual GCObject
{
public:
    // Opens the face through the cache to read its char map; a face that cannot be opened throws
    // BadImageFormatException "Unable to load font face.".
    FontFace(FreeTypeLibrary* library, FontManager* manager, std::uint64_t faceId);

    // The size for points times the DPI scale, truncated: throws std::invalid_argument
    // "size: Font size must be between 1 and 160 point." outside 1..160. A bitmap-only face gives
    // its nearest strike.
    FontSize* GetSize(unsigned points);

    std::uint64_t GetFaceId() const { return m_faceId; }
    int GetCharMapIndex() const { return m_charMapIndex; }
    FontManager* GetManager() const { return m_manager; }

    void Trace() override;
    void KeepNativesAlive() override;
    std::size_t GetSize() const override { return sizeof(FontFace); }

protected:
    ~FontFace() override = default;

private:
    FontSize* GetOrCreateSize(int pixelSize);

    FontManager* m_manager;
    FreeTypeLibrary* m_library;
    std::uint64_t m_faceId;
    int m_charMapIndex = -1;
    std::map<int, FontSize*> m_sizes;
};

} // namespace Corvanth
