#pragma once
// What the map-glass window hands the GUI manager while the player drags a ping from it: nothing
// to draw and no sound, only the cursor "Ping". Collectable; main thread.

#include "gui/DragEventArgs.h"

#include <cstddef>

namespace Corvanth
{

class PingDragObject final : public DragObject
{
public:
    static constexpr const char* kCursorName = "Ping";

    RenderOperation* GetBlitter() override { return nullptr; }
    Image* GetImage() override { return nullptr; }
    float GetScale() override { return 1.0f; }
    std::string GetCursorName() override { return kCursorName; }
    DragSounds* GetSounds() override { return nullptr; }

    std::string_view GetTypeName() const override { return "PingDragObject"; }
    std::size_t GetSize() const override { return sizeof(PingDragObject); }

protected:
    ~PingDragObject() override = default;
};

} // namespace Corvanth
