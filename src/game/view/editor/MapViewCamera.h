#pragma once
// The map view's matrices in OpenGL column order: model view and projection with their inverses
// and products, and the side planes of the view volume for culling. A plain value; main thread.

#include "platform/math/Matrix4.h"
#include "platform/math/Plane.h"

#include <vector>

namespace Corvanth
{

// The inverse of an invertible matrix (from its cofactors).
Matrix4 InvertMatrix(const Matrix4& matrix);

class MapViewCamera
{
public:
    // Identity matrices, updated.
    MapViewCamera();

    // Recomputes the inverses, the products and the planes after ModelView and Projection.
    void Update();

    const Matrix4& GetModelView() const { return m_modelView; }
    const Matrix4& GetInverseModelView() const { return m_inverseModelView; }
    const Matrix4& GetProjection() const { return m_projection; }
    const Matrix4& GetInverseProjection() const { return m_inverseProjection; }
    const Matrix4& GetModelViewProjection() const { return m_modelViewProjection; }
    const Matrix4& GetInverseModelViewProjection() const { return m_inverseModelViewProjection; }
    const std::vector<Plane>& GetPlanes() const { return m_planes; }
    void SetModelView(const Matrix4& matrix) { m_modelView = matrix; }
    void SetProjection(const Matrix4& matrix) { m_projection = matrix; }

private:
    Matrix4 m_modelView;
    Matrix4 m_inverseModelView;
    Matrix4 m_projection;
    Matrix4 m_inverseProjection;
    Matrix4 m_modelViewProjection;
    Matrix4 m_inverseModelViewProjection;
    std::vector<Plane> m_planes;
};

} // namespace Corvanth
