// The session's map patcher against the test game server over the encrypted loopback: the
// server lists the versions of map 1, the client fetches the one sector that changed and saves
// the map and the version store into the user folder.

#include "data/vfs/NativeFileSystem.h"
#include "game/session/support/GameServerSession.h"
#include "net/wire/GameChannels.h"
#include "support/map/MapBytes.h"
#include "world/map/Map.h"
#include "world/map/MapSector.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

std::string Step(const char* command, int channel, const ScriptBytes& payload = {})
{
    return std::string(command) + " " + std::to_string(channel) + " " + Hex(payload) + "\n";
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(GameServerSessionTest, TheChangedSectorIsFetchedAndSavedIntoTheUserFolder)
{
    // The data folder as the build makes it: the sample map with every sector at version 1.
    std::filesystem::create_directories(folder.Path() / "Maps/Patching");
    std::filesystem::copy_file(VELMOR_SOURCE_DIR "/data/Maps/nm1.map", folder.Path() / "Maps/nm1.map");
    std::filesystem::copy_file(VELMOR_SOURCE_DIR "/data/Maps/Patching/Versioning.Velmor.xml",
                               folder.Path() / Map::kVersionStorePath);
    const std::string dataVersions = ReadFile(folder.Path() / Map::kVersionStorePath);
    // The user folder as the client keeps it.
    TempDir user;
    std::filesystem::create_directories(user.Path() / "Maps/Patching");
    fileSystem->Mount(MakeRef<NativeFileSystem>(user.Path().string()));

    const std::int32_t changed = MapSector::FromCell(300, 250);
    ScriptBytes versions = Byte(0) + Byte(1);
    for (std::int32_t sector = 0; sector < MapSector::kCount; ++sector)
        versions = versions + Short(sector == changed ? 2 : 1);
    ReferenceWindow cells(16, 16);
    for (ReferenceCell& cell : cells.cells)
        cell.push_back(ReferenceLevel{{321, 0, 0}, {}, {}});
    const ScriptBytes sectorKey = Byte(1) + Short(static_cast<std::uint16_t>(changed));
    LogIn(Step("expect", 100, {68}) + Step("expect", 4) + Step("send-scrambled", 86, versions) +
          Step("expect", 92, sectorKey) +
          Step("send-scrambled", 86, Byte(7) + Short(2) + sectorKey + EncodeSectorPatch(cells)));
    ASSERT_TRUE(ScriptDone());
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(user.Path() / Map::kVersionStorePath); }));
    EXPECT_FALSE(session->IsMapPatchPending());
    EXPECT_EQ(server->GetReceivedOn(kChannelMapSectorRequest), (std::vector<ScriptBytes>{sectorKey}));

    const std::string saved = ReadFile(user.Path() / "Maps/nm1.map");
    const ReferenceWindow map =
        DecodeMapBytes(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size(), 0, 512, 512);
    EXPECT_EQ(map.At(MapSector::GetLeft(changed), MapSector::GetTop(changed)).at(0).ground[0], 321);
    const std::string storedVersions = ReadFile(user.Path() / Map::kVersionStorePath);
    EXPECT_NE(storedVersions.find("<Integer Key=\"1:" + std::to_string(changed) + "\" Value=\"2\" />"),
              std::string::npos);
    EXPECT_NE(storedVersions.find("<Integer Key=\"1:0\" Value=\"1\" />"), std::string::npos);
    EXPECT_EQ(ReadFile(folder.Path() / Map::kVersionStorePath), dataVersions);
}

} // namespace
} // namespace Corvanth
