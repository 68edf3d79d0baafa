/*
 * Fetches the highlight's blitter and colour once in Init, which has to run before Fill because
 * the blitter is null until then.
 */
#include "game/view/controls/ItemHighlight.h"

#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "platform/math/Matrix4.h"

namespace Corvanth
{

void ItemHighlight::Init(GuiManager* manager)
{
    StorageObject* settings = manager->GetSettingsFile("Gui/Interfaces/Inventory.xml");
    Matrix4 fifth{};
    // The diagonal scales all four channels alike, so a channel of 1.0 comes out as 0.2.
    fifth[0] = fifth[5] = fifth[10] = fifth[15] = 0.2f;
    m_blitter = manager->GetBlitter(fifth);
    m_color = manager->GetColor(settings ? settings->GetString("Highlight.Color.Default") : std::string());
}

void ItemHighlight::Fill(Painter* painter, const RectF& rectangle) const
{
    painter->FillRectangle(rectangle, m_blitter, m_color);
}

void ItemHighlight::Trace()
{
    GC::AddRoot(m_blitter);
}

} // namespace Corvanth
