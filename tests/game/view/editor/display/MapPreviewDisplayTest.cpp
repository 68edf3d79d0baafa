// The map preview in a real window: the hidden view rendered tile by tile over a small map of
// grass and pond, every output pixel the 4 x 4 mean of the tile read back, the progress and
// result messages, the file in the pictures folder, and the lookups beside it.

#include "core/TaskQueue.h"
#include "core/Text.h"
#include "data/storage/StorageObject.h"
#include "game/view/controls/OwnPlayerText.h"
#include "game/view/draw/GameControl2D.h"
#include "game/view/editor/MapPreviewTask.h"
#include "game/view/frame/ClientViewHooks.h"
#include "game/view/support/FrameTestSupport.h"
#include "game/view/support/ViewFrameTestSupport.h"
#include "gui/TimerEventArgs.h"
#include "gui/controls/Form.h"
#include "media/image/ImageCodec.h"
#include "platform/gl/RenderTexture.h"
#include "platform/image/BufferImage.h"
#include "platform/image/Image.h"
#include "platform/image/ImageBuffer.h"
#include "support/GridTileMap.h"
#include "support/Patience.h"
#include "world/sprites/Object.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

// Status texts collected from the client hooks, in the order they were sent. The handlers are
// plain functions without captures, so what they record or return has to live outside the fixture.
// A test builds a small map, starts a preview task on it and drives that task by raising the
// manager's update event, then compares messages, picture and file.
std::vector<std::u16string> g_messages;
// The folder handed to the task. It ends in a separator, because the tests build the expected path
// by appending the file name directly.
std::string g_pictures;

void RecordMessage(const std::u16string& text)
{
    g_messages.push_back(text);
}
std::string PicturesFolder()
{
    return g_pictures;
}

// A plain sprite to stand in a space.
class Marker final : public Sprite
{
public:
    std::string_view GetTypeName() const override { return "Marker"; }
    std::size_t GetSize() const override { return sizeof(Marker); }
};

// A space that holds sprites but has neither terrain nor an index of them.
class TilelessSpace final : public SpriteSpace
{
public:
    // With a space but no tiles, a sprite gets past the check for a map and fails at the one for
    // tiles.
    const MapSprites* GetMapSprites() const override { return nullptr; }
    MapSprites* GetMapSprites() override { return nullptr; }
    const TileMap* GetTileMap() const override { return nullptr; }
    TileMap* GetTileMap() override { return nullptr; }
    std::string_view GetTypeName() const override { return "TilelessSpace"; }
    std::size_t GetSize() const override { return sizeof(TilelessSpace); }
};

// Adds map building, a frame loop and the hook handlers to the window fixture. The pictures go to
// a temporary folder, so a test sees just the files it made.
class MapPreviewDisplayTest : public Testing::ViewFrameTest
{
protected:
    void SetUp() override
    {
        // The base class comes first, since the lines below use the sprites and the manager it
        // prepares.
        ViewFrameTest::SetUp();
        ASSERT_TRUE(hasArt) << "the build makes data/Data/Art.frc";
        sprites->SetArtArchiveManager(manager->GetArchiveManager());
        // The pixel sizes expected below rest on this renderer, where a tile is 64 x 32.
        manager->GetUserSettings()->SetString("Renderer", "Isometric");
        // The list outlives a single test, so leftovers of the previous one have to go.
        g_messages.clear();
        // Joining an empty name appends the separator that g_pictures must end with.
        g_pictures = (pictures.Path() / "").string();
        ClientViewHooks::SetStatusTextHandler(&RecordMessage);
        ClientViewHooks::SetPicturesDirectoryHandler(&PicturesFolder);
    }
    void TearDown() override
    {
        // The handlers are static, so they are taken out before the window goes and do not reach
        // into the next test.
        ClientViewHooks::SetStatusTextHandler(nullptr);
        ClientViewHooks::SetPicturesDirectoryHandler(nullptr);
        ViewFrameTest::TearDown();
    }

