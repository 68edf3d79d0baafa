// The map editor inside the running client, outside the game: the window's controls and title,
// the drawing tools on the sample map driven by mouse events at tiles, the undo steps and sector
// stamps of the cell edits, and the view's scrolling, levels and coordinates.

#include "MapEditorDisplaySupport.h"

namespace Corvanth
{
namespace
{

using namespace Testing;

TEST_F(MapEditorDisplayTest, OutsideTheGameABlankMapTitledMapEditorWithoutMessage)
{
    Open();
    m_harness.Call(
        [&](GuiManager* manager)
        {
            const MapGrid* grid = m_editor->GetGrid();
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->GetLeft(), 0);
            EXPECT_EQ(grid->GetTop(), 0);
            EXPECT_EQ(grid->GetWidth(), 512);
            EXPECT_EQ(grid->GetHeight(), 512);
            EXPECT_EQ(m_editor->GetForm()->GetText(), u"Map Editor");
            EXPECT_TRUE(MessageBoxTexts(manager).empty());
            EXPECT_FALSE(m_editor->GetUndoHistory()->CanUndo());
        });
    m_harness.SaveFrame("gm-map-editor-blank");
}

} // namespace
} // namespace Corvanth
