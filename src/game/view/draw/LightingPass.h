#pragma once
// The view's lighting pass, run after its rows are up to date: the rows drawn with depth testing
// inside a freshly cleared depth buffer, the particles' second pass tested against them, and the
// light map built from every visible light and multiplied over the result. The view owns one
// and hands it what needs the rows as callbacks. Collectable; main thread.

#include "core/GCObject.h"
#include "platform/math/PointF.h"

#include <functional>
#include <string_view>

namespace Corvanth
{

class GuiManager;
class LightMap;
class Painter;
class SecondPassSet;
struct LightEntry;

class LightingPass : public virtual GCObject
{
public:
    // The light map is linear when the OpenGL context draws in sRGB now. A null manager throws
    // NullPointerException.
    explicit LightingPass(GuiManager* manager);

    LightMap* GetLightMap() const { return m_lightMap; }
    SecondPassSet* GetSecondPass() const { return m_secondPass; }

    // The painter's current clip is the view on the screen and its origin the view's top left.
    // drawRows draws the rows; addLights makes the rows and their sprites call AddLight. A
    // static view draws no second pass and no light map. The ambient level in use is the one the
    // light map took last (LightMap::TakePendingAmbient, at the start of the view's draw).
    void Draw(Painter& painter, bool isStatic, const std::function<void()>& drawRows,
              const std::function<void()>& addLights);
    // position: view pixels from the view's top left. Only inside addLights.
    void AddLight(const LightEntry& light, const PointF& position, float intensity);

    std::string_view GetTypeName() const override { return "LightingPass"; }
    std::size_t GetSize() const override { return sizeof(LightingPass); }
    void Trace() override;

protected:
    ~LightingPass() override = default;

private:
    void BuildLightMap(Painter& painter, const std::function<void()>& addLights);

    GuiManager* m_manager;
    LightMap* m_lightMap;
    SecondPassSet* m_secondPass;
    bool m_collectingLights = false;
};

} // namespace Corvanth
