#pragma once
// Drag and drop: the object being dragged, as the manager draws it and plays its sounds, and
// the arguments of the drop walk from the element under the pointer towards the root. Main
// thread.

#include "core/EventArgs.h"
#include "core/GCObject.h"
#include "platform/math/PointF.h"

#include <string>

namespace Corvanth
{

class Element;
class Image;
class RenderOperation;

// The sounds of a dragged object.
class DragSounds
{
public:
    // Played when the object is dropped on element, which accepts it.
    virtual std::string GetDropSound(Element* element) = 0;
    virtual std::string GetPickUpSound() = 0;

protected:
    ~DragSounds() = default;
};

class DragObject : public virtual GCObject
{
public:
    virtual RenderOperation* GetBlitter() = 0;
    virtual Image* GetImage() = 0;
    // Divides the image's size.
    virtual float GetScale() = 0;
    virtual std::string GetCursorName() = 0;
    // Null when the object makes no sound.
    virtual DragSounds* GetSounds() = 0;
};

class DragEventArgs : public HandledEventArgs
{
public:
    DragEventArgs(const PointF& position, DragObject* dragObject)
        : m_position(position), m_dragObject(dragObject)
    {
    }

    const PointF& GetPosition() const { return m_position; }
    DragObject* GetDragObject() const { return m_dragObject; }
    // Set by an element that ends the walk without accepting the object.
    bool IsStopped() const { return m_stopped; }
    void Stop() { m_stopped = true; }

private:
    PointF m_position;
    DragObject* m_dragObject;
    bool m_stopped = false;
};

} // namespace Corvanth
