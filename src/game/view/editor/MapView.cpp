/*
 * Draws a map grid as a 3D editor view: translucent cell squares coloured by their tile code list,
 * an outline of the current layer, selection and cursor markers, and text labels. The grid is cut
 * into square sectors that keep their cell counts, vertex buffers and label texts between frames,
 * so an edit shows only once its sector is reset or the bounds are rebuilt. Paint drives a frame:
 * it sets the camera, picks the cell under the mouse, walks the sectors as a quadtree and draws
 * the markers. While drawing, the code pass collects projected labels in m_labels; these go
 * through the painter last, after the GL state is restored.
 */
#include "game/view/editor/MapView.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "game/view/editor/DescribeTileCodes.h"
#include "game/view/editor/MapViewPrograms.h"
#include "game/view/frame/IndexPaletteColor.h"
#include "gui/ContainerControl.h"
#include "gui/GuiManager.h"
#include "platform/color/ColorMatrix.h"
#include "platform/gl/GLContext.h"
#include "platform/math/Box.h"
#include "platform/math/Frustum.h"
#include "platform/text/TextAlignment.h"
#include "world/map/MapCellLevel.h"
#include "world/map/MapGrid.h"

#include <algorithm>
#include <cmath>

namespace Corvanth
{

namespace
{

constexpr const char* kControlStyle = "Gui/Controls/Control.xml";
// Stretches z against x and y: UpdateCamera multiplies the height of a layer by this, and the
// visible half height is derived from it as well.
constexpr float kSqrt6 = 2.4494898f;
constexpr float kTwoOverSqrt3 = 1.1547005f;
// Must be a power of two: DrawPass starts from a power-of-two square, and DrawNode halves it until
// it equals this size exactly.
constexpr std::int32_t kSector = MapViewSector::kSize;
// x, y, z, r, g, b, a per vertex of the coloured squares.
constexpr std::int32_t kColorVertexFloats = 7;

// Rounds down to a sector edge. Going through floor matters for negative cells: with a size of 8,
// -3 becomes -8, where integer division would truncate it to 0.
std::int32_t FloorTo8(std::int32_t value)
{
    return static_cast<std::int32_t>(std::floor(static_cast<double>(value) / kSector)) * kSector;
}

// The counterpart for upper edges: with a size of 8, 13 becomes 16, -3 becomes 0, and a multiple
// of 8 stays as it is.
std::int32_t CeilTo8(std::int32_t value)
{
    return static_cast<std::int32_t>(std::ceil(static_cast<double>(value) / kSector)) * kSector;
}

// Orthographic projection in column-major order, with the translation in elements 12 to 14. The
// two bounds of an axis must differ, or the division fails; UpdateCamera keeps width and height at
// 1 or more for this reason.
Matrix4 Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    Matrix4 m{};
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    m[10] = -2.0f / (farPlane - nearPlane);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    m[15] = 1.0f;
    return m;
}

// m · (x, y, z, w).
void Transform(const Matrix4& m, float x, float y, float z, float w, float out[4])
{
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
}

// Four edges as eight end points, two per line, because the callers draw with GLPrimitive::Lines
// and not as a strip.
std::vector<Vector3f> MakeSquare(float z)
{
    return {{0, 0, z}, {1, 0, z}, {1, 0, z}, {1, 1, z}, {1, 1, z}, {0, 1, z}, {0, 1, z}, {0, 0, z}};
}

// Uploads the floats into the buffer, bound as the array buffer.
void Upload(VertexBuffer& buffer, const std::vector<float>& floats, VertexBufferUsage usage)
{
    // The buffer stays bound on return, so that the vertex attributes set next refer to it.
    // Callers that are not about to draw must unbind it themselves.
    buffer.Bind();
    buffer.SetData(floats.data(), usage, floats.size() * sizeof(float));
}

// Position is the first three floats of a vertex, at offset 0; stride is in bytes. A negative
// location means the program has no such attribute and nothing is set. The vertex buffer must
// already be bound.
void BindVertices(MapViewProgram& program, std::int32_t stride)
{
    if (program.vertex < 0)
        return;
    program.program->SetVertexAttribute(static_cast<std::uint32_t>(program.vertex), 3, stride, 0);
    ShaderProgram::EnableVertexAttribute(static_cast<std::uint32_t>(program.vertex));
}

// Serves both the solid and the vertex-colour program by testing each location, and leaves no
// program in use.
void UnbindVertices(MapViewProgram& program)
{
    if (program.vertex >= 0)
        ShaderProgram::DisableVertexAttribute(static_cast<std::uint32_t>(program.vertex));
    if (program.vertexColor >= 0)
        ShaderProgram::DisableVertexAttribute(static_cast<std::uint32_t>(program.vertexColor));
    ShaderProgram::UseNone();
}

} // namespace