    // A square map of the side with grass and pond in blocks of four tiles; number -1 is none.
    GridSpace* NewSquareSpace(std::int32_t side, std::int32_t number)
    {
        auto* tiles = GC::New<Testing::GridTileMap>();
        tiles->Reset(TileRectangle{0, 0, side, side});
        // Blocks alternate like a chessboard. Tile (5, 2) lies in block (1, 0), whose sum is odd,
        // so it gets 999, while (5, 6) in block (1, 1) gets 2.
        for (std::int32_t y = 0; y < side; ++y)
            for (std::int32_t x = 0; x < side; ++x)
                tiles->SetLevel(x, y, 0, ((x / 4 + y / 4) % 2) == 0 ? 2 : 999);
        tiles->SetId(number);
        auto* square = GC::New<GridSpace>(tiles);
        square->Initialize(sprites);
        return square;
    }
    Sprite* NewSpriteIn(SpriteLocation* where)
    {
        auto* sprite = GC::New<Marker>();
        sprite->Initialize(sprites);
        // Without a place the sprite is initialized but stays outside any space, which the test
        // for a missing map relies on.
        if (where)
            sprite->MoveTo(TilePosition{1, 1, 0}, where);
        return sprite;
    }

    // The 4 x 4 means of the tile now in the render target, as the output's 128 x 128 block.
    static std::vector<std::uint32_t> ExpectedBlock(MapPreviewTask* task)
    {
        // Works from the render target and not from the task's output, so the result is
        // independent of the code being checked. It must run while the target still holds the tile
        // in question.
        RefPtr<ImageBuffer> input;
        EXPECT_TRUE(task->GetRenderTarget()->GetImage()->GetImageBuffer(input));
        std::uint8_t* pixels = nullptr;
        std::ptrdiff_t pitch = 0;
        EXPECT_TRUE(input->Lock(pixels, pitch, LockMode::ReadOnly));
        std::vector<std::uint32_t> block(128 * 128);
        // Output pixel (2, 1) covers source columns 8 to 11 and rows 4 to 7. Each channel sums 16
        // bytes, at most 4080, and the division by 16 drops the remainder.
        for (int m = 0; m < 128; ++m)
            for (int i = 0; i < 128; ++i)
            {
                std::uint32_t value = 0;
                for (int c = 0; c < 4; ++c)
                {
                    std::uint32_t sum = 0;
                    for (int y = 4 * m; y < 4 * m + 4; ++y)
                        for (int x = 4 * i; x < 4 * i + 4; ++x)
                            sum += pixels[y * pitch + x * 4 + c];
                    // Channel 3 lands in the top byte, the one the opacity count reads later.
                    value |= (sum / 16) << (8 * c);
                }
                block[m * 128 + i] = value;
            }
        // The lock is released here so that the task can read the same image in its next step.
        input->Unlock();
        return block;
    }

    // Runs the task to its end from the frame event, painting after each step; every tile read
    // back is checked against the means of the render target.
    int RunToEnd(MapPreviewTask* task, std::vector<std::uint32_t>* expected = nullptr)
    {
        int tiles = 0;
        // The limit ends the loop even if the task never finishes, so a stuck task shows up as a
        // failed check and not as a hang.
        for (int frames = 0; frames < 2000 && !task->IsFinished(); ++frames)
        {
            TaskQueue::GetMainThreadQueue()->RunPending();
            // The step is looked at before the update event is raised. At this moment the target
            // holds a drawn tile that the task has not yet taken, and the event would move it on.
            if (task->GetStep() == MapPreviewTask::kReadBack && expected)
            {
                const std::vector<std::uint32_t> block = ExpectedBlock(task);
                const auto width = static_cast<std::int32_t>(task->GetOutput()->GetWidth());
                const auto height = static_cast<std::int32_t>(task->GetOutput()->GetHeight());
                // Tile positions are map pixels and may be negative, so the map's minimum is taken
                // off before dividing by 4. With a minimum of -512, a tile at x 0 starts at output
                // column 128.
                const std::int32_t top = (task->GetTileY() - task->GetPixelMinY()) / 4;
                const std::int32_t left = (task->GetTileX() - task->GetPixelMinX()) / 4;
                // The last tiles may reach past the picture. At a width of 208, a block starting
                // at column 128 gives just 80 of its columns.
                for (int m = 0; m < 128 && top + m < height; ++m)
                    for (int i = 0; i < 128 && left + i < width; ++i)
                        (*expected)[std::size_t(top + m) * width + left + i] = block[m * 128 + i];
            }
            // Counted before the event for the same reason: afterwards the step may be another
            // one.
            if (task->GetStep() == MapPreviewTask::kReadBack)
                ++tiles;
            manager->Update.Raise(manager, TimerEventArgs(0.0f, 0.02f));
            PaintFrame();
        }
        return tiles;
    }

