/*
 * Collects quads as triangle vertices and sends each run of equal state to the driver in one draw
 * call. Add appends to the pending run and flushes it first when the new quad needs other state;
 * Flush calls Draw, then Release empties the batch. If Draw throws, Recover puts the OpenGL state
 * back before the exception goes on. The run's state, texture reference and saved depth flags are
 * members, so Recover can reach them after Draw is left.
 */
#include "QuadBatch.h"

#include "GLContext.h"
#include "GLFunctions.h"
#include "SdlGLBuffer.h"
#include "TexturedOperation.h"
#include "VertexBuffer.h"

namespace Corvanth
{

// Defined here because SdlGLBuffer is only declared in the header and m_texture may release one.
// Quads still pending are dropped, not drawn.
QuadBatch::~QuadBatch() = default;

void QuadBatch::Add(const State& state, const std::array<PointF, 4>& corners, float z, const TexCoords& texCoords,
                    const std::array<float, 4>& color)
{
    if (!m_vertices.empty() && !state.SharesRunWith(m_state))
        Flush();
    if (m_vertices.empty())
    {
        // The first quad fixes the state and owner of the run. The owner is not part of the
        // comparison above, so later quads with the same key are drawn through the first one's
        // owner. The texture reference lasts until Release.
        m_state = state;
        m_texture = RefPtr<SdlGLBuffer>(state.texture);
    }
    const auto [r, g, b, a] = color;
    const Vertex bottomLeft{corners[2].x, corners[2].y, z, texCoords.s1, texCoords.t2, r, g, b, a};
    const Vertex topLeft{corners[0].x, corners[0].y, z, texCoords.s1, texCoords.t1, r, g, b, a};
    const Vertex topRight{corners[1].x, corners[1].y, z, texCoords.s2, texCoords.t1, r, g, b, a};
    const Vertex bottomRight{corners[3].x, corners[3].y, z, texCoords.s2, texCoords.t2, r, g, b, a};
    m_vertices.insert(m_vertices.end(), {bottomLeft, topLeft, topRight, bottomLeft, topRight, bottomRight});
}

void QuadBatch::Flush()
{
    if (m_vertices.empty() || m_flushing)
        return;
    // Calls made by Draw may ask for a flush themselves; the flag makes those return at once
    // instead of drawing the same vertices again. Release clears it on both ways out.
    m_flushing = true;
    try
    {
        Draw();
    }
    catch (...)
    {
        Recover();
        throw;
    }
    Release();
}

void QuadBatch::Draw()
{
    GLContext& context = GLContext::Require();
    bool& depthTest = m_savedDepth[0];
    bool& depthWrite = m_savedDepth[1];
    bool& alphaTest = m_savedDepth[2];
    context.GetDepthState(depthTest, depthWrite, alphaTest);
    // Set before the flags are changed, so a throw from here on still makes Recover restore the
    // saved ones.
    m_ownDepthState =
        depthTest != m_state.depthTest || depthWrite != m_state.depthWrite || alphaTest != m_state.alphaTest;
    if (m_ownDepthState)
        context.SetDepthState(m_state.depthTest, m_state.depthWrite, m_state.alphaTest);

    SdlGLBuffer* texture = m_texture.Get();
    if (texture != nullptr)
        texture->BindTexture();
    m_state.owner->ApplyBatchState(texture);

    // The arrays are in client memory, which a bound buffer object would stand in for.
    const std::uint32_t boundBuffer = VertexBuffer::GetBoundBufferId();
    if (boundBuffer != 0)
        gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    constexpr GLsizei kStride = sizeof(Vertex);
    // The driver reads straight from m_vertices, so nothing may be appended before DrawArrays
    // returns. A vertex is nine floats: with a stride of 36 bytes, position starts at 0, texture
    // coordinates at 12 and colour at 20.
    const Vertex& first = m_vertices.front();
    gl::EnableClientState(GL_VERTEX_ARRAY);
    gl::VertexPointer(3, GL_FLOAT, kStride, &first.x);
    gl::EnableClientState(GL_COLOR_ARRAY);
    gl::ColorPointer(4, GL_FLOAT, kStride, &first.r);
    if (texture != nullptr)
    {
        gl::EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl::TexCoordPointer(2, GL_FLOAT, kStride, &first.s);
    }
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_vertices.size()));
    if (texture != nullptr)
        gl::DisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl::DisableClientState(GL_COLOR_ARRAY);
    gl::DisableClientState(GL_VERTEX_ARRAY);
    if (boundBuffer != 0)
        gl::BindBuffer(GL_ARRAY_BUFFER, boundBuffer);
    context.CountQuadRun(GetPendingQuadCount());

    m_state.owner->RestoreBatchState();
    if (texture != nullptr)
        texture->UnbindTexture();
    if (m_ownDepthState)
        context.SetDepthState(depthTest, depthWrite, alphaTest);
    m_ownDepthState = false;
}

void QuadBatch::Recover()
{
    // Needs m_state and m_texture, so Release has to come last.
    if (m_state.owner != nullptr)
        m_state.owner->RecoverFromFailure(m_texture != nullptr ? m_texture->GetTextureTarget() : GL_TEXTURE_2D);
    gl::DisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl::DisableClientState(GL_COLOR_ARRAY);
    gl::DisableClientState(GL_VERTEX_ARRAY);
    if (m_ownDepthState)
        GLContext::Require().SetDepthState(m_savedDepth[0], m_savedDepth[1], m_savedDepth[2]);
    m_ownDepthState = false;
    Release();
}

void QuadBatch::Release()
{
    m_vertices.clear();
    m_texture = nullptr;
    m_state = State{};
    m_flushing = false;
}

} // namespace Corvanth
