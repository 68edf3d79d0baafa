// Item controls painted into the real video window over a copy of the sample data with an item
// picture of its own (32 x 32):
// - a 10 x 12 bank with 120 items painted through the element tree, plus 1,000 cell hit tests,
//   beside 120 bare DrawImage calls of the same picture and 1,000 bare rectangle tests;
// - a status message area with 20 lines drawn by its overlay pass, beside the same 20 text areas
//   drawn bare (shadow and text).
// Run under scripts/with-xvfb.sh; times are per frame, each ending in glFinish.

#include "../../../gui/controls/ControlsBenchScreen.h"
#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "game/model/catalog/LegacyItems.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/model/items/ItemData.h"
#include "game/view/controls/ItemAreaKinds.h"
#include "game/view/controls/StatusMessageArea.h"
#include "gui/ContainerControl.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/TimerEventArgs.h"
#include "gui/controls/Container.h"
#include "media/art/ArtDatabase.h"
#include "media/image/ImageLoader.h"
#include "media/support/MediaTestSupport.h"
#include "platform/color/ColorSpans.h"
#include "platform/image/Image.h"
#include "support/ArtDatabaseFile.h"
#include "world/sprites/Object.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/SpriteManager.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kColumns = 10;
constexpr int kRows = 12;
constexpr int kHitTests = 1000;
constexpr int kLines = 20;

// One shared setup for all four benchmarks: the constructor builds the files, the bank and the
// status area once, and each paint method then draws one side of a comparison. PaintBank and
// PaintBare use the same picture, the same 120 cells and the same points, and PaintStatus and
// PaintBareText use the same 20 texts, so a change to one side needs its match on the other.
struct Scene
{
    Scene()
    {
        // The window as the controls benchmarks open it, and a manager over this scene's data.
        Bench::OpenControlsManager(kWidth, kHeight);
        std::filesystem::copy(std::filesystem::path(VELMOR_SOURCE_DIR) / "data/Gui", folder / "Gui",
                              std::filesystem::copy_options::recursive);
        // The art database is read from the working directory.
        std::filesystem::current_path(folder.Path());
        // The number 90001 ties the setup together: the item file written below names it as its
        // picture, and this table leads from it to Ring.png and its 32 x 32 size. The table must
        // be on disk before Load reads it.
        Testing::WriteArtDatabase(folder / ArtDatabase::kPath,
                                  "INSERT INTO entries VALUES (1, 90001, 'item');"
                                  "INSERT INTO entry_files VALUES (1, 'Art/Items/Ring.png', 32, 32);");
        // The database is shared by the whole process, so entries loaded earlier are dropped
        // before this folder's own are read.
        ArtDatabase::Clear();
        ArtDatabase::Load();
        // An output stream creates no directories, so without these the item file below would
        // silently not be written.
        std::filesystem::create_directories(folder / "Art/Items");
        std::filesystem::create_directories(folder / "Data/Objects");
        auto files = MakeRef<VirtualFileSystem>();
        files->Mount(MakeRef<NativeFileSystem>(folder.Path().string()));
        files->SetAlias("icons:", "Gui/Art/Icons/Small/");
        files->SetAlias("minicons:", "Gui/Art/Icons/Mini/");
        manager = GC::New<GuiManager>(files, VideoWindow::Instance(), 1.0f, nullptr, nullptr, nullptr, false);
        // The picture is saved through the mounted file system and so lands in the temporary
        // folder. Its 32 * 32 pixels match the size given in the art database.
        GC::New<ImageLoader>(files)->SaveImage(
            "Art/Items/Ring.png", Testing::MakeImage("rgba32", 32, 32, std::vector<std::uint32_t>(32 * 32, 0xFF2020F0u)));
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the loop below creates items from number 101.
        std::ofstream(folder / "Data/Objects/101.xml")
            << "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object><Integers>"
               "<Integer Key=\"Picture (in inventory)\" Value=\"90001\" /></Integers><Strings>"
               "<String Key=\"Name (singular)\" Value=\"Ring\" /></Strings></Object>\n";
        storage = manager->GetObjectStorage();
        sprites = GC::New<SpriteManager>();
        sprites->SetObservableList(GC::New<ObservableList>(sprites));
        sprites->SetObjectStorage(storage);

        root = GC::New<Container>(manager->GetDesktop());
        bankSpace = GC::New<Model::InventorySpace>(TileRectangle{0, 0, kColumns, kRows});
        bankSpace->Initialize(sprites);
        // One item for each cell of the 10 x 12 space, 120 in all, so the bank has no empty cell
        // to skip.
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x)
            {
                Object* item = Model::CreateObjectSprite(sprites, Model::ItemData::CreateFromLegacy(storage, 101));
                item->UpdateFromItemData();
                item->MoveTo(TilePosition{x, y, 0}, bankSpace, MoveMode::Place, true);
            }
        bank = GC::New<BankArea>(root);
        bank->SetContainer(bankSpace);