    Testing::TempDir pictures;
};

TEST_F(MapPreviewDisplayTest, MissingSpriteOrMapGivesAMessageAndNoTask)
{
    // A null manager is an error and throws, whereas a missing sprite, map or set of tiles gives a
    // message and no task.
    Testing::ExpectThrowText<NullPointerException>([&] { PreviewCurrentMap(nullptr, nullptr); },
                                                   "##manager: Must not be null.");
    EXPECT_EQ(PreviewCurrentMap(manager, nullptr), nullptr);
    Sprite* nowhere = NewSpriteIn(nullptr);
    EXPECT_EQ(GetSpriteSpace(nowhere), nullptr);
    EXPECT_EQ(PreviewCurrentMap(manager, nowhere), nullptr);
    auto* tileless = GC::New<TilelessSpace>();
    tileless->Initialize(sprites);
    Sprite* adrift = NewSpriteIn(tileless);
    // Confirms that the sprite does have a space, so the refusal that follows is about the missing
    // tiles.
    ASSERT_EQ(GetSpriteSpace(adrift), tileless);
    EXPECT_EQ(PreviewCurrentMap(manager, adrift), nullptr);
    EXPECT_EQ(g_messages, (std::vector<std::u16string>{u"No sprite!", u"No map!", u"No map tiles!"}));
    // No space and a map numbered -1 give the same answer, so callers cannot tell them apart by
    // this value.
    EXPECT_EQ(GetMapNumber(nullptr), -1);
    EXPECT_EQ(GetMapNumber(NewSquareSpace(8, -1)), -1);
    EXPECT_EQ(GetMapNumber(NewSquareSpace(8, 7)), 7);
    EXPECT_EQ(GetGameSession(manager), nullptr);
    EXPECT_EQ(GetGameSession(nullptr), nullptr);
}

TEST_F(MapPreviewDisplayTest, AMapOfTwoTilesReportsProgressAndSavesAQuarterSizedPicture)
{
    GridSpace* square = NewSquareSpace(16, 7);
    Sprite* sprite = NewSpriteIn(square);
    EXPECT_EQ(GetSpriteSpace(sprite), square);
    MapPreviewTask* task = PreviewCurrentMap(manager, sprite);
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->GetView()->IsStatic());
    EXPECT_FALSE(task->GetView()->AreCeilingsEnabled());
    // 16 x 16 tiles of 64 x 32 pixels: 1024 x 512 pixels from (-512, 0).
    EXPECT_EQ(task->GetPixelMinX(), -512);
    EXPECT_EQ(task->GetPixelMaxX(), 512);
    EXPECT_EQ(task->GetPixelMinY(), 0);
    EXPECT_EQ(task->GetPixelMaxY(), 512);
    ASSERT_EQ(task->GetOutput()->GetWidth(), 256);
    ASSERT_EQ(task->GetOutput()->GetHeight(), 128);
    // Kept from before the run, so that the form can be checked after the task has closed it.
    Form* form = task->GetHiddenForm();
    EXPECT_EQ(RunToEnd(task), 2);
    const std::string path = g_pictures + "Velmor Map 7 Preview.png";
    EXPECT_EQ(task->GetSavedPath(), path);
    // Progress is sent ahead of the tile it precedes: 0 of 2, then 1 of 2. The end has its own
    // message, so 100% is never announced.
    EXPECT_EQ(g_messages,
              (std::vector<std::u16string>{u"0% done...", u"50% done...", u"Map preview generated!",
                                           u"Preview saved as " + FromUtf8Lenient(path, true) + u"."}));
    EXPECT_TRUE(std::filesystem::exists(path));
    // The task let go of the frame event and closed its form.
    EXPECT_FALSE(form->IsAttached());
    const std::size_t count = g_messages.size();
    // One more event after the end must add no message, which shows that the task no longer
    // listens.
    manager->Update.Raise(manager, TimerEventArgs(0.0f, 0.02f));
    EXPECT_EQ(g_messages.size(), count);
}

