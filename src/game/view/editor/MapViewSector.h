#pragma once
// The map view's draw caches of one 8 x 8 block of cells: per layer a static vertex buffer of the
// coloured squares and the group labels, and the outline of the current layer. Built on the first
// paint that sees the block and kept until the block is invalidated. Main thread only.

#include "core/RefCounted.h"
#include "platform/gl/VertexBuffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Corvanth
{

struct MapViewGroupLabel
{
    float x = 0.0f;
    float y = 0.0f;
    std::u16string text;
};

struct MapViewSectorLayer
{
    RefPtr<VertexBuffer> buffer;
    // Cells of the sector with codes on this layer; -1 until counted.
    std::int32_t cellCount = -1;
    std::vector<MapViewGroupLabel> groupLabels;
};

struct MapViewSector
{
    static constexpr std::int32_t kSize = 8;

    // The most layers of any cell of the block; -1 until computed.
    std::int32_t layerCount = -1;
    std::vector<MapViewSectorLayer> layers;
    RefPtr<VertexBuffer> outlineBuffer;
    // The layer the outline was built for; -1 for none.
    std::int32_t outlineLayer = -1;
    std::int32_t outlineCellCount = -1;

    // Forgets every cache and lets the buffers go.
    void Reset()
    {
        layerCount = -1;
        outlineLayer = -1;
        outlineCellCount = -1;
        outlineBuffer = nullptr;
        layers.clear();
        layers.shrink_to_fit();
    }
};

} // namespace Corvanth
