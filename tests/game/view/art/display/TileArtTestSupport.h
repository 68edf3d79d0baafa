#pragma once
// Tile art in a real window: a copy of the sample GUI data in a temporary folder that is also the
// working folder (so that "Data/Art.frc" written there is the art database), a GUI manager over it
// with an art archive manager, a top-down view, and a grid tile map in a space. Main thread only.

#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/storage/ObjectStorage.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/view/art/TileArt.h"
#include "game/view/frame/GameControl2DTopDown.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "media/art/ArtArchiveManager.h"
#include "media/art/ArtDatabase.h"
#include "media/image/ImageLoader.h"
#include "media/support/ArtTestSupport.h"
#include "platform/support/VideoWindowTestSupport.h"
#include "support/ArtDatabaseFile.h"
#include "support/TempDir.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/SpriteManager.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace Corvanth::Testing
{

// A cell tile map whose ground and wall words the test lists per cell and level, zero codes and
// variants past the map file's three bits included; a level is the top one when no level above
// it is listed.
class ListedTileMap : public CellTileMap
{
public:
    struct Level
    {
        std::vector<TileWord> ground;
        std::vector<TileWord> walls;
    };

    explicit ListedTileMap(const TileRectangle& bounds) : CellTileMap(nullptr), m_bounds(bounds) {}

    void Set(const TilePosition& cell, Level level) { m_levels[cell] = std::move(level); }

    TileRectangle GetBounds() const override { return m_bounds; }
    std::int32_t GetGroundCount(const TilePosition& p) const override
    {
        const Level* level = Find(p);
        return level ? static_cast<std::int32_t>(level->ground.size()) : 0;
    }
    TileWord GetGround(const TilePosition& p, std::int32_t index) const override
    {
        return Find(p)->ground.at(static_cast<std::size_t>(index));
    }
    std::int32_t GetWallCount(const TilePosition& p) const override
    {
        const Level* level = Find(p);
        return level ? static_cast<std::int32_t>(level->walls.size()) : 0;
    }
    TileWord GetWall(const TilePosition& p, std::int32_t index) const override
    {
        return Find(p)->walls.at(static_cast<std::size_t>(index));
    }
    bool IsBlocked(const TilePosition&, Sprite*) override { return false; }
    bool IsOpenAbove(const TilePosition& p) override
    {
        const auto above = m_levels.upper_bound(p);
        return above == m_levels.end() || above->first.x != p.x || above->first.y != p.y;
    }
    void Save() override {}
    std::size_t GetSize() const override { return sizeof(ListedTileMap); }

private:
    const Level* Find(const TilePosition& p) const
    {
        const auto found = m_levels.find(p);
        return found == m_levels.end() ? nullptr : &found->second;
    }

    TileRectangle m_bounds;
    std::map<TilePosition, Level> m_levels;
};

class TileArtTest : public VideoWindowTest
{
protected:
    static constexpr std::int32_t kWidth = 320;
    static constexpr std::int32_t kHeight = 240;

    void SetUp() override
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        VideoWindowTest::SetUp();
        window = Open(kWidth, kHeight);
        std::filesystem::copy(std::filesystem::path(VELMOR_SOURCE_DIR) / "data" / "Gui", data / "Gui",
                              std::filesystem::copy_options::recursive);
        m_previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(data.Path());
        fileSystem = MakeRef<VirtualFileSystem>();
        fileSystem->Mount(MakeRef<NativeFileSystem>(data.Path().string()));
        // The client's icon folders, which the GUI manager's stock art names by prefix.
        fileSystem->SetAlias("icons:", "Gui/Art/Icons/Small/");
        fileSystem->SetAlias("minicons:", "Gui/Art/Icons/Mini/");
        archives = GC::New<ArtArchiveManager>(fileSystem, 1.0f);
        testing::internal::CaptureStderr();
        manager = GC::New<GuiManager>(fileSystem, window, 1.0f, nullptr, archives, nullptr, false);
        testing::internal::GetCapturedStderr();
        sprites = GC::New<SpriteManager>();
        sprites->SetObservableList(GC::New<ObservableList>(sprites));
        view = GC::New<GameControl2DTopDown>(manager->GetDesktop(), sprites,
                                             manager->GetObjectStorage()->Get("Gui/Renderers/Top Down.xml"));
        art = GC::New<TileArt>(view, manager, "2D");
        map = GC::New<ListedTileMap>(TileRectangle{0, 0, 32, 32});
        space = GC::New<GridSpace>(map);
        space->Initialize(sprites);
    }
    void TearDown() override
    {
        // An open still on the art worker would read the folder while it goes away.
        while (archives->HasOpensInFlight())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        TaskQueue::GetMainThreadQueue()->RunPending();
        ArtDatabase::Clear();
        std::filesystem::current_path(m_previousFolder);
        art = nullptr;
        view = nullptr;
        manager = nullptr;
        VideoWindowTest::TearDown();
    }

    // Rows of the art database, added in order: an entry with its file and, when given, one
    // special behaviour; further behaviours of the entry added last; then the file is written
    // and loaded.
    TileArtTest& Entry(std::int32_t fixedId, const std::string& file, std::int32_t width, std::int32_t height,
                       const std::string& behavior = {}, const std::string& properties = {},
                       const std::string& variants = {})
    {
        const std::string id = std::to_string(++m_rows);
        m_sql += "INSERT INTO entries VALUES (" + id + ", " + std::to_string(fixedId) + ", 'tile');" +
                 "INSERT INTO entry_files VALUES (" + id + ", '" + file + "', " + std::to_string(width) +
                 ", " + std::to_string(height) + ");";
        return behavior.empty() ? *this : Behavior(behavior, properties, variants);
    }
    TileArtTest& Behavior(const std::string& behavior, const std::string& properties,
                          const std::string& variants)
    {
        m_sql += "INSERT INTO entry_special_behaviors VALUES (" + std::to_string(m_rows) + ", '" + behavior +
                 "', '" + properties + "', '" + variants + "');";
        return *this;
    }
    void LoadArt()
    {
        WriteArtDatabase(data / "Data/Art.frc", m_sql);
        ArtDatabase::Load();
    }
    // A PNG of one colour under the data folder.
    void WriteImage(const std::string& name, std::uint32_t width, std::uint32_t height, std::uint32_t color)
    {
        std::filesystem::create_directories((data / name).parent_path());
        GC::New<ImageLoader>(fileSystem)
            ->SaveImage(name, MakeImage("rgba32", width, height,
                                        std::vector<std::uint32_t>(std::size_t(width) * height, color)));
    }
    // The cell art of one level, built while the standard error stream is captured into errors.
    CellArt* Build(const TilePosition& cell)
    {
        testing::internal::CaptureStderr();
        CellArt* cellArt = art->BuildCellArt(map, cell);
        errors = WithoutTimings(testing::internal::GetCapturedStderr());
        return cellArt;
    }
    // The text without the lines that time slow steps ("... took 0.012000 seconds."), which a
    // loaded machine writes for picture loads.
    static std::string WithoutTimings(const std::string& text)
    {
        std::string kept;
        for (std::size_t start = 0; start < text.size();)
        {
            const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
            const std::string line = text.substr(start, end - start);
            if (line.find(" took ") == std::string::npos || !line.ends_with(" seconds.\n"))
                kept += line;
            start = end;
        }
        return kept;
    }

    TempDir data;
    RefPtr<VirtualFileSystem> fileSystem;
    VideoWindow* window = nullptr;
    ArtArchiveManager* archives = nullptr;
    GuiManager* manager = nullptr;
    SpriteManager* sprites = nullptr;
    GameControl2DTopDown* view = nullptr;
    TileArt* art = nullptr;
    ListedTileMap* map = nullptr;
    GridSpace* space = nullptr;
    std::string errors;

private:
    std::filesystem::path m_previousFolder;
    std::int32_t m_rows = 0;
    std::string m_sql;
};

} // namespace Corvanth::Testing
