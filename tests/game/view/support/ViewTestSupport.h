#pragma once
// Game-view fixtures without a window: a GUI manager of a 640 x 480 screen with a desktop, a
// sprite manager with its view list, a 16 x 16 blank map space, and renderer entries written as
// object-storage files into a temporary data folder. Main thread only.

#include "../../../core/CollectTestSupport.h"
#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/view/frame/GameControl2DIsometric.h"
#include "game/view/frame/GameControl2DTopDown.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "platform/image/MemoryImageBuffer.h"
#include "platform/image/PixelFormat.h"
#include "support/ExpectThrowText.h"
#include "support/TempDir.h"
#include "support/gl/TestBlitManager.h"
#include "world/map/TileMap.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/Sprite.h"
#include "world/sprites/SpriteManager.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace Corvanth::Testing
{

// A sprite whose ground offset the test sets; moving the offset raises OffsetChanged.
class OffsetSprite : public Sprite
{
public:
    explicit OffsetSprite(const Vector3f& offset = {}) : m_offset(offset) {}

    Vector3f GetGroundOffset() override { return m_offset; }
    void SetOffset(const Vector3f& offset)
    {
        m_offset = offset;
        EventArgs args;
        OnOffsetChanged(args);
    }
    std::string_view GetTypeName() const override { return "OffsetSprite"; }
    std::size_t GetSize() const override { return sizeof(OffsetSprite); }

private:
    Vector3f m_offset;
};

// The metrics of the sample renderer entries.
inline std::map<std::string, std::int32_t> SampleMetrics()
{
    return {{"Tile Width", 64},        {"Tile Height", 32},       {"Z Offset", 16},
            {"Preload Width", 64},     {"Preload Height", 64},    {"Max On Tile Width", 96},
            {"Max On Tile Height", 64}};
}

class ViewTest : public CollectingTest
{
protected:
    explicit ViewTest(float scale = 1.0f)
    {
        m_fileSystem = MakeRef<VirtualFileSystem>();
        m_fileSystem->Mount(MakeRef<NativeFileSystem>(m_folder.Path().string()));
        m_storage = GC::New<ObjectStorage>(m_fileSystem);
        // The views make their blitters through the instance; this one makes none.
        m_blitManager = TestBlitManager::Create(MemoryImageBuffer::Create(4, 4, 32), PixelFormat::FromName("gl-rgba8"));
        m_gui = GC::New<GuiManager>(RectI{0, 640, 0, 480}, scale);
        m_desktop = GC::New<Desktop>(m_gui);
        m_gui->AttachDesktop(m_desktop);
        m_sprites = GC::New<SpriteManager>();
        m_sprites->SetObservableList(GC::New<ObservableList>(m_sprites));
        m_space = GC::New<GridSpace>(GC::New<BlankTileMap>(TileRectangle{0, 0, 16, 16}));
        m_space->Initialize(m_sprites);
    }

    // A renderer entry at Gui/Renderers/<name>.xml with these integers and strings.
    StorageObject* WriteEntry(const std::string& name, const std::map<std::string, std::int32_t>& integers,
                              const std::string& rendererClass = "Isometric 2D")
    {
        std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>\n  <Integers>\n";
        for (const auto& [key, value] : integers)
            body += "    <Integer Key=\"" + key + "\" Value=\"" + std::to_string(value) + "\" />\n";
        body += "  </Integers>\n  <Strings>\n    <String Key=\"Art Class\" Value=\"2D\" />\n"
                "    <String Key=\"Renderer Class\" Value=\"" +
                rendererClass + "\" />\n  </Strings>\n</Object>\n";
        const std::string path = "Gui/Renderers/" + name + ".xml";
        m_folder.WriteFile(path, body);
        return m_storage->Get(path);
    }

    // A view of the sample metrics in the desktop.
    template <typename View>
    View* NewView(SpriteManager* sprites = nullptr)
    {
        return GC::New<View>(m_desktop, sprites, WriteEntry("Sample", SampleMetrics()));
    }

    TempDir m_folder;
    TestBlitManager* m_blitManager = nullptr;
    RefPtr<VirtualFileSystem> m_fileSystem;
    ObjectStorage* m_storage = nullptr;
    GuiManager* m_gui = nullptr;
    Desktop* m_desktop = nullptr;
    SpriteManager* m_sprites = nullptr;
    GridSpace* m_space = nullptr;
};

} // namespace Corvanth::Testing