TEST_F(MapPreviewDisplayTest, EveryPreviewPixelIsTheMeanOfTheTilesReadBack)
{
    GridSpace* square = NewSquareSpace(32, -1);
    MapPreviewTask* task = PreviewCurrentMap(manager, NewSpriteIn(square));
    ASSERT_NE(task, nullptr);
    // 2048 x 1024 pixels: four columns of two tiles.
    ASSERT_EQ(task->GetOutput()->GetWidth(), 512);
    ASSERT_EQ(task->GetOutput()->GetHeight(), 256);
    // A pixel that no tile covers keeps this filler and so counts as a mismatch against the real
    // picture.
    std::vector<std::uint32_t> expected(512 * 256, 0xDEADBEEFu);
    EXPECT_EQ(RunToEnd(task, &expected), 8);
    // A map without a number is saved too, with the -1 written into the file name.
    const std::string path = g_pictures + "Velmor Map -1 Preview.png";
    ASSERT_TRUE(std::filesystem::exists(path));
    // The saved file, read back, is the averaged tiles.
    std::filesystem::copy_file(path, data / "preview.png");
    RefPtr<BufferImage> saved;
    std::int32_t alphaMode = 0;
    // The loader is given a bare name to look up in its file system, which is why the picture was
    // copied to the data folder.
    GC::New<ImageLoader>(fileSystem)->LoadImage("preview.png", saved, ImageLoadOptions{}, alphaMode);
    ASSERT_TRUE(saved);
    const std::vector<std::uint32_t> pixels = Testing::ReadColors(*saved);
    ASSERT_EQ(pixels.size(), expected.size());
    // Differences are counted and checked once, so a bad picture gives one failure and not up to
    // 131072 of them.
    int mismatches = 0;
    int drawn = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        mismatches += pixels[i] != expected[i] ? 1 : 0;
        drawn += (pixels[i] >> 24) == 255 ? 1 : 0;
    }
    EXPECT_EQ(mismatches, 0);
    // The map was drawn: the diamond's inside is opaque (a quarter of the picture at least).
    EXPECT_GT(drawn, 512 * 256 / 4);
    Testing::SaveFramePng("view-6-map-preview", 512, 256, pixels);
}

TEST_F(MapPreviewDisplayTest, TilesPastAnOutputOfNoWholeTilesAreClipped)
{
    // 10 x 10 tiles: 640 x 320 pixels from (-320, 0), taken as 832 x 512 in two columns of one tile.
    MapPreviewTask* task = PreviewCurrentMap(manager, NewSpriteIn(NewSquareSpace(10, 3)));
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->GetOutput()->GetWidth(), 208);
    ASSERT_EQ(task->GetOutput()->GetHeight(), 128);
    std::vector<std::uint32_t> expected(208 * 128, 0xDEADBEEFu);
    // Both columns are read back, although the second is partly outside the picture.
    EXPECT_EQ(RunToEnd(task, &expected), 2);
    EXPECT_TRUE(std::filesystem::exists(g_pictures + "Velmor Map 3 Preview.png"));
    RefPtr<BufferImage> output = task->GetOutput();
    // This compares the task's own output in memory, so saving and loading play no part in the
    // result.
    EXPECT_EQ(Testing::ReadColors(*output), expected);
}

TEST_F(MapPreviewDisplayTest, AFailedSaveIsReportedAndEndsTheTask)
{
    // The parent folders do not exist, so the file cannot be written. The handler returns the
    // variable's current value, so it must change before the task runs.
    g_pictures = (pictures.Path() / "missing" / "folder" / "").string();
    MapPreviewTask* task = PreviewCurrentMap(manager, NewSpriteIn(NewSquareSpace(8, 5)));
    ASSERT_NE(task, nullptr);
    Form* form = task->GetHiddenForm();
    RunToEnd(task);
    // The frame loop also stops at its limit, so the end of the task has to be checked separately.
    ASSERT_TRUE(task->IsFinished());
    ASSERT_FALSE(g_messages.empty());
    // Searching from position 0 makes this a test of the beginning. The reason that follows is
    // left open.
    EXPECT_EQ(g_messages.back().rfind(u"Map preview failed: ", 0), 0u) << ToUtf8(g_messages.back());
    EXPECT_TRUE(task->GetSavedPath().empty());
    EXPECT_FALSE(form->IsAttached());
}

} // namespace
} // namespace Corvanth