// The view joins its parent's children here, so a null parent is refused first. The transforms
// stay identity until the first Paint computes them.
MapView::MapView(ContainerControl* parent) : m_orientation(Quaternion::MapViewOrientation())
{
    if (!parent)
        ThrowNullPointerException("##parent");
    AddChild(parent, this);
    SetFlag(Unpickable, true);
    m_screenTransform = Matrix4::Identity();
    m_inverseScreenTransform = Matrix4::Identity();
    MapViewPrograms::Create();
}

MapView::~MapView() = default;

// Takes up whatever space is offered, since the map has no natural size of its own.
SizeF MapView::MeasureOverride(const SizeF& available)
{
    return available;
}

SizeF MapView::ArrangeOverride(const SizeF& finalSize)
{
    return finalSize;
}

// Setting the same grid again does nothing, so a grid changed in place keeps its old sectors. Call
// InvalidateSector for changed cells, or UpdateBounds when its extent changed.
void MapView::SetGrid(const MapGrid* grid)
{
    if (grid == m_grid)
        return;
    m_grid = grid;
    UpdateBounds();
}

// Aims at the middle of the cell: point (3, 4, 1) gives the target (3.5, 4.5, 1). Z gets no half,
// because layers are drawn at whole heights and Pick intersects the plane at the target's z.
void MapView::Focus(const MapGrid* grid, const Vector3f& point, std::int32_t layer)
{
    SetGrid(grid);
    m_currentLayer = layer;
    m_target = Vector3f{point.x + 0.5f, point.y + 0.5f, point.z};
}

// The upper bounds are exclusive: left -3 with width 16 gives -3 to 13. Without a grid the default
// bounds are passed on. Either way the cached sectors are thrown away.
void MapView::UpdateBounds()
{
    if (!m_grid)
    {
        SetBounds(MapViewBounds{});
        return;
    }
    SetBounds(MapViewBounds{m_grid->GetLeft(), m_grid->GetTop(), m_grid->GetLeft() + m_grid->GetWidth(),
                            m_grid->GetTop() + m_grid->GetHeight()});
}

// Replaces the sectors, which makes pointers from GetSector invalid and forces the cached geometry
// to be built again.
void MapView::SetBounds(const MapViewBounds& bounds)
{
    for (MapViewSector& sector : m_sectors)
        sector.Reset();
    m_sectors.clear();
    // Rounds outwards so that partly covered sectors count. With a size of 8, -3 to 13 becomes -8
    // to 16, which is three columns. Sectors can therefore hold cells outside the grid.
    m_bounds = MapViewBounds{FloorTo8(bounds.minX), FloorTo8(bounds.minY), CeilTo8(bounds.maxX),
                             CeilTo8(bounds.maxY)};
    // Inverted bounds would give a negative count; they are treated as empty.
    m_sectorColumns = std::max(0, (m_bounds.maxX - m_bounds.minX) / kSector);
    m_sectorRows = std::max(0, (m_bounds.maxY - m_bounds.minY) / kSector);
    const std::size_t count =
        static_cast<std::size_t>(m_sectorColumns) * static_cast<std::size_t>(m_sectorRows);
    if (count != 0)
        m_sectors.resize(count);
}

// Expects the lower corner of a sector, aligned to the bounds. Null when the sector does not fit
// entirely inside them, which DrawNode relies on to skip the part of its square beyond the map.
MapViewSector* MapView::GetSector(std::int32_t x, std::int32_t y)
{
    if (!(m_bounds.minX <= x && x + kSector <= m_bounds.maxX && m_bounds.minY <= y &&
          y + kSector <= m_bounds.maxY))
        return nullptr;
    const std::int32_t column = (x - m_bounds.minX) / kSector;
    const std::int32_t row = (y - m_bounds.minY) / kSector;
    // Sectors are stored column by column. With minX -8, size 8 and three rows, x = 8 is column 2,
    // and row 1 there is index 2 * 3 + 1 = 7.
    return &m_sectors[static_cast<std::size_t>(column) * m_sectorRows + row];
}

// Accepts any cell, not just a sector corner, and ignores cells outside the bounds. If the grid
// has grown, use UpdateBounds instead, since no sector exists there yet.
void MapView::InvalidateSector(std::int32_t x, std::int32_t y)
{
    const std::int32_t alignedX = m_bounds.minX + FloorTo8(x - m_bounds.minX);
    const std::int32_t alignedY = m_bounds.minY + FloorTo8(y - m_bounds.minY);
    if (MapViewSector* sector = GetSector(alignedX, alignedY))
        sector->Reset();
}

void MapView::SetZoom(float zoom)
{
    zoom = std::min(zoom, kMaxZoom);
    // Written as a negated comparison so that a NaN also ends at the minimum: it passes through
    // std::min unchanged and fails every comparison. UpdateCamera divides by the zoom, so a NaN
    // would spoil the matrices.
    if (!(zoom > kMinZoom))
        zoom = kMinZoom;
    if (zoom != m_zoom)
        m_zoom = zoom;
}

