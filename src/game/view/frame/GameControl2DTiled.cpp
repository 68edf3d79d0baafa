/*
 * Reads a renderer entry's tile metrics and turns them into preload margins and ceiling grid
 * parameters. Construction has two stages: this constructor checks and stores the numbers, then
 * the derived constructor calls FinishConstruction from its body, when its own overrides are
 * already in force.
 */
#include "GameControl2DTiled.h"

#include "core/Exceptions.h"
#include "data/storage/StorageObject.h"
#include "gui/Element.h"
#include "world/map/CeilingVisibilityGrid.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

GuiManager* ManagerOf(Element* container)
{
    if (!container)
        ThrowNullPointerException("##variable");
    return container->GetManager();
}

StorageObject* Required(StorageObject* settings)
{
    if (!settings)
        ThrowNullPointerException("##variable");
    return settings;
}

constexpr std::int32_t kStoreysSearched = 8;

} // namespace

// The base is initialised before the fields, so Required has rejected a null entry before the
// first GetInteger. m_preloadBottom copies m_preloadTop and relies on being declared after it.
GameControl2DTiled::GameControl2DTiled(Element* container, SpriteManager* spriteManager,
                                       StorageObject* rendererSettings)
    : GameControl2D(ManagerOf(container), spriteManager, Required(rendererSettings)),
      m_tileWidth(rendererSettings->GetInteger("Tile Width")),
      m_tileHeight(rendererSettings->GetInteger("Tile Height")),
      m_zOffset(rendererSettings->GetInteger("Z Offset")),
      m_preloadTop(rendererSettings->GetInteger("Preload Height")),
      m_preloadBottom(m_preloadTop)
{
    if (m_tileWidth < 2 || m_tileHeight < 2)
        throw RuntimeException("Invalid tile metrics in " + rendererSettings->GetName() + ".");
    const std::int32_t preloadWidth = rendererSettings->GetInteger("Preload Width");
    const std::int32_t maxWidth = rendererSettings->GetInteger("Max On Tile Width");
    const std::int32_t maxHeight = rendererSettings->GetInteger("Max On Tile Height");
    const std::int32_t overhang = (maxWidth - m_tileWidth) / 2;
    // Tall art widens the left margin only. With a tile width of 64 and art up to 128 by 128,
    // overhang is 32 and lean is 208 - 64 = 144, so the left gains 144 and the right 32. The floor
    // of 0 keeps the left margin from falling below the preload width.
    const std::int32_t lean = std::max(
        0, static_cast<std::int32_t>(static_cast<double>(maxHeight) * 1.625 - static_cast<double>(maxWidth) * 0.5));
    m_preloadLeft = preloadWidth + std::max(overhang, lean);
    m_preloadRight = preloadWidth + overhang;
}

void GameControl2DTiled::FinishConstruction(Element* container, std::int32_t xStep)
{
    Element::AddChild(container, this);
    // One storey is drawn this many rows higher.
    const std::int32_t rowsPerStorey = m_zOffset / m_tileHeight;
    // A Z Offset of 96 with a Tile Height of 32 gives 3 and 4 here; a remainder is dropped. The
    // constructor's check on the height rules out a division by zero.
    GetVisibilityGrid()->SetParameters(xStep, 1, rowsPerStorey, rowsPerStorey + 1, kStoreysSearched);
}

} // namespace Corvanth
