#pragma once
// The process-wide view of the OpenGL context that the video window creates through SDL: entry
// points, the driver's optional features, the viewport, matrix and framebuffer stacks, sRGB and
// depth state, and the caches of compiled programs. At most one instance. Every operation that
// touches OpenGL belongs to the thread that created the context and throws on any other.

#include "core/GCObject.h"
#include "core/RefCounted.h"
#include "platform/math/Matrix4.h"
#include "platform/math/RectI.h"
#include "QuadBatch.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Corvanth
{

class FragmentProgram;
class RenderTarget;
class SdlGLBuffer;
class ShaderProgram;

// A viewport in OpenGL window coordinates (origin at the bottom left).
struct GLViewport
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const GLViewport&) const = default;
};

// What DrawArrays draws from the bound vertex arrays.
enum class GLPrimitive : int
{
    Lines = 0,
    Triangles = 1,
};

// What the context has sent to the driver since it was made: draw calls (one per batch run,
// vertex-array draw, point-sprite draw or pixel write), the batch runs among them and the quads
// of the render operations in those runs.
struct GLDrawCounters
{
    std::uint64_t drawCalls = 0;
    std::uint64_t quadRuns = 0;
    std::uint64_t quads = 0;
};

// Test-only: what the next context pretends the driver lacks, so that the fallbacks for older
// drivers run on a modern one.
struct GLCapabilityMask
{
    std::vector<std::string> hiddenExtensions;
    std::vector<std::string> hiddenEntryPoints;
};

class GLContext : public virtual GCObject
{
public:
    static constexpr int kProjection = 0;
    static constexpr int kModelView = 1;

    // The instance; without one, mustExist throws "OpenGL context not created." and otherwise a
    // new one is created for the OpenGL context current on the calling thread.
    static GLContext& Instance(bool mustExist);
    static GLContext& GetOrCreate() { return Instance(false); }
    // The instance, which must exist and belong to the calling thread.
    static GLContext& Require();
    // The instance pointer as it is; never creates and never throws.
    static GLContext* Current();
    // For benchmarks that draw without a context in a process whose window has one: the context
    // Current() then reports (null puts it aside); the one it replaced, which the caller keeps
    // alive and hands back.
    static GLContext* ExchangeCurrentForTesting(GLContext* context);
    // Whether an instance exists and writes the window's frame buffer as sRGB.
    static bool IsUsingSrgb();

    // Whether a context exists and the calling thread created it: destructors of OpenGL objects
    // delete them only then (without a context the objects are gone with it).
    static bool IsOwnedByThisThread();

    // Applies to contexts created afterwards; an empty mask hides nothing.
    static void SetCapabilityMaskForTesting(GLCapabilityMask mask);

    // Throws InvalidOperationException unless the calling thread created the context.
    void CheckThread() const;

    bool HasExtension(const std::string& name) const { return m_extensions.count(name) != 0; }
    const std::set<std::string>& GetExtensions() const { return m_extensions; }

    bool SupportsFragmentPrograms() const { return m_supportsFragmentPrograms; }
    bool SupportsMultitexture() const { return m_supportsMultitexture; }
    bool SupportsNonPowerOfTwo() const { return m_supportsNonPowerOfTwo; }
    bool SupportsPointSprites() const { return m_supportsPointSprites; }
    bool SupportsRenderToTexture() const { return m_supportsRenderToTexture; }
    bool SupportsSrgb() const { return m_supportsSrgb; }
    bool SupportsTextureRectangle() const { return m_supportsTextureRectangle; }
    bool GetUsingSrgb() const { return m_usingSrgb; }
    RenderTarget* GetBoundTarget() const { return m_boundTarget; }
    std::uint32_t GetFramebufferObject() const { return m_framebufferObject; }

    // The rectangle (left, right, top, bottom) of a window of that size becomes the viewport.
    void PushViewport(const RectI& rectangle, std::int32_t windowWidth, std::int32_t windowHeight);
    // The base viewport that the window pushed is never popped: that throws InvalidOperationException.
    void PopViewport();
    void ApplyViewport();
    GLViewport GetViewport() const;

    // Index 1 is the model-view stack; any other index the projection stack.
    void PushMatrix(int stackIndex, const Matrix4& matrix);
    // The identity at the bottom of each stack is never popped: that throws InvalidOperationException.
    void PopMatrix(int stackIndex);
    void ApplyMatrix(int stackIndex);
    const Matrix4& GetMatrix(int stackIndex) const;