// Swaps rather than copies: the caller's vector holds the previous selection afterwards. The
// cursor may also be in the selection; Paint then draws it only as the cursor.
void MapView::SetSelection(std::vector<MapViewCell>& selection, const MapViewCell& cursor)
{
    m_selection.swap(selection);
    m_cursor = cursor;
}

// Zero outside the grid or without one, so loops over a whole sector need no range check for its
// overhanging cells.
std::int32_t MapView::GetLayerCount(std::int32_t x, std::int32_t y) const
{
    return m_grid && m_grid->Contains(x, y) ? m_grid->GetLevelCount(x, y) : 0;
}

// Layers count from 0, so the comparison is strict: current layer 2 needs at least three levels.
bool MapView::HasCurrentLayer(std::int32_t x, std::int32_t y) const
{
    return GetLayerCount(x, y) > m_currentLayer;
}

// An empty reference stands for no grid, a cell outside it, or no such level. DrawSectorCodes
// skips these cells both when counting and when building vertices, which keeps the two in step.
TileCodeRef MapView::GetCellCodes(std::int32_t x, std::int32_t y, std::int32_t layer) const
{
    if (!m_grid || !m_grid->Contains(x, y))
        return TileCodeRef();
    const MapCellLevel* level = m_grid->GetLevel(x, y, layer);
    return level ? level->codes : TileCodeRef();
}

const std::vector<Vector3f>& MapView::SquareMarker()
{
    static const std::vector<Vector3f> square = MakeSquare(0.0f);
    return square;
}

// Twenty-two points: eight for the bottom, eight for the top and two for each of three uprights.
// Built on first use and shared afterwards.
const std::vector<Vector3f>& MapView::BoxMarker()
{
    static const std::vector<Vector3f> box = []
    {
        std::vector<Vector3f> points = MakeSquare(0.0f);
        const std::vector<Vector3f> top = MakeSquare(1.0f);
        points.insert(points.end(), top.begin(), top.end());
        // No upright at (0, 0): eleven edges.
        for (const auto& [x, y] : {std::pair{1.0f, 0.0f}, std::pair{1.0f, 1.0f}, std::pair{0.0f, 1.0f}})
        {
            points.push_back({x, y, 0.0f});
            points.push_back({x, y, 1.0f});
        }
        return points;
    }();
    return box;
}

// Gives a code list a number that fixes its colour for as long as it is remembered. Lists are told
// apart by address, so equal lists stored separately get different keys. The map holds a reference
// to each list, which stops its address from being reused by another list while the entry exists.
std::int32_t MapView::GroupKey(const TileCodeRef& codes)
{
    const auto found = m_groupKeys.find(codes.Get());
    if (found != m_groupKeys.end())
        return found->second.second;
    if (m_groupKeys.size() >= m_groupKeyPruneSize)
    {
        // A list that the grid no longer holds cannot come back: its key is free.
        std::erase_if(m_groupKeys, [](const auto& entry) { return entry.second.first->GetRefCount() == 1; });
        // Doubling the limit from what survived keeps pruning rare: if 100 lists remain, the next
        // sweep comes at 200 entries, or at the first limit if that is higher.
        m_groupKeyPruneSize = std::max(kFirstGroupKeyPruneSize, 2 * m_groupKeys.size());
    }
    // The counter only goes up here, so a key dropped by pruning is not handed to a different
    // list.
    const std::int32_t key = m_nextGroupKey++;
    m_groupKeys.emplace(codes.Get(), std::make_pair(codes, key));
    return key;
}

// Null unless the text belongs to a label drawn by the latest completed Paint, because DrawLabels
// discards the rest.
Painter::TextArea* MapView::FindLabelArea(const std::u16string& text) const
{
    const auto found = m_labelTexts.find(text);
    return found == m_labelTexts.end() ? nullptr : found->second.area;
}

// Looks up without assigning: -1 for a list that has no key, where GroupKey would create one.
std::int32_t MapView::FindGroupKey(const TileCodeRef& codes) const
{
    const auto found = m_groupKeys.find(codes.Get());
    return found == m_groupKeys.end() ? -1 : found->second.second;
}

