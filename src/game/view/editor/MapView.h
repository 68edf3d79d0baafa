#pragma once
// The map editor's three-dimensional view of a map grid's tile codes: the cells of every layer
// that carry codes drawn as coloured squares stacked by layer under an isometric orthographic
// camera, one label per group of cells with the same code list, the outline of the current
// layer, and wire markers on the editor's selection and cursor; it also reports the cell under
// the pointer. Draws with OpenGL inside the GUI's paint pass through the shared map-view
// programs. Collectable; main thread only.

#include "core/Vector3f.h"
#include "game/view/editor/MapViewCamera.h"
#include "game/view/editor/MapViewSector.h"
#include "gui/Control.h"
#include "gui/Painter.h"
#include "platform/math/Quaternion.h"
#include "world/map/TileCodeList.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace Corvanth
{

class ContainerControl;
class MapGrid;
class RenderOperation;

struct MapViewCell
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    bool operator==(const MapViewCell&) const = default;
};

struct MapViewLabel
{
    PointF position;
    bool onCurrentLayer = false;
    std::u16string text;
};

// Minimum and maximum corners of the widened grid rectangle.
struct MapViewBounds
{
    std::int32_t minX = 0;
    std::int32_t minY = 0;
    std::int32_t maxX = 0;
    std::int32_t maxY = 0;

    bool operator==(const MapViewBounds&) const = default;
};

class MapView : public Control
{
public:
    static constexpr std::int32_t kMaxLayers = 16;
    static constexpr float kMinZoom = 0.01f;
    static constexpr float kMaxZoom = 100.0f;

    // Pointer-transparent; makes the shared programs when they do not exist (the OpenGL
    // context must).
    explicit MapView(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "MapView"; }
    void Paint(Painter* painter) override;
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;

    // Grid and bounds.
    void SetGrid(const MapGrid* grid);
    const MapGrid* GetGrid() const { return m_grid; }
    void Focus(const MapGrid* grid, const Vector3f& point, std::int32_t layer);
    void ClearGrid() { m_grid = nullptr; }
    void UpdateBounds();
    // Widened to multiples of 8; every sector reset.
    void SetBounds(const MapViewBounds& bounds);
    void ClearBounds() { SetBounds(MapViewBounds{}); }
    const MapViewBounds& GetBounds() const { return m_bounds; }
    std::int32_t GetSectorColumns() const { return m_sectorColumns; }
    std::int32_t GetSectorRows() const { return m_sectorRows; }
    // Mended: (x, y) is aligned down to the 8-grid from minX and minY, so any cell of a block
    // names its block.
    void InvalidateSector(std::int32_t x, std::int32_t y);
    MapViewSector* GetSector(std::int32_t x, std::int32_t y);

    // View state.
    void SetShowTileCodes(bool show) { m_showTileCodes = show; }
    bool GetShowTileCodes() const { return m_showTileCodes; }
    void SetShowLayerOutline(bool show) { m_showLayerOutline = show; }
    bool GetShowLayerOutline() const { return m_showLayerOutline; }
    void SetCurrentLayer(std::int32_t layer) { m_currentLayer = layer; }
    std::int32_t GetCurrentLayer() const { return m_currentLayer; }
    void SetBoxMarkers(bool box) { m_boxMarkers = box; }
    bool GetBoxMarkers() const { return m_boxMarkers; }
    // Kept within 0.01 (also for anything not above it) and 100.
    void SetZoom(float zoom);
    float GetZoom() const { return m_zoom; }
    void SetTarget(const Vector3f& target) { m_target = target; }
    const Vector3f& GetTarget() const { return m_target; }
    void SetOrientation(const Quaternion& orientation) { m_orientation = orientation; }
    const Quaternion& GetOrientation() const { return m_orientation; }
    const MapViewCell& GetHoveredCell() const { return m_hoveredCell; }
    const Vector3f& GetPickPoint() const { return m_pickPoint; }
    // Takes the cells over (the argument is left with the old selection).
    void SetSelection(std::vector<MapViewCell>& selection, const MapViewCell& cursor);