    // Null stands for the window.
    void PushFramebuffer(RenderTarget* target);
    // The window entry at the bottom is never popped: that throws InvalidOperationException.
    void PopFramebuffer();
    // An incomplete framebuffer throws "glCheckFramebufferStatusEXT failed: <status>" and leaves
    // the previous binding in place.
    void ApplyFramebuffer();

    void SetSrgb(bool enable);
    void SetSrgbWrite(bool enable);
    bool IsTargetSrgb() const;

    void SetDepthState(bool depthTest, bool depthWrite, bool alphaTest);
    void GetDepthState(bool& depthTest, bool& depthWrite, bool& alphaTest) const;
    void ResetDepthState();

    // The scissor test on a rectangle (left, right, top, bottom) of device pixels of a window of
    // that height; off again with DisableScissor.
    void SetScissor(const RectI& rectangle, std::int32_t windowHeight);
    void DisableScissor();
    // count vertices from first of the enabled vertex arrays.
    void DrawArrays(GLPrimitive primitive, std::int32_t first, std::int32_t count);

    // The render operations' quads wait here for their run to end.
    QuadBatch& GetQuadBatch() { return m_quadBatch; }
    // Draws the quads that wait. Everything that changes OpenGL state the quads are drawn with, or
    // reads or writes pixels, calls this first; the context's own operations do it themselves.
    void FlushQuads();
    // Before the pixels of a texture change: flushes when the waiting quads show the texture or
    // draw into it.
    void FlushQuadsUsing(const SdlGLBuffer* texture);
    // FlushQuads on the instance, when there is one.
    static void FlushCurrentQuads();
    // Flushes and waits until the driver has drawn everything asked so far.
    void Finish();

    const GLDrawCounters& GetDrawCounters() const { return m_drawCounters; }
    void CountDrawCall() { ++m_drawCounters.drawCalls; }
    void CountQuadRun(std::uint64_t quads)
    {
        ++m_drawCounters.drawCalls;
        ++m_drawCounters.quadRuns;
        m_drawCounters.quads += quads;
    }

    // Colours are packed A, R, G, B from the low byte up; no gamma conversion.
    void Clear(std::uint32_t color);
    void ClearToAlpha(std::uint32_t color);
    void ClearTransparent();

    // points: x, y, z per point; colors: r, g, b, a per point. Nothing is drawn without point
    // sprites or with a size that is not above 0.
    void DrawPointSprites(const float* points, SdlGLBuffer* texture, std::size_t count, float size,
                          const float* colors);

    // Built once per program text; a failed build throws and caches nothing.
    RefPtr<FragmentProgram> GetFragmentProgram(const std::string& text);
    // Keyed by the addresses of the two texts, which callers keep constant.
    RefPtr<ShaderProgram> GetShaderProgram(const char* vertexSource, const char* fragmentSource);

    static void PushCurrentProjection(const Matrix4& matrix);
    static void PopCurrentMatrix(int stackIndex);
    static void PushCurrentFramebuffer(RenderTarget* target);
    static void PopCurrentFramebuffer();
    static void PushCurrentViewport(const RectI& rectangle, std::int32_t windowWidth,
                                    std::int32_t windowHeight);
    static void PopCurrentViewport();

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(GLContext); }

protected:
    // The native destructor: deletes the framebuffer object and the cached programs.
    ~GLContext() override;

private:
    friend class GC;
    GLContext();

    void Initialize(const GLCapabilityMask& mask);
    void ReadExtensions(const GLCapabilityMask& mask);
    void WriteReport() const;
    void Bind(RenderTarget* target);

    std::set<std::string> m_extensions;
    std::vector<RenderTarget*> m_framebufferStack;
    std::deque<Matrix4> m_matrixStacks[2];
    std::deque<GLViewport> m_viewportStack;
    bool m_supportsFragmentPrograms = false;
    bool m_supportsMultitexture = false;
    bool m_supportsNonPowerOfTwo = false;
    bool m_supportsPointSprites = false;
    bool m_supportsRenderToTexture = false;
    RenderTarget* m_boundTarget = nullptr;
    std::uint32_t m_framebufferObject = 0;
    bool m_supportsSrgb = false;
    bool m_usingSrgb = false;
    bool m_supportsTextureRectangle = false;
    bool m_depthTest = false;
    bool m_depthWrite = false;
    bool m_alphaTest = false;
    std::thread::id m_ownerThread;
    std::map<std::string, RefPtr<FragmentProgram>> m_fragmentProgramCache;
    std::map<std::pair<const char*, const char*>, RefPtr<ShaderProgram>> m_shaderProgramCache;
    QuadBatch m_quadBatch;
    GLDrawCounters m_drawCounters;
};

} // namespace Corvanth