        // The settings are in place before the status area is made and given its messages. The
        // line limit equals the number of messages, and the timeout is large so that lines do not
        // run out while the benchmarks repeat.
        StorageObject* settings = manager->GetUserSettings();
        settings->SetBoolean("StatusMessageArea.Enabled", true);
        settings->SetInteger("StatusMessageArea.Lines", kLines);
        settings->SetFloat("StatusMessageArea.Timeout", 1.0e6f);
        owner = GC::New<Container>(root);
        owner->SetWidth(static_cast<float>(kWidth));
        owner->SetHeight(10.0f);
        status = GC::New<StatusMessageArea>(owner, root);
        status->SetPosition(PointF{0.0f, static_cast<float>(kHeight - 10)});
        status->SetWidth(static_cast<float>(kWidth));
        // The last letter runs from A to T, so the 20 texts all differ.
        for (int line = 0; line < kLines; ++line)
            status->AddMessage(ColorSpans(), u"Status line " + std::u16string(1, char16_t(u'A' + line)));
        root->SetWidth(static_cast<float>(kWidth));
        root->SetHeight(static_cast<float>(kHeight));
        manager->UpdateLayout();
        // This projection stays pushed: the paint methods below rely on it and push none of their
        // own.
        manager->PushOrthoProjection(false);
        picture = manager->GetImage("Art/Items/Ring.png");
        // The bare side's text areas, laid out like the area's own.
        for (int line = 0; line < kLines; ++line)
        {
            auto* area = GC::New<Painter::TextArea>();
            area->SetFont(manager->GetFont(10, "Sans"));
            area->SetTight(false);
            area->SetText(u"Status line " + std::u16string(1, char16_t(u'A' + line)));
            area->SetWidth(static_cast<float>(kWidth), 0.0f, 0.0f);
            bare.push_back(area);
        }
        // Both controls are painted once here, so that first-use work such as loading the picture
        // does not fall into the first timed frame.
        PaintBank();
        PaintStatus();
        Bench::FinishDrawing();
    }

    static Scene& Shared()
    {
        // Made on the first call, which each benchmark makes before its timed loop. It is never
        // deleted, so no destructor runs at exit and the folder remains the working directory for
        // later calls.
        static Scene* scene = new Scene();
        return *scene;
    }

    int PaintBank()
    {
        bank->PaintIfVisible(manager->GetPainter());
        int hits = 0;
        SpriteSpace* space = nullptr;
        ItemCell cell;
        // The steps 37 and 53 scatter the points over 400 x 460 pixels, and the pair repeats only
        // after 9,200 steps, so all 1,000 points differ. Index 11 gives (7, 123).
        for (int index = 0; index < kHitTests; ++index)
            hits += bank->HitTestCell(PointI{(index * 37) % 400, (index * 53) % 460}, space, cell) ? 1 : 0;
        return hits;
    }
    int PaintBare()
    {
        Painter* painter = manager->GetPainter();
        RenderOperation* operation = manager->GetStandardOperation();
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x)
                painter->DrawImage(picture, operation, RectI{x * 38, x * 38 + 32, y * 38, y * 38 + 32},
                                   RectI{0, 32, 0, 32});
        int hits = 0;
        for (int index = 0; index < kHitTests; ++index)
        {
            const PointI point{(index * 37) % 400, (index * 53) % 460};
            // Integer division snaps the point to its cell, so (7, 123) falls into the cell with
            // left 0 and top 114. The limits of 380 and 456 then decide the hit: index 32 gives
            // (384, 316), which lies right of the last column and does not count.
            const RectI cellRect{point.x / 38 * 38, point.x / 38 * 38 + 38, point.y / 38 * 38, point.y / 38 * 38 + 38};
            hits += point.x >= cellRect.left && point.x < cellRect.right && point.y >= cellRect.top &&
                            point.y < cellRect.bottom && point.x < kColumns * 38 && point.y < kRows * 38
                        ? 1
                        : 0;
        }
        return hits;
    }
    void PaintStatus()
    {
        PaintEventArgs args(manager->GetPainter());
        // The overlay pass is called directly, so the time holds no walk through the element tree.
        status->OnPaintOverlay(args);
    }
    void PaintBareText()
    {
        Painter* painter = manager->GetPainter();
        float y = static_cast<float>(kHeight - 10);
        for (Painter::TextArea* area : bare)
        {
            // Lines stack upwards from y = 590, the top of the status area. The height is taken
            // off before drawing, so the first line ends at 590 and each later one sits on top of
            // the one before.
            y -= area->GetHeight();
            const float x = (static_cast<float>(kWidth) - area->GetWidth()) / 2.0f;
            // The shadow goes first, one pixel right and down, so that the text covers it.
            painter->DrawTextArea(manager->GetShadowBlitter(), area, PointF{x + 1.0f, y + 1.0f});
            painter->DrawTextArea(manager->GetStandardOperation(), area, PointF{x, y});
        }
    }

    Testing::TempDir folder;
    GuiManager* manager = nullptr;
    ObjectStorage* storage = nullptr;
    SpriteManager* sprites = nullptr;
    Container* root = nullptr;
    Model::InventorySpace* bankSpace = nullptr;
    BankArea* bank = nullptr;
    Container* owner = nullptr;
    StatusMessageArea* status = nullptr;
    Image* picture = nullptr;
    std::vector<Painter::TextArea*> bare;
};

