// A ping drag object dropped on the minimap's click area sends the position command for the tile
// under it to the test game server on a free loopback port; without a controlled creature, with
// another drag object or off the desktop nothing is sent.

#include "game/session/support/GameServerSession.h"
#include "game/view/controls/Minimap.h"
#include "game/view/controls/PingDragObject.h"
#include "game/view/controls/PlayerSpriteSource.h"
#include "gui/Desktop.h"
#include "gui/DragEventArgs.h"
#include "gui/GuiManager.h"
#include "gui/controls/Container.h"
#include "net/wire/GameChannels.h"
#include "platform/image/MemoryImageBuffer.h"
#include "platform/image/PixelFormat.h"
#include "support/gl/TestBlitManager.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

class OnePlayerSource final : public PlayerSpriteSource
{
public:
    std::vector<Sprite*> GetControlledSprites() const override
    {
        return player ? std::vector<Sprite*>{player} : std::vector<Sprite*>{};
    }
    Sprite* GetControlledCreature() const override { return player; }
    bool IsOwnSprite(Sprite* sprite) const override { return sprite == player; }
    bool IsFollower(Sprite*) const override { return false; }
    void Trace() override
    {
        PlayerSpriteSource::Trace();
        GC::AddRoot(player);
    }
    std::string_view GetTypeName() const override { return "OnePlayerSource"; }
    std::size_t GetSize() const override { return sizeof(OnePlayerSource); }

    Sprite* player = nullptr;
};

// Another drag payload than the ping's.
class OtherDragObject final : public DragObject
{
public:
    RenderOperation* GetBlitter() override { return nullptr; }
    Image* GetImage() override { return nullptr; }
    float GetScale() override { return 1.0f; }
    std::string GetCursorName() override { return "Other"; }
    DragSounds* GetSounds() override { return nullptr; }
    std::string_view GetTypeName() const override { return "OtherDragObject"; }
    std::size_t GetSize() const override { return sizeof(OtherDragObject); }
};

using MinimapPingDropTest = Testing::GameServerSessionTest;

TEST_F(MinimapPingDropTest, ADropSendsThePositionCommandForTheTileUnderIt)
{
    LogIn("expect 21 \n");
    Testing::TestBlitManager::Create(MemoryImageBuffer::Create(4, 4, 32), PixelFormat::FromName("gl-rgba8"));
    auto* gui = GC::New<GuiManager>(RectI{0, 400, 0, 300}, 1.0f);
    auto* desktop = GC::New<Desktop>(gui);
    gui->AttachDesktop(desktop);
    (*gui)["Sprites"] = session->GetSpriteManager();
    auto* holder = GC::New<Container>(desktop);
    holder->SetPosition(PointF{30.0f, 20.0f});
    holder->SetWidth(200.0f);
    holder->SetHeight(100.0f);
    auto* clickArea = GC::New<Container>(desktop);
    auto* source = GC::New<OnePlayerSource>();
    auto* minimap = GC::New<Minimap>(session, source, clickArea, holder);
    gui->UpdateLayout();
    // The drop point whose minimap pixel is (20, 40): tile (50, 30, 0).
    const auto drop = [&](DragObject* object)
    {
        const RectF view = minimap->GetViewRectangle();
        const PointF screen = minimap->ClientToScreen(PointF{20.0f - view.left, 40.0f - view.top});
        DragEventArgs args(screen, object);
        clickArea->DragDrop().Raise(clickArea, args);
        return args.IsHandled();
    };
    // No controlled creature: handled, nothing sent.
    EXPECT_TRUE(drop(GC::New<PingDragObject>()));
    source->player = session->GetPlayer();
    ASSERT_NE(source->player, nullptr);
    EXPECT_FALSE(drop(GC::New<OtherDragObject>()));
    EXPECT_TRUE(drop(GC::New<PingDragObject>()));
    ASSERT_TRUE(ScriptDone());
    EXPECT_EQ(server->GetReceivedOn(kChannelCommand),
              (std::vector<Testing::ScriptBytes>{{0x50, 50, 0, 30, 0, 0}}));
}

} // namespace
} // namespace Corvanth