// Builds the projection, the model view and both screen transforms from the current target, zoom
// and orientation. Width and height are in device pixels. Must run before Pick and before anything
// is culled or projected in a frame.
void MapView::UpdateCamera(float width, float height, const RectI& device)
{
    const float scale = GetManager()->GetDpiScale().GetScale();
    const float k = scale * m_zoom * kTwoOverSqrt3;
    const float deviceHeight = std::max(1.0f, height);
    // Half of the visible height in camera units. With height 960, DPI scale 1 and zoom 1 this is
    // 960 * 2.4495 / 96 * 0.5 / 1.1547, about 10.61; a width of 1920 then gives a half width of
    // about 21.21. Doubling the zoom halves both.
    const float halfH = static_cast<float>(deviceHeight * kSqrt6 / 96.0f) * 0.5f / k;
    const float halfW = halfH * std::max(1.0f, width) / deviceHeight;
    m_camera.SetProjection(Ortho(-halfW, halfW, -halfH, halfH, -m_nearDistance / k, -m_farDistance / k));

    // p -> d = p - target -> (d.y, d.x, sqrt6 d.z) -> rotated by the inverse orientation ->
    // components (2, 3, 1), pushed back along the view axis.
    Matrix4 modelView = Matrix4::Translation(-m_target.x, -m_target.y, -m_target.z);
    // Elements 1 and 4 exchange x and y, and element 10 stretches z.
    Matrix4 swap{};
    swap[1] = 1.0f;
    swap[4] = 1.0f;
    swap[10] = kSqrt6;
    swap[15] = 1.0f;
    Matrix4Multiply(modelView, modelView, swap);
    const Quaternion& q = m_orientation;
    // Dividing the conjugate by the squared length gives the true inverse even if the orientation
    // is not exactly of unit length.
    const float lengthSquared = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    const Quaternion inverse{q.w / lengthSquared, -q.x / lengthSquared, -q.y / lengthSquared,
                             -q.z / lengthSquared};
    Matrix4Multiply(modelView, modelView, Quaternion::ToMatrix(inverse));
    Matrix4 rotate{};
    rotate[4] = 1.0f;
    rotate[9] = 1.0f;
    rotate[2] = 1.0f;
    rotate[15] = 1.0f;
    Matrix4Multiply(modelView, modelView, rotate);
    Matrix4Multiply(modelView, modelView, Matrix4::Translation(0.0f, 0.0f, -20.0f / m_zoom));
    m_camera.SetModelView(modelView);

    const float w = static_cast<float>(std::max(0, device.right - device.left));
    const float h = static_cast<float>(std::max(0, device.bottom - device.top));
    // Maps normalized coordinates to device pixels, with y flipped because screen y grows
    // downwards. For a rectangle at (100, 50) of 800 x 600, the corner (-1, 1) lands on 400 * -1 +
    // 500 = 100 and -300 * 1 + 350 = 50.
    m_screenTransform = Matrix4::Identity();
    m_screenTransform[0] = w / 2.0f;
    m_screenTransform[5] = -h / 2.0f;
    m_screenTransform[12] = static_cast<float>(device.left) + w / 2.0f;
    m_screenTransform[13] = static_cast<float>(device.top) + h / 2.0f;
    m_inverseScreenTransform = Matrix4::Identity();
    // The inverse of the scale above, with 0 for an empty rectangle in place of a division by
    // zero. The pointer then maps to the centre of the view.
    m_inverseScreenTransform[0] = w > 0.0f ? 2.0f / w : 0.0f;
    m_inverseScreenTransform[5] = h > 0.0f ? -2.0f / h : 0.0f;
    m_inverseScreenTransform[12] = -m_screenTransform[12] * m_inverseScreenTransform[0];
    m_inverseScreenTransform[13] = -m_screenTransform[13] * m_inverseScreenTransform[5];
    // Comes after both matrices are set, as Pick, ProjectToScreen and DrawNode read what the
    // camera derives from them.
    m_camera.Update();
}

// Finds the cell under the mouse by sending a ray from the near to the far plane and cutting it
// with the horizontal plane at the target's z. The result is not limited to the grid or to
// occupied cells. On an early return the previous pick point and hovered cell stay.
void MapView::Pick()
{
    GuiManager* manager = GetManager();
    const PointI pointer = manager->GetDpiScale().ToDevicePoint(manager->GetMousePosition());
    float ndc[4];
    Transform(m_inverseScreenTransform, static_cast<float>(pointer.x), static_cast<float>(pointer.y), 0.0f,
              1.0f, ndc);
    float nearPoint[4];
    float farPoint[4];
    Transform(m_camera.GetInverseModelViewProjection(), ndc[0], ndc[1], -1.0f, 1.0f, nearPoint);
    Transform(m_camera.GetInverseModelViewProjection(), ndc[0], ndc[1], 1.0f, 1.0f, farPoint);
    if (nearPoint[3] == 0.0f || farPoint[3] == 0.0f)
        return;
    const Vector3f start{nearPoint[0] / nearPoint[3], nearPoint[1] / nearPoint[3],
                         nearPoint[2] / nearPoint[3]};
    const Vector3f end{farPoint[0] / farPoint[3], farPoint[1] / farPoint[3], farPoint[2] / farPoint[3]};
    const Vector3f direction{end.x - start.x, end.y - start.y, end.z - start.z};
    Vector3f hit = start;
    const float offset = start.z - m_target.z;
    // A start that already lies on the plane is taken as the hit, which also covers a level ray
    // within that plane.
    if (std::fabs(offset) > 0.0001f)
    {
        if (std::fabs(direction.z) <= 0.0001f)
            return;
        // With start z 10, target z 2 and direction z -16, the offset is 8 and t is 0.5, so the
        // hit has z 10 - 8 = 2.
        const float t = -offset / direction.z;
        hit = Vector3f{start.x + t * direction.x, start.y + t * direction.y, start.z + t * direction.z};
    }
    m_pickPoint = hit;
    // The small nudge keeps rounding from dropping a hit into the cell below: 2.9999 counts as 3.
    // Floor, not a cast alone, puts -0.5 into cell -1.
    m_hoveredCell = MapViewCell{static_cast<std::int32_t>(std::floor(hit.x + 0.001f)),
                                static_cast<std::int32_t>(std::floor(hit.y + 0.001f)),
                                static_cast<std::int32_t>(std::floor(hit.z + 0.001f))};
}