void BM_BankPaintAndHitTests(benchmark::State& state)
{
    Scene& scene = Scene::Shared();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(scene.PaintBank());
        // Finishing inside the loop counts the driver's drawing in every frame, as the other three
        // benchmarks do, which keeps their times comparable.
        Bench::FinishDrawing();
    }
}
BENCHMARK(BM_BankPaintAndHitTests)->Unit(benchmark::kMicrosecond);

void BM_BareImagesAndRectangleTests(benchmark::State& state)
{
    Scene& scene = Scene::Shared();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(scene.PaintBare());
        Bench::FinishDrawing();
    }
}
BENCHMARK(BM_BareImagesAndRectangleTests)->Unit(benchmark::kMicrosecond);

void BM_StatusAreaTwentyLines(benchmark::State& state)
{
    Scene& scene = Scene::Shared();
    for (auto _ : state)
    {
        scene.PaintStatus();
        Bench::FinishDrawing();
    }
    // Read from the area itself, so a result below 20 shows that it held fewer lines than the bare
    // side draws.
    state.counters["lines"] = static_cast<double>(scene.status->GetLineCount());
}
BENCHMARK(BM_StatusAreaTwentyLines)->Unit(benchmark::kMicrosecond);

void BM_BareTwentyTextAreas(benchmark::State& state)
{
    Scene& scene = Scene::Shared();
    for (auto _ : state)
    {
        scene.PaintBareText();
        Bench::FinishDrawing();
    }
}
BENCHMARK(BM_BareTwentyTextAreas)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Corvanth
