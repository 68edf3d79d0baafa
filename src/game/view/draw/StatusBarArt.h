#pragma once
// The status bar art of a view and the drawing of one vertical bar (health, mana or energy)
// from it: empty art above, the bar's own art below, 3-pixel caps at both ends. The eight images
// load together on the first bar drawn and stay for the view's lifetime; an image that fails to
// load is reported once on the standard error stream and its parts are left out. Main thread.

#include "platform/math/RectF.h"

#include <array>
#include <cstdint>
#include <string>

namespace Corvanth
{

class GuiManager;
class Image;
class Painter;

class StatusBarArt
{
public:
    // Index 2 * kind + (small ? 1 : 0); index 0 and 1 are the empty bars.
    static const std::array<std::string, 8> kPaths;
    // Height of the caps at both ends, in pixels.
    static constexpr std::int32_t kCap = 3;

    // kind: 1 health, 2 mana, 3 energy; fraction: the full part, 0..1, filling from the bottom;
    // rectangle: x0, x1, y0, y1 in view pixels. Nothing when 2 pixels wide or less or lower than 7.
    void Draw(GuiManager& gui, Painter& painter, std::int32_t kind, float fraction, const RectF& rectangle,
              bool small);

    bool IsLoaded() const { return m_loaded; }
    // Null for one that failed to load or before loading.
    Image* GetImage(std::size_t index) const { return m_images[index]; }
    void Trace();

private:
    void Load(GuiManager& gui);

    std::array<Image*, 8> m_images{};
    bool m_loaded = false;
};

} // namespace Corvanth