// Returns device pixels in the window, not logical units; DrawSectorCodes converts them for the
// labels.
PointF MapView::ProjectToScreen(float x, float y, float z, float w) const
{
    float clip[4];
    Transform(m_camera.GetModelViewProjection(), x, y, z, w, clip);
    if (clip[3] != 0.0f)
        for (float& value : clip)
            value /= clip[3];
    float screen[4];
    Transform(m_screenTransform, clip[0], clip[1], clip[2], 1.0f, screen);
    return PointF{screen[0], screen[1]};
}

void MapView::Paint(Painter* painter)
{
    if (!painter)
        ThrowNullPointerException("##painter");
    // Clears the marks that DrawLabels sets again, so that it can drop the texts this frame no
    // longer shows.
    for (auto& [text, entry] : m_labelTexts)
        entry.used = false;
    GuiManager* manager = GetManager();
    if (!m_currentLayerBlitter)
    {
        // The standard operation: the modulating default takes whatever colour was set last.
        m_currentLayerBlitter = manager->GetStandardOperation();
        // Labels of layers other than the current one are dimmed to an eighth.
        m_otherLayerBlitter = manager->GetBlitter(ColorMatrix::UniformScale(0.125f));
    }
    GLContext& context = GLContext::Instance(true);
    m_screenOrigin = ClientToScreen(PointF{0.0f, 0.0f});
    const float width = std::max(0.0f, GetClientWidth());
    const float height = std::max(0.0f, GetClientHeight());
    const DpiScale& scale = manager->GetDpiScale();
    const RectI device = DpiScale::ToDeviceRect(
        RectF{m_screenOrigin.x, m_screenOrigin.x + width, m_screenOrigin.y, m_screenOrigin.y + height},
        scale.GetScale());
    const RectI& window = manager->GetWindowRectangle();
    const std::int32_t windowWidth = window.right - window.left;
    const std::int32_t windowHeight = window.bottom - window.top;
    // The window height is needed because GL measures from the bottom edge while the rectangle
    // measures from the top.
    context.SetScissor(device, windowHeight);
    context.PushViewport(device, windowWidth, windowHeight);

    UpdateCamera(static_cast<float>(device.right - device.left),
                 static_cast<float>(device.bottom - device.top), device);
    // Needs the camera and inverse screen transform computed just above; earlier it would use
    // those of the last frame.
    Pick();
    context.PushMatrix(GLContext::kProjection, m_camera.GetProjection());
    context.ApplyMatrix(GLContext::kProjection);
    context.PushMatrix(GLContext::kModelView, m_camera.GetModelView());
    context.ApplyMatrix(GLContext::kModelView);

    if (m_showTileCodes)
        DrawPass(0);
    if (m_showLayerOutline)
        DrawPass(1);

    // One buffer serves the markers of this frame; DrawMarker refills it each time and depends on
    // it being set. It is released once they are drawn.
    m_markerBuffer = MakeRef<VertexBuffer>();
    m_markerBuffer->Bind();
    bool selectionBound = false;
    for (const MapViewCell& cell : m_selection)
    {
        // The cursor is drawn afterwards in white, so it is left out of the green selection.
        if (cell == m_cursor)
            continue;
        if (!selectionBound)
        {
            MapViewPrograms::UseSolidColor(0.0f, 1.0f, 0.0f, 1.0f);
            selectionBound = true;
        }
        DrawMarker(cell);
    }
    MapViewPrograms::UseSolidColor(1.0f, 1.0f, 1.0f, 1.0f);
    DrawMarker(m_cursor);
    // DrawMarker leaves the program and attribute active between markers, so they are switched off
    // once, after the last.
    UnbindVertices(MapViewPrograms::SolidColor());
    m_markerBuffer->Unbind();
    m_markerBuffer = nullptr;

    // Undone in the reverse order of the pushes, applying each time so that GL gets back the
    // matrix that was set before.
    context.PopMatrix(GLContext::kModelView);
    context.ApplyMatrix(GLContext::kModelView);
    context.PopMatrix(GLContext::kProjection);
    context.ApplyMatrix(GLContext::kProjection);
    context.DisableScissor();
    context.PopViewport();

    // The labels are positioned in logical client units through the painter, so the map's
    // matrices, scissor and viewport must be gone first.
    DrawLabels(painter);
}

