#pragma once
// Item controls in a real window of 400 x 300 under the X server: the sample data copy with an
// art database and item pictures of the test's own (plain squares of one colour each), object
// templates that name them, a 5 x 4 inventory space, and frames painted with the overlay pass,
// saved as PNG files and read back. Main thread only.

#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "game/model/catalog/LegacyItems.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/model/items/ItemData.h"
#include "game/view/support/WindowViewTestSupport.h"
#include "gui/Painter.h"
#include "gui/TimerEventArgs.h"
#include "media/art/ArtDatabase.h"
#include "media/image/ImageLoader.h"
#include "media/support/MediaTestSupport.h"
#include "media/support/SavedFrameSupport.h"
#include "platform/color/Color.h"
#include "platform/gl/GLContext.h"
#include "platform/input/InputEventArgs.h"
#include "support/ArtDatabaseFile.h"
#include "world/sprites/Object.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

// "rgba32" as read back: red in the low byte.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return 0xFF000000u | (b << 16) | (g << 8) | r;
}

// The opaque part of a test picture; empty for the whole picture.
struct Box
{
    std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
};

class ItemControlsTest : public WindowViewTest
{
protected:
    static constexpr std::int32_t kWidth = 400;
    static constexpr std::int32_t kHeight = 300;
    static constexpr std::uint32_t kClearColor = 0xFF400000u;

    // The pictures: id, file, size and colour, opaque inside the box (the whole picture when the
    // box is empty). Portrait pictures are 304 x 348 with the part where the paperdoll's click
    // areas put it, seen from the layers' offset (-135, -116).
    struct Picture
    {
        std::int32_t id;
        std::string file;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t color;
        Box box = {};
    };
    static constexpr std::uint32_t kPortraitWidth = 304;
    static constexpr std::uint32_t kPortraitHeight = 348;
    static std::vector<Picture> Pictures()
    {
        return {{90001, "Art/Items/Ring.png", 32, 32, Rgb(240, 40, 40)},
                {90002, "Art/Items/Shield.png", 64, 64, Rgb(40, 200, 60)},
                {90003, "Art/Items/Dagger.png", 33, 70, Rgb(60, 60, 230)},
                {90004, "Art/Items/Armor Portrait.png", kPortraitWidth, kPortraitHeight, Rgb(230, 200, 40),
                 {194, 161, 244, 241}},
                {90005, "Art/Items/Cape Portrait.png", kPortraitWidth, kPortraitHeight, Rgb(150, 40, 150),
                 {180, 150, 260, 320}},
                {90006, "Art/Items/Helmet Portrait.png", kPortraitWidth, kPortraitHeight, Rgb(40, 220, 220),
                 {194, 116, 244, 161}},
                {110002, "Art/Items/Body Female.png", kPortraitWidth, kPortraitHeight, Rgb(200, 150, 120),
                 {170, 130, 270, 348}},
                {110001, "Art/Items/Body Male.png", kPortraitWidth, kPortraitHeight, Rgb(190, 140, 110),
                 {170, 130, 270, 348}},
                // Listed, but its file is never written.
                {90009, "Art/Items/Missing.png", 32, 32, 0}};
    }

    ItemControlsTest() : WindowViewTest(kWidth, kHeight) {}

    void SetUp() override
    {
        WindowViewTest::SetUp();
        window->SetFrameDelay(0.0f);
        m_previousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(data.Path());
        std::string rows;
        std::int32_t row = 1;
        for (const Picture& picture : Pictures())
        {
            rows += "INSERT INTO entries VALUES (" + std::to_string(row) + ", " + std::to_string(picture.id) +
                    ", 'item');";
            rows += "INSERT INTO entry_files VALUES (" + std::to_string(row) + ", '" + picture.file + "', " +
                    std::to_string(picture.width) + ", " + std::to_string(picture.height) + ");";
            ++row;
            if (picture.color != 0)
                WriteImage(picture.file, picture.width, picture.height, picture.color, picture.box);
        }
        WriteArtDatabase(data / ArtDatabase::kPath, rows);
        ArtDatabase::Clear();
        ArtDatabase::Load();
        WriteObject(101, "Ring", "Ring", 90001, 0);
        WriteObject(102, "Shield", "Shield", 90002, 0);
        WriteObject(103, "Dagger", "Weapon", 90003, 0);
        WriteObject(104, "Robe", "Armor", 90001, 90004);
        WriteObject(105, "Helmet", "Helmet", 90001, 90006);
        WriteObject(106, "Lost", "Ring", 90009, 90009);
        inventory = GC::New<Model::InventorySpace>(TileRectangle{0, 0, 5, 4});
        inventory->Initialize(sprites);
    }
    void TearDown() override
    {
        ArtDatabase::Clear();
        std::filesystem::current_path(m_previousDirectory);
        inventory = nullptr;
        WindowViewTest::TearDown();
    }

