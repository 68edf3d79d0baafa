/*
 * Derives the inverses, products and culling planes from the model-view and projection matrices.
 * The setters change only those two, so Update must run before the derived values are read.
 */
#include "game/view/editor/MapViewCamera.h"

#include "platform/math/Frustum.h"

namespace Corvanth
{

Matrix4 InvertMatrix(const Matrix4& matrix)
{
    // Transposing the inverse transpose cancels its transpose and leaves the plain inverse.
    return Matrix4::Transpose(Matrix4::InverseTranspose(matrix));
}

MapViewCamera::MapViewCamera() : m_modelView(Matrix4::Identity()), m_projection(Matrix4::Identity())
{
    Update();
}

void MapViewCamera::Update()
{
    m_inverseModelView = InvertMatrix(m_modelView);
    m_inverseProjection = InvertMatrix(m_projection);
    Matrix4Multiply(m_modelViewProjection, m_modelView, m_projection);
    // The inverse of a product takes the factors' inverses in reverse order.
    Matrix4Multiply(m_inverseModelViewProjection, m_inverseProjection, m_inverseModelView);
    ExtractFrustumPlanes(m_planes, m_projection, m_modelView);
}

} // namespace Corvanth