// Moves the shape to the cell on the CPU and draws it in the current solid colour. Works only
// inside Paint, with m_markerBuffer set and UseSolidColor already called.
void MapView::DrawMarker(const MapViewCell& cell)
{
    const std::vector<Vector3f>& shape = m_boxMarkers ? BoxMarker() : SquareMarker();
    std::vector<float> floats;
    floats.reserve(shape.size() * 3);
    for (const Vector3f& point : shape)
    {
        floats.push_back(point.x + static_cast<float>(cell.x));
        floats.push_back(point.y + static_cast<float>(cell.y));
        floats.push_back(point.z + static_cast<float>(cell.z));
    }
    Upload(*m_markerBuffer, floats, VertexBufferUsage::Stream);
    BindVertices(MapViewPrograms::SolidColor(), 3 * sizeof(float));
    GLContext::Require().DrawArrays(GLPrimitive::Lines, 0, static_cast<std::int32_t>(shape.size()));
}

// Mode 0 draws the tile code squares, mode 1 the outline of the current layer.
void MapView::DrawPass(int mode)
{
    std::int32_t size = std::max(m_bounds.maxX - m_bounds.minX, m_bounds.maxY - m_bounds.minY);
    if (size <= 0)
        return;
    // The root square is the smallest power of two that covers the longer side: bounds of 24 x 40
    // give 64, which splits into 32, 16 and then 8. It may reach past the bounds; GetSector
    // returns null there.
    std::int32_t power = 1;
    while (power < size)
        power *= 2;
    if (power < kSector)
        return;
    DrawNode(mode, m_bounds.minX, m_bounds.minY, power);
}

// Visits a square and its four quarters, dropping a whole branch once its box is out of view, and
// draws on reaching sector size. Larger squares are tested over the full layer range, because
// their contents are not yet known.
void MapView::DrawNode(int mode, std::int32_t x, std::int32_t y, std::int32_t size)
{
    std::int32_t first = 0;
    std::int32_t last = kMaxLayers;
    MapViewSector* sector = nullptr;
    if (size == kSector)
    {
        sector = GetSector(x, y);
        if (!sector)
            return;
        // -1 marks a sector that has not been counted. The highest level count of its cells sets
        // the number of layer entries, which begin empty and are filled as they are drawn.
        if (sector->layerCount == -1)
        {
            std::int32_t most = 0;
            for (std::int32_t cx = x; cx < x + kSector; ++cx)
                for (std::int32_t cy = y; cy < y + kSector; ++cy)
                    most = std::max(most, GetLayerCount(cx, cy));
            sector->layerCount = most;
            sector->layers.assign(static_cast<std::size_t>(most), MapViewSectorLayer{});
        }
        if (sector->layerCount < 1)
            return;
        if (mode == 1)
        {
            // A sector without the current layer has nothing to outline. Otherwise the tested box
            // shrinks to that layer alone: for layer 1 it spans z from 1 to 2.
            if (sector->layerCount <= m_currentLayer)
                return;
            first = m_currentLayer;
            last = m_currentLayer + 1;
        }
        else
            last = sector->layerCount;
    }
    const Box box{static_cast<float>(x),        static_cast<float>(x + size), static_cast<float>(y),
                  static_cast<float>(y + size), static_cast<float>(first),    static_cast<float>(last)};
    // A result of 2 is treated as wholly outside the view, so neither this square nor its quarters
    // are drawn.
    if (ClassifyBoxAgainstPlanes(m_camera.GetPlanes(), box) == 2)
        return;
    if (size > kSector)
    {
        const std::int32_t half = size / 2;
        DrawNode(mode, x, y, half);
        DrawNode(mode, x + half, y, half);
        DrawNode(mode, x, y + half, half);
        DrawNode(mode, x + half, y + half, half);
        return;
    }
    if (mode == 0)
        DrawSectorCodes(*sector, x, y, first, last);
    else
        DrawSectorOutline(*sector, x, y);
}