    void WriteImage(const std::string& name, std::uint32_t width, std::uint32_t height, std::uint32_t color,
                    const Box& box = Box())
    {
        std::vector<std::uint32_t> pixels(std::size_t(width) * height, box.right == 0 ? color : 0u);
        for (std::uint32_t y = box.top; y < box.bottom; ++y)
            for (std::uint32_t x = box.left; x < box.right; ++x)
                pixels[std::size_t(y) * width + x] = color;
        std::filesystem::create_directories((data / name).parent_path());
        GC::New<ImageLoader>(fileSystem)->SaveImage(name, MakeImage("rgba32", width, height, pixels));
    }

    // An object template with its name, type, pictures, sounds and any extra lines.
    void WriteObject(std::int32_t number, const std::string& name, const std::string& type, std::int32_t inventory,
                     std::int32_t portrait, const std::string& extra = {})
    {
        std::filesystem::create_directories(data / "Data/Objects");
        std::ofstream file(data / ("Data/Objects/" + std::to_string(number) + ".xml"));
        file << "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>\n  <Integers>\n"
             << "    <Integer Key=\"Picture (in inventory)\" Value=\"" << inventory << "\" />\n";
        if (portrait != 0)
            file << "    <Integer Key=\"Picture (portrait)\" Value=\"" << portrait << "\" />\n";
        file << "  </Integers>\n  <Strings>\n"
             << "    <String Key=\"Name (singular)\" Value=\"" << name << "\" />\n"
             << "    <String Key=\"Sound (grab)\" Value=\"grab-" << name << "\" />\n"
             << "    <String Key=\"Sound (release)\" Value=\"release-" << name << "\" />\n"
             << "    <String Key=\"Sound (use)\" Value=\"use-" << name << "\" />\n"
             << "    <String Key=\"Type\" Value=\"" << type << "\" />\n"
             << "  </Strings>\n" << extra << "</Object>\n";
    }

    Model::ItemData* NewItem(std::int32_t number)
    {
        return Model::ItemData::CreateFromLegacy(manager->GetObjectStorage(), number);
    }
    Object* NewObject(std::int32_t number)
    {
        Object* object = Model::CreateObjectSprite(sprites, NewItem(number));
        object->UpdateFromItemData();
        return object;
    }
    Object* PutInInventory(std::int32_t number, std::int32_t x, std::int32_t y)
    {
        Object* object = NewObject(number);
        object->MoveTo(TilePosition{x, y, 0}, inventory, MoveMode::Place, true);
        return object;
    }

    void MoveMouse(float x, float y)
    {
        MouseMotionEventArgs motion(x, y, 0, 0.0f, 0.0f);
        manager->OnInputMouseMove(motion);
        manager->UpdateChains();
    }

    // One frame step of the manager's frame event.
    void Frame(float seconds) { manager->Update.Raise(manager, TimerEventArgs(0.0f, seconds)); }

    // Lays the desktop out, paints it and then the overlay pass over the clear colour; the frame
    // is read back.
    void PaintFrame()
    {
        manager->UpdateLayout();
        manager->UpdateChains();
        GLContext::Require().Clear(Color::FromArgb(255, 0, 0, 64).ToPacked());
        manager->PushOrthoProjection(false);
        desktop->PaintIfVisible(manager->GetPainter());
        PaintEventArgs overlay(manager->GetPainter());
        manager->Painted.Raise(manager, overlay);
        manager->PopProjection();
        frame = ReadFrame(*window);
    }
    void SaveFrame(const std::string& name)
    {
        frame = SaveFramePng(name, std::uint32_t(kWidth), std::uint32_t(kHeight), frame);
    }
    std::uint32_t At(std::int32_t x, std::int32_t y) const { return frame[std::size_t(y) * kWidth + x]; }

    Model::InventorySpace* inventory = nullptr;
    std::vector<std::uint32_t> frame;

private:
    std::filesystem::path m_previousDirectory;
};

} // namespace Corvanth::Testing
