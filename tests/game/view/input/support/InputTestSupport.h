#pragma once
// Player-input fixtures: the order fixtures' walled grid with creatures, a top-down game view
// (no window) over the same sprite manager, and a player input controller pushed on it. Keys and
// buttons go in through the controller's handlers, frames through its Refresh and the creatures'
// Animate. Main thread only.

#include "game/model/actions/ActionQueue.h"
#include "game/model/support/OrderTestSupport.h"
#include "game/view/frame/GameControl2DTopDown.h"
#include "game/view/input/ActionSources.h"
#include "game/view/input/PlayerInputController.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "platform/image/MemoryImageBuffer.h"
#include "platform/image/PixelFormat.h"
#include "platform/input/InputEventArgs.h"
#include "support/gl/TestBlitManager.h"
#include "world/sprites/ObservableList.h"

#include <cstdint>
#include <string>

namespace Corvanth::Testing
{

class PlayerInputTest : public OrderTest
{
protected:
    static constexpr std::int32_t kUp = 0x40000052;
    static constexpr std::int32_t kDown = 0x40000051;
    static constexpr std::int32_t kRight = 0x4000004F;
    static constexpr std::int32_t kHome = 0x4000004A;
    static constexpr std::int32_t kAlt = 0x400000E2;
    static constexpr std::int32_t kShift = 0x400000E1;

    PlayerInputTest()
    {
        m_blitManager =
            TestBlitManager::Create(MemoryImageBuffer::Create(4, 4, 32), PixelFormat::FromName("gl-rgba8"));
        m_gui = GC::New<GuiManager>(RectI{0, 640, 0, 480}, 1.0f);
        m_desktop = GC::New<Desktop>(m_gui);
        m_gui->AttachDesktop(m_desktop);
        Write("Gui/Renderers/Top.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>\n  <Integers>\n"
              "    <Integer Key=\"Tile Width\" Value=\"32\" />\n    <Integer Key=\"Tile Height\" "
              "Value=\"32\" />\n"
              "  </Integers>\n  <Strings>\n    <String Key=\"Art Class\" Value=\"2D\" />\n"
              "    <String Key=\"Renderer Class\" Value=\"Top Down 2D\" />\n  </Strings>\n</Object>\n");
        StorageObject* entry = GC::New<ObjectStorage>(m_fileSystem)->Get("Gui/Renderers/Top.xml");
        view = GC::New<GameControl2DTopDown>(m_desktop, m_manager, entry);
        view->SetInputEnabled(true);
        controllables = m_manager->GetObservableList();
        controller = GC::New<PlayerInputController>(controllables);
        view->AddController(controller);
    }

    // A creature on the grid that the player may control.
    Model::Creature* Controllable(const TilePosition& tile)
    {
        Model::Creature* creature = PlaceOnGrid(tile);
        GiveArt(creature);
        controllables->AddSprite(creature);
        return creature;
    }

    void KeyDown(std::int32_t key)
    {
        KeyPressEventArgs args(key, 0, 0);
        controller->OnKeyDown(args);
    }
    void KeyUp(std::int32_t key)
    {
        KeyEventArgs args(key, 0, 0);
        controller->OnKeyUp(args);
    }
    // One frame: the controller's refresh, then the creatures' animation.
    void Frame(float seconds = 0.1f)
    {
        controller->Refresh(seconds);
        for (Sprite* sprite : controllables->GetAll())
            if (auto* creature = dynamic_cast<Model::Creature*>(sprite))
                creature->Animate(seconds);
    }
    // Frames until the creature's queue is idle (or the frames run out).
    void UntilIdle(Model::Creature* creature, int frames = 200)
    {
        for (int frame = 0; frame < frames; ++frame)
        {
            Frame();
            if (creature->GetActionQueue()->IsEmpty() && creature->IsStanding())
                return;
        }
    }

    TestBlitManager* m_blitManager = nullptr;
    GuiManager* m_gui = nullptr;
    Desktop* m_desktop = nullptr;
    GameControl2DTopDown* view = nullptr;
    ObservableList* controllables = nullptr;
    PlayerInputController* controller = nullptr;
};

} // namespace Corvanth::Testing
