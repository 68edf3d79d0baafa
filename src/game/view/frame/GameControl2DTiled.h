#pragma once
// The tile metrics of a renderer entry ("Tile Width", "Tile Height", "Z Offset" and the preload
// margins that let art wider or taller than a tile be drawn from just outside the view), read
// once at construction. Collectable; main thread.

#include "game/view/draw/GameControl2D.h"

namespace Corvanth
{

class GameControl2DTiled : public GameControl2D
{
public:
    std::int32_t GetTileHeight() const override { return m_tileHeight; }
    std::int32_t GetZOffset() const override { return m_zOffset; }
    std::int32_t GetPreloadTop() const override { return m_preloadTop; }
    std::int32_t GetPreloadBottom() const override { return m_preloadBottom; }
    std::int32_t GetPreloadLeft() const override { return m_preloadLeft; }
    std::int32_t GetPreloadRight() const override { return m_preloadRight; }

    std::size_t GetSize() const override { return sizeof(GameControl2DTiled); }

protected:
    // Mended: a "Tile Width" or "Tile Height" below 2 (which the projections would divide by,
    // also halved) throws RuntimeException "Invalid tile metrics in <entry path>." before the
    // view is attached. A null container throws the argument-null error.
    GameControl2DTiled(Element* container, SpriteManager* spriteManager, StorageObject* rendererSettings);
    ~GameControl2DTiled() override = default;

    // The last steps of the renderers' construction: attaches the view to the container and sets
    // the ceiling grid's steps per draw row upwards (xStep, 1).
    void FinishConstruction(Element* container, std::int32_t xStep);

    std::int32_t GetTileWidthField() const { return m_tileWidth; }
    // A sprite is filed a tile further once it has moved this far into it.
    static constexpr float kFilingStep = 0.001f;
    // Mended: offsets this large (or not finite) are left as they are; moving them a tile at a
    // time would never end.
    static constexpr float kMaxFiledOffset = 1048576.0f;

private:
    std::int32_t m_tileWidth;
    std::int32_t m_tileHeight;
    std::int32_t m_zOffset;
    std::int32_t m_preloadTop;
    std::int32_t m_preloadBottom;
    std::int32_t m_preloadLeft;
    std::int32_t m_preloadRight;
};

} // namespace Corvanth