// For each layer, counts the cells, builds the buffer and label texts on first need, then draws
// them and projects the labels. The projection is repeated each frame, as the camera may have
// moved.
void MapView::DrawSectorCodes(MapViewSector& sector, std::int32_t x, std::int32_t y, std::int32_t first,
                              std::int32_t last)
{
    GuiManager* manager = GetManager();
    const float inverseScale = manager->GetDpiScale().GetInverseScale();
    for (std::int32_t layerIndex = first; layerIndex < last; ++layerIndex)
    {
        MapViewSectorLayer& layer = sector.layers[static_cast<std::size_t>(layerIndex)];
        // The count is also used as the vertex count of the draw call, so it must match the
        // buffer: changed cells need both to be discarded together.
        if (layer.cellCount == -1)
        {
            layer.cellCount = 0;
            for (std::int32_t cx = x; cx < x + kSector; ++cx)
                for (std::int32_t cy = y; cy < y + kSector; ++cy)
                    layer.cellCount += GetCellCodes(cx, cy, layerIndex) ? 1 : 0;
        }
        if (layer.cellCount <= 0)
            continue;
        if (!layer.buffer)
        {
            struct Group
            {
                TileCodeRef codes;
                std::int32_t count = 0;
                float sumX = 0.0f;
                float sumY = 0.0f;
                float color[4] = {};
            };
            std::vector<Group> groups;
            std::vector<float> floats;
            floats.reserve(static_cast<std::size_t>(layer.cellCount) * 6 * kColorVertexFloats);
            const auto z = static_cast<float>(layerIndex);
            for (std::int32_t cx = x; cx < x + kSector; ++cx)
                for (std::int32_t cy = y; cy < y + kSector; ++cy)
                {
                    TileCodeRef codes = GetCellCodes(cx, cy, layerIndex);
                    if (!codes)
                        continue;
                    // Groups are matched by the address of the code list, the same identity that
                    // GroupKey uses.
                    auto group = std::find_if(groups.begin(), groups.end(),
                                              [&](const Group& g) { return g.codes.Get() == codes.Get(); });
                    if (group == groups.end())
                    {
                        Group made;
                        made.codes = codes;
                        const std::int32_t key = GroupKey(codes);
                        const ColorF base = IndexPaletteColor(key);
                        // Spreads the key over the bits, wrapping on overflow, to shift each
                        // colour channel by -0.1 to 0.1. Key 1 gives 0x9E3779B1, whose bits 4 to
                        // 11 are 155, so red moves by 155 / 255 * 0.2 - 0.1, about 0.022. Lists
                        // with the same base colour can thus still differ.
                        const std::uint32_t h = static_cast<std::uint32_t>(key) * 0x9E3779B1u;
                        made.color[0] = base.red + static_cast<float>((h >> 4) & 255u) / 255.0f * 0.2f - 0.1f;
                        made.color[1] =
                            base.green + static_cast<float>((h >> 12) & 255u) / 255.0f * 0.2f - 0.1f;
                        made.color[2] =
                            base.blue + static_cast<float>((h >> 20) & 255u) / 255.0f * 0.2f - 0.1f;
                        made.color[3] = base.alpha;
                        groups.push_back(std::move(made));
                        group = groups.end() - 1;
                    }
                    ++group->count;
                    group->sumX += static_cast<float>(cx);
                    group->sumY += static_cast<float>(cy);
                    const auto fx = static_cast<float>(cx);
                    const auto fy = static_cast<float>(cy);
                    // Two triangles that cover the unit square of the cell, hence six vertices per
                    // cell in the reserve and in the draw call.
                    const float corners[6][2] = {{fx, fy},         {fx + 1, fy}, {fx + 1, fy + 1},
                                                 {fx + 1, fy + 1}, {fx, fy + 1}, {fx, fy}};
                    for (const auto& corner : corners)
                        floats.insert(floats.end(), {corner[0], corner[1], z, group->color[0],
                                                     group->color[1], group->color[2], group->color[3]});
                }
            layer.buffer = MakeRef<VertexBuffer>();
            Upload(*layer.buffer, floats, VertexBufferUsage::Static);
            layer.buffer->Unbind();
            // The label sits at the mean of the group's cell corners; half a cell is added when it
            // is projected. Cells (2, 5), (3, 5) and (3, 6) give (2.67, 5.33), drawn at (3.17,
            // 5.83). Groups end at the sector edge, so one code list gets a label in each sector
            // it reaches.
            for (const Group& group : groups)
                layer.groupLabels.push_back(MapViewGroupLabel{group.sumX / static_cast<float>(group.count),
                                                              group.sumY / static_cast<float>(group.count),
                                                              DescribeTileCodes(group.codes)});
        }
        layer.buffer->Bind();
        // The current layer is drawn four times as strong as the others.
        const float f = layerIndex == m_currentLayer ? 0.25f : 0.0625f;
        MapViewPrograms::UseVertexColor(f, f, f, f);
        MapViewProgram& program = MapViewPrograms::VertexColor();
        constexpr std::int32_t stride = kColorVertexFloats * sizeof(float);
        BindVertices(program, stride);
        if (program.vertexColor >= 0)
        {
            // The colour follows the three position floats, 12 bytes into a vertex of 28.
            program.program->SetVertexAttribute(static_cast<std::uint32_t>(program.vertexColor), 4, stride,
                                                3 * sizeof(float));
            ShaderProgram::EnableVertexAttribute(static_cast<std::uint32_t>(program.vertexColor));
        }
        GLContext::Require().DrawArrays(GLPrimitive::Triangles, 0, 6 * layer.cellCount);
        UnbindVertices(program);
        layer.buffer->Unbind();
        for (const MapViewGroupLabel& label : layer.groupLabels)
        {
            const PointF screen =
                ProjectToScreen(label.x + 0.5f, label.y + 0.5f, static_cast<float>(layerIndex), 1.0f);
            // From device pixels to logical units relative to this control: at a scale of 1.5 with
            // the control at x = 50, pixel 300 becomes 200 and then 150.
            m_labels.push_back(MapViewLabel{PointF{screen.x * inverseScale - m_screenOrigin.x,
                                                   screen.y * inverseScale - m_screenOrigin.y},
                                            layerIndex == m_currentLayer, label.text});
        }
    }
}