    // Cell queries: 0, none or false without a grid or outside it.
    std::int32_t GetLayerCount(std::int32_t x, std::int32_t y) const;
    bool HasCurrentLayer(std::int32_t x, std::int32_t y) const;
    TileCodeRef GetCellCodes(std::int32_t x, std::int32_t y, std::int32_t layer) const;

    // The point in device pixels, through the last paint's matrices.
    PointF ProjectToScreen(float x, float y, float z, float w) const;
    const MapViewCamera& GetCamera() const { return m_camera; }
    // The labels of the last paint, as drawn.
    const std::vector<MapViewLabel>& GetLastLabels() const { return m_lastLabels; }
    std::size_t GetLabelTextCount() const { return m_labelTexts.size(); }
    // The laid-out text kept for a label text, or null.
    Painter::TextArea* FindLabelArea(const std::u16string& text) const;
    // The colour key the view gave the code list; -1 before it drew the list.
    std::int32_t FindGroupKey(const TileCodeRef& codes) const;

    // The square marker's 8 points (4 edges) and the box's 22 (11 edges) of the unit cell.
    static const std::vector<Vector3f>& SquareMarker();
    static const std::vector<Vector3f>& BoxMarker();

    std::size_t GetSize() const override { return sizeof(MapView); }
    void Trace() override;

protected:
    ~MapView() override;

private:
    struct LabelText
    {
        Painter::TextArea* area = nullptr;
        bool used = false;
    };

    void UpdateCamera(float width, float height, const RectI& device);
    void Pick();
    void DrawPass(int mode);
    void DrawNode(int mode, std::int32_t x, std::int32_t y, std::int32_t size);
    void DrawSectorCodes(MapViewSector& sector, std::int32_t x, std::int32_t y, std::int32_t first,
                         std::int32_t last);
    void DrawSectorOutline(MapViewSector& sector, std::int32_t x, std::int32_t y);
    void DrawMarker(const MapViewCell& cell);
    void DrawLabels(Painter* painter);
    // The group key of a code list: a sequence number given when the view first sees the list.
    std::int32_t GroupKey(const TileCodeRef& codes);
    static constexpr std::size_t kFirstGroupKeyPruneSize = 64;

    RefPtr<VertexBuffer> m_markerBuffer;
    MapViewCamera m_camera;
    Vector3f m_target;
    Quaternion m_orientation;
    std::vector<MapViewCell> m_selection;
    MapViewCell m_cursor;
    Vector3f m_pickPoint;
    MapViewCell m_hoveredCell;
    bool m_boxMarkers = false;
    PointF m_screenOrigin;
    Matrix4 m_screenTransform;
    Matrix4 m_inverseScreenTransform;
    float m_nearDistance = 100.0f;
    float m_farDistance = -100.0f;
    float m_zoom = 1.0f;
    bool m_showLayerOutline = false;
    bool m_showTileCodes = false;
    const MapGrid* m_grid = nullptr;
    std::int32_t m_currentLayer = 0;
    std::vector<MapViewLabel> m_labels;
    std::vector<MapViewLabel> m_lastLabels;
    std::map<std::u16string, LabelText> m_labelTexts;
    RenderOperation* m_currentLayerBlitter = nullptr;
    RenderOperation* m_otherLayerBlitter = nullptr;
    MapViewBounds m_bounds;
    std::int32_t m_sectorColumns = 0;
    std::int32_t m_sectorRows = 0;
    std::vector<MapViewSector> m_sectors;
    // The lists stay referenced so that no later list reuses a key by its address; a list that
    // only this map still holds is dropped when the map has grown to m_groupKeyPruneSize.
    std::unordered_map<const TileCodeList*, std::pair<TileCodeRef, std::int32_t>> m_groupKeys;
    std::size_t m_groupKeyPruneSize = kFirstGroupKeyPruneSize;
    std::int32_t m_nextGroupKey = 0;
};

} // namespace Corvanth
