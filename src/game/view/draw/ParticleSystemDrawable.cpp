/*
 * Draws a particle system as point sprites in the view's second pass. Start joins the pass and
 * counts as a viewer of the system, and OnDetach undoes both, with m_joined keeping the two
 * paired. DrawSecondPass projects the live particles, stores their screen positions back into the
 * system and hands the points and colours to OpenGL in one call.
 */
#include "ParticleSystemDrawable.h"

#include "GameControl2D.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "media/art/ArtDatabase.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/SdlGLBuffer.h"
#include "platform/image/BufferImage.h"
#include "platform/image/Image.h"
#include "world/particles/ParticleSystem.h"

namespace Corvanth
{
namespace
{

// The texture the image is drawn from, the picture alone: point sprites cover the whole texture.
// Null while it has none.
SdlGLBuffer* TextureOf(Image* image)
{
    BufferImage* pixels = image ? image->GetStandaloneBufferImage() : nullptr;
    return pixels ? dynamic_cast<SdlGLBuffer*>(pixels->GetBuffer().Get()) : nullptr;
}

} // namespace

ParticleSystemDrawable::ParticleSystemDrawable(Sprite* sprite, GameControl2D* view)
    : SpriteDrawable(sprite, view), m_system(dynamic_cast<ParticleSystem*>(sprite))
{
    if (!m_system)
        ThrowNullPointerException("##variable");
}

// The viewer is counted only when the set accepts the drawable, so a repeated call does not count
// it twice.
void ParticleSystemDrawable::Start()
{
    if (!m_joined && GetView()->GetSecondPass()->Add(this))
    {
        m_joined = true;
        m_system->AddViewer();
    }
}

void ParticleSystemDrawable::OnDetach()
{
    // m_joined is tested first, so a drawable that never joined touches neither the set nor the
    // viewer count.
    if (m_joined && GetView()->GetSecondPass()->Remove(this))
        m_system->RemoveViewer();
    m_joined = false;
}

Image* ParticleSystemDrawable::GetParticleImage()
{
    // Once found, the image is reused. A failed lookup leaves m_image null, so the next call tries
    // again.
    if (m_image || !m_system->GetManager() || m_system->GetArtId() == 0)
        return m_image;
    const std::string& file = ArtDatabase::GetFilename(m_system->GetArtId());
    if (file.empty())
        return nullptr;
    try
    {
        m_image = GetView()->GetManager()->GetImage(file);
    }
    catch (const FileNotFoundException&)
    {
        // Missing art draws no particles; the image cache answers again without the disk.
        m_image = nullptr;
    }
    return m_image;
}

void ParticleSystemDrawable::DrawSecondPass()
{
    // Cleared before the early returns so that no points of an earlier frame remain.
    m_points.clear();
    m_colors.clear();
    if (!m_system->GetManager())
        return;
    Image* image = GetParticleImage();
    SdlGLBuffer* texture = TextureOf(image);
    Painter* painter = GetView()->GetPainter();
    // This also guards the use of image below, since a null image has no texture.
    if (!texture || !painter)
        return;
    const PointF offset = painter->GetCurrentOffset();
    const auto imageHeight = static_cast<float>(image->GetHeight());
    const ParticleVectors& positions = m_system->GetPositions();
    ParticleVectors& screen = m_system->GetScreenPositions();
    const ParticleColors& colors = m_system->GetColors();
    const std::uint32_t count = m_system->GetLiveCount();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const float x = positions.x[i];
        const float y = positions.y[i];
        const float z = positions.z[i];
        const std::array<float, 3> vertex =
            SecondPassSet::ParticleVertex(GetView()->WorldToScreen(x, y, z), offset, imageHeight, x, y, z);
        // Stored before the alpha test, so invisible particles have current screen positions too.
        screen.Set(i, Vector3f{vertex[0], vertex[1], vertex[2]});
        // Free and faded-out particles add nothing to the additive blend.
        if (!(colors.alpha[i] > 0.0f))
            continue;
        m_points.insert(m_points.end(), vertex.begin(), vertex.end());
        m_colors.insert(m_colors.end(), {colors.red[i], colors.green[i], colors.blue[i], colors.alpha[i]});
    }
    m_pointSize = SecondPassSet::ParticlePointSize(m_system->GetScaleFactor(),
                                                   GetView()->GetManager()->GetDpiScale().GetScale());
    if (m_points.empty())
        return;
    // The two arrays grew together, three floats per point and four per colour: 30 point floats go
    // with 40 colour floats and make 10 sprites.
    GLContext::Require().DrawPointSprites(m_points.data(), texture, m_points.size() / 3, m_pointSize,
                                          m_colors.data());
}

void ParticleSystemDrawable::Trace()
{
    SpriteDrawable::Trace();
    GC::AddRoot(m_system);
    GC::AddRoot(m_image);
}

} // namespace Corvanth
