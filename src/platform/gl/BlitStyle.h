#pragma once
// A draw style: the colour matrix, an optional pulsing glow matrix, the modulate, outline, solid
// and versatile flags and an optional mask image, parsed from texts such as "Solid$Sepia". A
// plain value held inside collectable owners, which trace it. Main thread only (mask loading).

#include "core/GCObject.h"
#include "platform/math/Matrix4.h"

#include <functional>
#include <string_view>

namespace Corvanth
{

class FileSystem;
class Image;

class BlitStyle : public Traceable
{
public:
    // Loads the image that a mask term names; installed by the image loading code above us.
    using NamedImageLoader = std::function<Image*(FileSystem& fileSystem, std::string_view name)>;

    BlitStyle();
    explicit BlitStyle(const Matrix4& colorMatrix);

    // Terms joined by "$", each a mask ("Mask: " name, only with a file system), a glow ("Glow: "
    // effect), "Modulate", "Outline", "Solid", "Versatile" or a colour effect replacing the matrix.
    // Mask load failures propagate; without an installed loader a mask term throws
    // InvalidOperationException.
    static BlitStyle Parse(FileSystem* fileSystem, std::string_view text);

    static void SetNamedImageLoader(NamedImageLoader loader);
    static bool HasNamedImageLoader();

    // Sets the colour matrix, the identity glow matrix, and clears the flags and the mask.
    void Reset(const Matrix4& colorMatrix);

    const Matrix4& GetColorMatrix() const { return m_colorMatrix; }
    void SetColorMatrix(const Matrix4& matrix) { m_colorMatrix = matrix; }
    const Matrix4& GetGlowMatrix() const { return m_glowMatrix; }
    void SetGlowMatrix(const Matrix4& matrix) { m_glowMatrix = matrix; }
    bool IsGlow() const { return m_glow; }
    void SetGlow() { m_glow = true; }
    bool IsModulate() const { return m_modulate; }
    void SetModulate() { m_modulate = true; }
    bool IsOutline() const { return m_outline; }
    void SetOutline() { m_outline = true; }
    bool IsSolid() const { return m_solid; }
    void SetSolid(bool solid) { m_solid = solid; }
    bool IsVersatile() const { return m_versatile; }
    void SetVersatile() { m_versatile = true; }
    Image* GetMaskImage() const { return m_maskImage; }
    void SetMaskImage(Image* image) { m_maskImage = image; }

    void Trace() override;

private:
    Matrix4 m_colorMatrix;
    Matrix4 m_glowMatrix;
    bool m_glow = false;
    bool m_modulate = false;
    bool m_outline = false;
    bool m_solid = false;
    bool m_versatile = false;
    Image* m_maskImage = nullptr;
};

} // namespace Corvanth