// Unlike the code squares, the outline is cached for a single layer per sector.
void MapView::DrawSectorOutline(MapViewSector& sector, std::int32_t x, std::int32_t y)
{
    // After a layer change the old buffer and count describe the wrong layer; both must go, since
    // the count sets how many vertices are drawn.
    if (sector.outlineLayer != m_currentLayer)
    {
        sector.outlineBuffer = nullptr;
        sector.outlineLayer = m_currentLayer;
        sector.outlineCellCount = -1;
    }
    if (sector.outlineCellCount == -1)
    {
        sector.outlineCellCount = 0;
        for (std::int32_t cx = x; cx < x + kSector; ++cx)
            for (std::int32_t cy = y; cy < y + kSector; ++cy)
                sector.outlineCellCount += HasCurrentLayer(cx, cy) ? 1 : 0;
    }
    if (sector.outlineCellCount <= 0)
        return;
    if (!sector.outlineBuffer)
    {
        std::vector<float> floats;
        floats.reserve(static_cast<std::size_t>(sector.outlineCellCount) * 8 * 3);
        const auto z = static_cast<float>(m_currentLayer);
        for (std::int32_t cx = x; cx < x + kSector; ++cx)
            for (std::int32_t cy = y; cy < y + kSector; ++cy)
                if (HasCurrentLayer(cx, cy))
                    for (const Vector3f& point : SquareMarker())
                        floats.insert(floats.end(), {point.x + static_cast<float>(cx),
                                                     point.y + static_cast<float>(cy), z});
        sector.outlineBuffer = MakeRef<VertexBuffer>();
        Upload(*sector.outlineBuffer, floats, VertexBufferUsage::Static);
    }
    sector.outlineBuffer->Bind();
    MapViewPrograms::UseSolidColor(0.03f, 0.03f, 0.03f, 0.0f);
    BindVertices(MapViewPrograms::SolidColor(), 3 * sizeof(float));
    GLContext::Require().DrawArrays(GLPrimitive::Lines, 0, 8 * sector.outlineCellCount);
    UnbindVertices(MapViewPrograms::SolidColor());
    sector.outlineBuffer->Unbind();
}

// Draws the labels gathered by the code pass. Laid-out text is cached by its string, so labels
// with the same text share one area and differ only in position and blitter.
void MapView::DrawLabels(Painter* painter)
{
    GuiManager* manager = GetManager();
    const DpiScale& scale = manager->GetDpiScale();
    for (const MapViewLabel& label : m_labels)
    {
        auto found = m_labelTexts.find(label.text);
        if (found == m_labelTexts.end())
        {
            StorageObject* style = manager->FindStorage(kControlStyle);
            if (!style)
                ThrowNullPointerException("##style");
            auto* area = GC::New<Painter::TextArea>();
            area->SetFont(manager->GetFont(
                static_cast<std::uint32_t>(std::max(0, style->GetInteger("Font.Size.Default"))),
                style->GetString("Font.Default")));
            area->SetAlignment(TextAlignment::Center);
            area->SetWidth(1024.0f, 0.0f, 0.0f);
            std::u16string text = label.text;
            // Carriage returns are removed only from the displayed text. The cache key stays the
            // original string, or the lookup above would miss it on the next frame.
            std::erase(text, u'\r');
            area->SetText(text);
            found = m_labelTexts.emplace(label.text, LabelText{area, false}).first;
        }
        found->second.used = true;
        Painter::TextArea* area = found->second.area;
        const RectF bounds = area->GetBounds();
        // The text is centred in an area 1024 wide, so half of that is taken off x. With bounds
        // from 0 to 20, a label at (300, 200) is drawn at (-212, 190).
        const PointF point{label.position.x - 512.0f, label.position.y - (bounds.top + bounds.bottom) / 2.0f};
        // The round trip through device pixels puts the text on whole pixels.
        const PointF snapped = scale.ToLogicalPoint(scale.ToDevicePoint(point));
        painter->DrawTextArea(label.onCurrentLayer ? m_currentLayerBlitter : m_otherLayerBlitter, area,
                              snapped);
    }
    // Keeps this frame's labels in m_lastLabels; the older list comes back in exchange and is
    // emptied for the next frame.
    m_lastLabels.swap(m_labels);
    m_labels.clear();
    std::erase_if(m_labelTexts, [](const auto& entry) { return !entry.second.used; });
}

// Reports the collected objects this view holds, including the cached text areas. A new field that
// points to such an object must be added here, or it could be collected while still in use.
void MapView::Trace()
{
    Control::Trace();
    GC::AddRoot(m_currentLayerBlitter);
    GC::AddRoot(m_otherLayerBlitter);
    for (const auto& [text, entry] : m_labelTexts)
        GC::AddRoot(entry.area);
}

} // namespace Corvanth
