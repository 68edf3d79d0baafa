#pragma once
// The GUI's own pointer: one frame of a horizontal strip of equal frames, drawn through a render
// operation with its hot spot on the pointer (the video window hides the system pointer).
// Collectable; main thread only.

#include "core/GCObject.h"
#include "platform/math/RectF.h"

#include <cstdint>

namespace Corvanth
{

class Image;
class InputManager;
class RenderOperation;

class MouseCursor : public virtual GCObject
{
public:
    // Reads the pointer through the input manager of the moment, so the driver must be
    // initialised; starts at the pointer's position.
    MouseCursor();

    void SetImage(Image* image, std::uint32_t frameCount);
    void SetOperation(RenderOperation* operation);
    void SetHotSpot(std::int32_t x, std::int32_t y);
    void SetPosition(float x, float y);
    // Which frame shows, from 0 (the first) to 1 (the last); values outside are clamped.
    void SetPhase(float phase);
    float GetPhase() const { return m_phase; }
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }

    // Moves the cursor to the pointer; InvalidOperationException once the driver's shutdown has
    // invalidated the input manager it reads through.
    void UpdatePosition();
    // Draws the frame inside the video window's bounds: nothing without an image, an operation and
    // a frame count, or when the frames are narrower than a pixel or lie wholly outside.
    void Draw(bool updatePosition);

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.MouseCursor"; }
    std::size_t GetSize() const override { return sizeof(MouseCursor); }

protected:
    ~MouseCursor() override = default;

private:
    void DrawClipped(const RectF& clip);

    InputManager* m_input;
    Image* m_image = nullptr;
    RenderOperation* m_operation = nullptr;
    std::uint32_t m_frameCount = 0;
    std::int32_t m_hotSpotX = 0;
    std::int32_t m_hotSpotY = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_phase = 0.0f;
};

} // namespace Corvanth
