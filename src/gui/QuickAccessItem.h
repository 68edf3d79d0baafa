#pragma once
// What the quick-access elements show, drag and drop: an image with its colour matrix, three named
// interface sounds, a tool tip and a notification event. Concrete items (inventory items, skills,
// spells) derive from it. Also the rule by which items and desktop images are fitted into a
// rectangle. Collectable; main thread only.

#include "core/Event.h"
#include "core/GCObject.h"
#include "platform/math/Matrix4.h"
#include "platform/math/PointI.h"
#include "platform/math/RectI.h"

#include <string>

namespace Corvanth
{

class Element;
class GuiManager;
class Image;
class Painter;
class RenderOperation;

// What a drag object carries: the sounds of picking it up and of dropping it on an element.
class DragPayload
{
public:
    virtual std::string GetDropSound(Element* dropTarget) = 0;
    virtual std::string GetGrabSound() = 0;

protected:
    ~DragPayload() = default;
};

// An image of width x height fitted into the rectangle and centred: shrunk to fit keeping its
// aspect ratio, enlarged to fill it only when asked. An image without area gives the empty
// rectangle at the centre.
RectI FitRectangle(const RectI& rectangle, std::int32_t width, std::int32_t height, bool enlarge);

class QuickAccessItem : public DragPayload, public virtual GCObject
{
public:
    // NullPointerException without a manager.
    explicit QuickAccessItem(GuiManager* manager);

    // Raised by Notify with the item and the argument.
    Event<QuickAccessItem, EventArgs> Notification;

    std::string GetDropSound(Element* dropTarget) override;
    std::string GetGrabSound() override;
    virtual bool GetFlag();
    // Plays the use sound.
    virtual void Use();
    virtual Image* GetImage() = 0;
    // The picture of the given kind ("Portrait", say); an empty name, and an item with one
    // picture, give GetImage.
    virtual Image* GetNamedImage(std::string_view name);
    virtual float GetImageScale();
    virtual Element* CreateToolTip(Element* element);
    virtual std::string GetUseSound();
    // The manager's blitter for the colour matrix with every entry times factor.
    virtual RenderOperation* GetBlitter(float factor);
    virtual Matrix4 GetColorMatrix();
    virtual void Notify(EventArgs& argument);

    GuiManager* GetManager() const { return m_manager; }

    // Draws the image fitted into the rectangle. At full strength (factor >= 1) the blitter of
    // the caller's slot is used, made once from the item; a fading image needs the item.
    // NullPointerException without an image or a painter.
    static void DrawAt(QuickAccessItem* item, RenderOperation*& blitter, Image* image, float factor,
                       Painter* painter, const RectI& rectangle);
    // Whether the point lies on a drawn pixel of the image as DrawAt draws it.
    static bool HitTestImage(Image* image, const PointI& point, const RectI& rectangle);

    void Trace() override;
    std::string_view GetTypeName() const override { return "QuickAccessItem"; }

protected:
    ~QuickAccessItem() override = default;

private:
    GuiManager* m_manager;
};

} // namespace Corvanth
