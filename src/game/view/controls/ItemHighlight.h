#pragma once
// The look of an item area's drop highlight and of an icon's hover highlight: a fifth-strength
// blitter and the colour "Highlight.Color.Default" of "Gui/Interfaces/Inventory.xml". Main thread.

#include "platform/color/Color.h"

namespace Corvanth
{

class GuiManager;
class Painter;
class RenderOperation;
struct RectF;

class ItemHighlight
{
public:
    // Reads the interface settings through the manager's cache.
    void Init(GuiManager* manager);
    void Fill(Painter* painter, const RectF& rectangle) const;
    // The blitter for the collector.
    void Trace();

    RenderOperation* GetBlitter() const { return m_blitter; }
    Color GetColor() const { return m_color; }

private:
    RenderOperation* m_blitter = nullptr;
    Color m_color;
};

} // namespace Corvanth
