#pragma once
// The quads of the render operations, collected and drawn with one call per run of the same
// OpenGL state: texture, the state the operation sets (blend function, fragment program and its
// parameters) and the depth flags. A draw only appends vertices; the run goes to the driver when
// the next quad needs other state, and GLContext flushes it before anything that changes the
// state the run is drawn with (viewport, matrices, target, scissor, clears, texture uploads) or
// reads pixels. Main thread only; one per GLContext.

#include "core/RefCounted.h"
#include "platform/math/PointF.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Corvanth
{

class SdlGLBuffer;
class TexturedOperation;

class QuadBatch
{
public:
    // What a run shares. owner's ApplyState sets the state of the whole run; operations with the
    // same non-null state key set the same state, and a null key sets none.
    struct State
    {
        SdlGLBuffer* texture = nullptr; // null: filled quads
        const void* stateKey = nullptr;
        TexturedOperation* owner = nullptr;
        bool depthTest = false;
        bool depthWrite = false;
        bool alphaTest = false;

        bool SharesRunWith(const State& other) const
        {
            return texture == other.texture && stateKey == other.stateKey && depthTest == other.depthTest &&
                   depthWrite == other.depthWrite && alphaTest == other.alphaTest;
        }
    };

    // Texture coordinates of the corners top-left and bottom-right.
    struct TexCoords
    {
        float s1 = 0.0f;
        float t1 = 0.0f;
        float s2 = 0.0f;
        float t2 = 0.0f;
    };

    QuadBatch() = default;
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;
    ~QuadBatch();

    // corners top-left, top-right, bottom-left, bottom-right; drawn as the two triangles of the
    // fan bottom-left, top-left, top-right, bottom-right. A quad that needs other state than the
    // pending run flushes the run first.
    void Add(const State& state, const std::array<PointF, 4>& corners, float z, const TexCoords& texCoords,
             const std::array<float, 4>& color);

    // Draws the pending run, if any; a flush inside a flush does nothing.
    void Flush();
    bool IsEmpty() const { return m_vertices.empty(); }
    std::size_t GetPendingQuadCount() const { return m_vertices.size() / kVerticesPerQuad; }
    TexturedOperation* GetOwner() const { return m_state.owner; }
    SdlGLBuffer* GetTexture() const { return m_texture.Get(); }

private:
    static constexpr std::size_t kVerticesPerQuad = 6;

    struct Vertex
    {
        float x, y, z;
        float s, t;
        float r, g, b, a;
    };

    void Draw();
    // After a throw inside a flush: the resting OpenGL state and an empty batch.
    void Recover();
    void Release();

    State m_state;
    RefPtr<SdlGLBuffer> m_texture;
    std::vector<Vertex> m_vertices;
    bool m_flushing = false;
    // The context's depth flags while a run is drawn with its own.
    std::array<bool, 3> m_savedDepth{};
    bool m_ownDepthState = false;
};

} // namespace Corvanth
