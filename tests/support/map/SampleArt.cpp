/*
 * Builds a small set of art on disk: flat-coloured tiles, item and particle pictures, sprite
 * archives, status bars, minimap pictures and an art database. Three static tables (tiles,
 * pictures, sprite archives) feed both the writers of files and SampleArtRows, so that names and
 * sizes in the database agree with what lies in the folder. WriteSampleArt drives it all: it makes
 * the folders, mounts the data folder, writes the pictures and archives, and ends with the
 * database. Each file is first written under a temporary name next to its place and then renamed
 * by Replace, so a reader meets the old file or the new one and not half of one.
 */
#include "support/map/SampleArt.h"

#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/Path.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/image/ImageCodec.h"
#include "platform/image/BufferImage.h"
#include "platform/image/ImageLock.h"
#include "platform/image/MemoryImageBuffer.h"
#include "platform/image/PixelFormat.h"
#include "support/ArtDatabaseFile.h"
#include "support/art/PC3Writer.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <unistd.h>

namespace Corvanth::Testing
{

namespace
{

using C = SampleArtColors;
using P = SampleArtPlaces;

using T = SampleArtTagIds;

// The fields are filled by position; the three empty ones are behavior, properties and the opaque
// box. The art id is 1000 plus the code, so code 2 gives id 1002 and the file
// "Art/Tiles/1002.png".
SampleArtEntry Ground(std::int32_t code, SampleArtColor color, std::string description,
                      std::vector<std::int32_t> tags)
{
    const std::int32_t id = 1000 + code;
    tags.insert(tags.begin(), T::kGround);
    return {id,   "Art/Tiles/" + std::to_string(id) + ".png", P::kGroundWidth, P::kGroundHeight, color, {}, {}, {},
            std::move(description), std::move(tags)};
}

// Works like Ground, with ids from 3000 and the in-game tag in front: code 2 gives 3002. The
// extension is more than a name, since WriteSampleArt chooses between a flat picture and a sprite
// archive by it.
SampleArtEntry Wall(std::int32_t code, SampleArtColor color, std::string description, std::vector<std::int32_t> tags,
                    std::string behavior = {}, std::string properties = {}, const char* extension = ".png")
{
    const std::int32_t id = 3000 + code;
    tags.insert(tags.begin(), T::kInGame);
    return {id,
            "Art/Tiles/" + std::to_string(id) + extension,
            P::kWallWidth,
            P::kWallHeight,
            color,
            std::move(behavior),
            std::move(properties),
            {},
            std::move(description),
            std::move(tags)};
}

// Makes an SQL text literal. A quote inside the text is doubled, as SQL asks, so it's becomes
// 'it''s', and an empty text becomes '' rather than NULL.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// The result is JSON that later passes through Quoted, which touches single quotes only, so the
// double quotes reach the database as written.
std::string LampProperties()
{
    // Printed by hand: the values are exact in binary, and the text never follows a locale.
    return "{\"dir\": " + std::to_string(C::kLampDirection) +
           ", \"radius\": 3, \"r\": 1, \"g\": 0.8, \"b\": 0.4}";
}

// The temporary stays in the folder of the final file, because a rename can't cross file systems.
// The process id keeps two processes apart, and the name still ends in the real extension: for
// process 812, "1002.png" becomes ".~8121002.png". Two threads writing the same path in one
// process would share the name.
std::filesystem::path TemporaryBeside(const std::filesystem::path& path)
{
    return path.parent_path() / (".~" + std::to_string(::getpid()) + path.filename().string());
}

void Replace(const std::filesystem::path& temporary, const std::filesystem::path& path)
{
    // The overloads taking an error code don't throw, which leaves room to remove the temporary
    // before reporting the failure.
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error)
    {
        // This call overwrites the code of the failed rename, so the exception can name only the
        // path and not the reason.
        std::filesystem::remove(temporary, error);
        throw std::runtime_error("cannot replace " + path.string());
    }
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    // The inner block closes the stream before the rename, so that the file put in place is
    // complete.
    const std::filesystem::path temporary = TemporaryBeside(path);
    {
        // Binary mode keeps the bytes as they are, and truncation drops whatever an earlier run
        // with the same process id left under this name.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The stream buffers its output, so a full disk may show only at the flush; testing the
        // state before it could miss the failure.
        out.flush();
        if (!out)
            throw std::runtime_error("cannot write " + temporary.string());
    }
    Replace(temporary, path);
}

// A picture of the size in file pixels, of the colour inside the box (the whole picture for an
// empty box) and transparent around it.
void WriteSolidPicture(const RefPtr<VirtualFileSystem>& fileSystem, const std::filesystem::path& dataFolder,
                       const std::string& fileName, std::uint32_t width, std::uint32_t height, SampleArtColor color,
                       const SampleArtBox& box = {})
{
    // The file system handed in must have dataFolder mounted at its root, as WriteSampleArt does,
    // because the save below names the file relative to that folder.
    RefPtr<BufferImage> image =
        BufferImage::Create(MemoryImageBuffer::Create(width, height, 32), PixelFormat::FromName("rgba32"));
    {
        // The right edge alone decides: a box whose right is 0 means the whole picture, whatever
        // its other edges say.
        const bool whole = box.right == 0;
        // The lock lives only for this block, so it is gone before the codec is given the image to
        // save.
        ImageLock lock(*image, "sample art", 2);
        for (std::uint32_t y = 0; y < height; ++y)
        {
            std::vector<std::uint32_t> row(width, whole ? color.Rgba() : 0u);
            // The box is half open: top and left are inside, bottom and right are outside. Rows
            // past the picture are never reached, but columns index the row unchecked, so left
            // must not be negative and right must not exceed the width.
            if (!whole && std::int32_t(y) >= box.top && std::int32_t(y) < box.bottom)
                for (std::int32_t x = box.left; x < box.right; ++x)
                    row[static_cast<std::size_t>(x)] = color.Rgba();
            image->WritePixels(0, y, row.data(), width);
        }
    }
    const std::filesystem::path path = dataFolder / fileName;
    const std::filesystem::path temporary = TemporaryBeside(path);
    // The codec writes through the virtual file system and not to a native path, hence the path
    // relative to the mounted folder, with forward slashes on each platform.
    const std::string relative = std::filesystem::relative(temporary, dataFolder).generic_string();
    // The codec is chosen by the final name; the temporary one serves only as the place to write
    // to.
    ImageCodec::ForExtension(fileName)->SaveFile(MakeRef<Path>(fileSystem, relative), image);
    Replace(temporary, path);
}

// A dot of the colour filling the square picture, transparent around it.
void WriteDotPicture(const RefPtr<VirtualFileSystem>& fileSystem, const std::filesystem::path& dataFolder,
                     const std::string& fileName, std::uint32_t size, SampleArtColor color)
{
    RefPtr<BufferImage> image =
        BufferImage::Create(MemoryImageBuffer::Create(size, size, 32), PixelFormat::FromName("rgba32"));
    {
        ImageLock lock(*image, "sample art", 2);
        std::vector<std::uint32_t> row(size);
        // A pixel counts by its centre, hence the 0.5 below, and distances are scaled so that the
        // circle has radius 1. For size 4 the radius is 2: pixel (0, 0) has dx = dy = -0.75 and a
        // sum of 1.125, so it stays transparent, while (1, 0) has 0.0625 + 0.5625 = 0.625 and is
        // filled.
        const double radius = size / 2.0;
        for (std::uint32_t y = 0; y < size; ++y)
        {
            for (std::uint32_t x = 0; x < size; ++x)
            {
                const double dx = (x + 0.5 - radius) / radius;
                const double dy = (y + 0.5 - radius) / radius;
                // Both outcomes are assigned, so the one row buffer can serve all the rows without
                // being cleared.
                row[x] = dx * dx + dy * dy <= 1.0 ? color.Rgba() : 0u;
            }
            image->WritePixels(0, y, row.data(), size);
        }
    }
    const std::filesystem::path path = dataFolder / fileName;
    const std::filesystem::path temporary = TemporaryBeside(path);
    const std::string relative = std::filesystem::relative(temporary, dataFolder).generic_string();
    ImageCodec::ForExtension(fileName)->SaveFile(MakeRef<Path>(fileSystem, relative), image);
    Replace(temporary, path);
}

// The eight variants side by side, all of the colour.
void WritePicture(const RefPtr<VirtualFileSystem>& fileSystem, const std::filesystem::path& dataFolder,
                  const SampleArtEntry& entry)
{
    // The entry's width is that of one variant and is what SampleArtRows stores; only the picture
    // on disk is kVariants times as wide.
    WriteSolidPicture(fileSystem, dataFolder, entry.fileName, static_cast<std::uint32_t>(entry.width * P::kVariants),
                      static_cast<std::uint32_t>(entry.height), entry.color);
}

// The empty, health, mana and energy bars, wide and "(small)", at four times their size.
void WriteStatusBars(const RefPtr<VirtualFileSystem>& fileSystem, const std::filesystem::path& dataFolder)
{
    std::filesystem::create_directories(dataFolder / "Art/Status Bars");
    const std::pair<const char*, SampleArtColor> bars[] = {
        {"Empty", C::kBarEmpty}, {"Health", C::kBarHealth}, {"Mana", C::kBarMana}, {"Energy", C::kBarEnergy}};
    constexpr auto scale = static_cast<std::uint32_t>(P::kBarArtScale);
    for (const auto& [name, color] : bars)
    {
        const std::string stem = std::string("Art/Status Bars/") + name;
        WriteSolidPicture(fileSystem, dataFolder, stem + "@4x.pngp", P::kBarWidth * scale, P::kBarHeight * scale, color);
        WriteSolidPicture(fileSystem, dataFolder, stem + " (small)@4x.pngp", P::kSmallBarWidth * scale,
                          P::kSmallBarHeight * scale, color);
    }
}

// The minimap art: the sample map's picture "Art/Maps/nm1.png", whose top-centre pixel is tile
// (0, 0), each pixel of the map's diamond coloured by its tile (red grows with x, green with y),
// transparent outside; the white marker and the ping's white spot.
void WriteMinimapArt(const RefPtr<VirtualFileSystem>& fileSystem, const std::filesystem::path& dataFolder)
{
    std::filesystem::create_directories(dataFolder / "Art/Maps");
    std::filesystem::create_directories(dataFolder / "Art/Minimap");
    constexpr std::int32_t mapSize = P::kMinimapMapSize;
    // The map's diamond is twice as wide as it is high. With a map size of 512 the picture would
    // be 1024 by 512.
    constexpr std::int32_t width = 2 * mapSize;
    constexpr std::int32_t height = mapSize;
    RefPtr<BufferImage> picture =
        BufferImage::Create(MemoryImageBuffer::Create(width, height, 32), PixelFormat::FromName("rgba32"));
    {
        std::vector<std::uint32_t> row(width);
        ImageLock lock(*picture, "sample art", 2);
        for (std::int32_t py = 0; py < height; ++py)
        {
            // Subtracting half the width puts column 0 of the picture function at the top-centre
            // pixel. For a width of 1024 the columns 0, 512 and 1023 are passed as -512, 0 and
            // 511.
            for (std::int32_t px = 0; px < width; ++px)
                row[px] = MinimapPicturePixel(px - width / 2, py);
            picture->WritePixels(0, py, row.data(), width);
        }
    }
    const std::filesystem::path path = dataFolder / "Art/Maps/nm1.png";
    const std::filesystem::path temporary = TemporaryBeside(path);
    ImageCodec::ForExtension("nm1.png")
        ->SaveFile(MakeRef<Path>(fileSystem, std::filesystem::relative(temporary, dataFolder).generic_string()),
                   picture);
    Replace(temporary, path);
    WriteSolidPicture(fileSystem, dataFolder, "Art/Minimap/Marker.bmp", P::kMarkerSize, P::kMarkerSize,
                      SampleArtColor{255, 255, 255});
    WriteSolidPicture(fileSystem, dataFolder, "Art/Minimap/Ping.bmp", P::kPingSize, P::kPingSize,
                      SampleArtColor{255, 255, 255});
}

// The pixel count must equal width times height of the frame it is encoded with, so both come from
// the same two constants. The multiplication is done in size_t.
std::string SolidChain(SampleArtColor color)
{
    const std::vector<std::uint32_t> pixels(std::size_t{P::kWallWidth} * P::kWallHeight, color.Rgba());
    return WriteFrame(EncodeFrame(0, 0, P::kWallWidth, P::kWallHeight, 1, pixels));
}

// A sprite archive of the sample art: its file, the art ids that name it and what it holds.
struct SpriteArchive
{
    std::string fileName;
    // Several art ids may share one file; SampleArtRows writes a separate entry for each of them.
    std::vector<std::int32_t> artIds;
    // The size of one frame, as stored in the database and not that of the whole archive.
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string bytes;
};

using Pixels = std::vector<std::uint32_t>;

Pixels Blank(std::int32_t width, std::int32_t height)
{
    // Parentheses are needed: they choose the constructor taking a count and a value, where braces
    // would ask for a list of two elements. Zero is the transparent pixel, so figures are painted
    // onto an empty frame.
    return Pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

// Pixels lie row by row, so (x, y) is at y * width + x; in a frame 48 wide, (16, 6) is element
// 304. The right and bottom edges are outside the box. Nothing is clipped: a box beyond the right
// edge would spill into the next row, and one below the last row would write past the vector.
void FillBox(Pixels& pixels, std::int32_t width, std::int32_t left, std::int32_t top, std::int32_t right,
             std::int32_t bottom, SampleArtColor color)
{
    for (std::int32_t y = top; y < bottom; ++y)
        for (std::int32_t x = left; x < right; ++x)
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                color.Rgba();
}

// A standing figure: head, torso and two legs.
Pixels HumanoidBody()
{
    // All four boxes are symmetric about column 24: the torso spans columns 10 to 37, and the legs
    // leave a gap of four columns, 22 to 25. The frame must be at least 38 wide and reach below
    // row 66 for the legs to show.
    Pixels pixels = Blank(P::kHumanoidWidth, P::kHumanoidHeight);
    FillBox(pixels, P::kHumanoidWidth, 16, 6, 32, 24, C::kBody);
    FillBox(pixels, P::kHumanoidWidth, 10, 24, 38, 66, C::kBody);
    FillBox(pixels, P::kHumanoidWidth, 13, 66, 22, P::kHumanoidHeight, C::kBody);
    FillBox(pixels, P::kHumanoidWidth, 26, 66, 35, P::kHumanoidHeight, C::kBody);
    return pixels;
}

// A breastplate over the torso, a little wider than it.
Pixels HumanoidArmor()
{
    // The frame has the size of the body's, so the two archives line up pixel for pixel when laid
    // over each other. Columns 9 to 38 cover the torso's 10 to 37 with one to spare on each side.
    Pixels pixels = Blank(P::kHumanoidWidth, P::kHumanoidHeight);
    FillBox(pixels, P::kHumanoidWidth, 9, P::kArmorTop, 39, P::kArmorBottom, C::kArmor);
    return pixels;
}

// A round beast filling most of its frame.
Pixels MonsterBody()
{
    Pixels pixels = Blank(P::kMonsterWidth, P::kMonsterHeight);
    for (std::int32_t y = 0; y < P::kMonsterHeight; ++y)
        for (std::int32_t x = 0; x < P::kMonsterWidth; ++x)
        {
            // An ellipse around (32, 26) with half axes 30 and 21, which covers columns 2 to 62
            // and rows 5 to 47. The numbers don't follow the frame constants, so a change of frame
            // size calls for new ones.
            const double dx = (x - 32) / 30.0;
            const double dy = (y - 26) / 21.0;
            if (dx * dx + dy * dy <= 1.0)
                pixels[static_cast<std::size_t>(y * P::kMonsterWidth + x)] = C::kMonster.Rgba();
        }
    return pixels;
}

// A blade lying from the lower left to the upper right, with a cross guard.
Pixels SwordPicture()
{
    Pixels pixels = Blank(P::kSwordSize, P::kSwordSize);
    // Each step stamps a 3 by 3 square, one column right and one row up from the last. Step 4
    // covers columns 3 to 5 and rows 27 to 29, step 28 covers columns 27 to 29 and rows 3 to 5, so
    // the frame needs at least 30 pixels each way.
    for (std::int32_t step = 4; step < 29; ++step)
        FillBox(pixels, P::kSwordSize, step - 1, 31 - step, step + 2, 34 - step, C::kSword);
    // The guard is two bars meeting in a corner at columns 9 to 11, where the blade passes: step
    // 10 covers those columns in rows 21 to 23.
    FillBox(pixels, P::kSwordSize, 4, 20, 12, 23, C::kSword);
    FillBox(pixels, P::kSwordSize, 9, 20, 12, 28, C::kSword);
    return pixels;
}

// A small box of the colour lying in the bottom middle of a sword-sized frame: an item on the map.
Pixels ItemOnMap(SampleArtColor color)
{
    Pixels pixels = Blank(P::kSwordSize, P::kSwordSize);
    FillBox(pixels, P::kSwordSize, 8, 16, 24, 28, color);
    return pixels;
}

// Width and height are narrowed to 16 bits, so neither may exceed 65,535, and pixels must hold
// exactly width times height values.
std::string FrameChain(std::int32_t width, std::int32_t height, const Pixels& pixels)
{
    return WriteFrame(EncodeFrame(0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 1,
                                  pixels));
}

// Packs the index, the animations and a frame member for each chain in each direction. Three
// chains in eight directions make 2 + 24 = 26 members. The names must keep the form
// "Stand.d0.pc3", built from the same chain names that go into the index.
std::string ArchiveOfStates(std::int32_t width, std::int32_t height, const Pixels& pixels, PC3Animations animations,
                            const std::vector<std::string>& chains)
{
    PC3Index index;
    index.frameWidth = static_cast<std::uint16_t>(width);
    index.frameHeight = static_cast<std::uint16_t>(height);
    index.directions = P::kVariants;
    for (const std::string& chain : chains)
        index.chains.push_back({chain, 1});
    std::vector<std::pair<std::string, std::string>> members = {{"index.pc3i", WriteIndex(index)},
                                                                {"anims.pc3a", WriteAnimations(animations)}};
    // Encoded once and stored under each name, so all states and directions of such an archive
    // look the same.
    const std::string frame = FrameChain(width, height, pixels);
    for (std::int32_t direction = 0; direction < P::kVariants; ++direction)
        for (const std::string& chain : chains)
            members.emplace_back(chain + ".d" + std::to_string(direction) + ".pc3", frame);
    return BuildContainer(members);
}

// One archive serves the plain humanoid and the whole run of player bodies. kHumanoidArt must lie
// outside that run, or its id would get two entries.
std::vector<std::int32_t> PlayerBodies()
{
    std::vector<std::int32_t> ids{P::kHumanoidArt};
    for (std::int32_t body = 0; body < P::kPlayerBodies; ++body)
        ids.push_back(P::kFirstPlayerBody + body);
    return ids;
}

const std::vector<SpriteArchive>& SpriteArchives()
{
    // Built on the first call and kept, so the archives are encoded once and the file writer and
    // the database rows work from the same list. The two flags passed for creatures are destroy
    // and shadowPoint, in that order.
    static const std::vector<SpriteArchive> archives = {
        {"Art/Sprites/Humanoid.pc3", PlayerBodies(), P::kHumanoidWidth, P::kHumanoidHeight,
         MakeCreatureArchive(P::kHumanoidWidth, P::kHumanoidHeight, HumanoidBody(), false, true)},
        {"Art/Sprites/Armor.pc3", {P::kArmorArt}, P::kHumanoidWidth, P::kHumanoidHeight,
         MakeCreatureArchive(P::kHumanoidWidth, P::kHumanoidHeight, HumanoidArmor(), false, false)},
        {"Art/Sprites/Monster.pc3", {P::kMonsterArt}, P::kMonsterWidth, P::kMonsterHeight,
         MakeCreatureArchive(P::kMonsterWidth, P::kMonsterHeight, MonsterBody(), true, true)},
        {"Art/Sprites/Sword.pc3", {P::kSwordArt}, P::kSwordSize, P::kSwordSize,
         MakeCreatureArchive(P::kSwordSize, P::kSwordSize, SwordPicture(), false, false)},
        {"Art/Sprites/Bow.pc3", {P::kSwordArt + 1}, P::kSwordSize, P::kSwordSize,
         MakeCreatureArchive(P::kSwordSize, P::kSwordSize, ItemOnMap(C::kBowPicture), false, false)},
        {"Art/Sprites/Shield.pc3", {P::kSwordArt + 2}, P::kSwordSize, P::kSwordSize,
         MakeCreatureArchive(P::kSwordSize, P::kSwordSize, ItemOnMap(C::kShieldPicture), false, false)},
        {"Art/Sprites/Coins.pc3", {P::kSwordArt + 3}, P::kSwordSize, P::kSwordSize,
         MakeCreatureArchive(P::kSwordSize, P::kSwordSize, ItemOnMap(C::kCoinsPicture), false, false)},
        {"Art/Sprites/Scroll.pc3", {P::kSwordArt + 4}, P::kSwordSize, P::kSwordSize,
         MakeCreatureArchive(P::kSwordSize, P::kSwordSize, ItemOnMap(C::kScrollPicture), false, false)},
        {"Art/Sprites/Hair.pc3", {P::kSwordArt + 5}, P::kSwordSize, P::kSwordSize,
         MakeCreatureArchive(P::kSwordSize, P::kSwordSize, ItemOnMap(C::kHairPortrait), false, false)},
        {"Art/Sprites/Blood.pc3", {30014, 30015}, P::kBloodSize, P::kBloodSize, MakeEffectArchive(C::kBlood)},
        {"Art/Sprites/Casting.pc3", {30004}, P::kBloodSize, P::kBloodSize, MakeEffectArchive(C::kCasting)},
    };
    return archives;
}

} // namespace

// Makes an archive with three states that differ in name but show the same pixels, given row by
// row for a single frame of width by height.
std::string MakeCreatureArchive(std::int32_t width, std::int32_t height, const std::vector<std::uint32_t>& pixels,
                                bool destroy, bool shadowPoint)
{
    PC3Animations animations;
    // The lower-case name is what the transitions refer to, while the capitalised one must match a
    // chain passed to ArchiveOfStates at the end.
    animations.animations = {{"stand", "Stand", 0.5f, 0, {PC3AnimationFrame{}}},
                             {"walk", "Walk", 0.5f, 0, {PC3AnimationFrame{}}},
                             {"dead", "Dead", 0.5f, 0, {PC3AnimationFrame{}}}};
    // The order gives the states their numbers: standing 0, walking 1, dead 2. The transitions
    // below use these as bare numbers, so a state put in between would shift them all.
    animations.states = {"standing", "walking", "dead"};
    // Loops of the three states, then the ways between them; states count from 0 here and from 1
    // in the automatic list and the entry.
    animations.transitions = {{{"stand"}, 1, 0, 0}, {{"walk"}, 1, 1, 1}, {{"dead"}, 1, 2, 2},
                              {{"walk"}, 1, 0, 1},  {{"stand"}, 1, 1, 0}, {{"dead"}, 1, 0, 2},
                              {{"dead"}, 1, 1, 2},  {{"stand"}, 1, 2, 0}};
    // One entry for each state. The loops come first in the transitions and in state order, so
    // counted from 1 a state and its loop have the same number; keep that order when adding
    // transitions.
    animations.automatic = {1, 2, 3};
    if (destroy)
    {
        // Appended as the fourth state, which is why the transitions below lead to 3.
        animations.states.push_back("destroy");
        for (std::uint16_t from = 0; from < 3; ++from)
            animations.transitions.push_back({{"dead"}, 1, from, 3});
        // Numbers in this list start at 1, so 0 points at nothing: destroy is an end. The entry
        // keeps the list as long as the list of states.
        animations.automatic.push_back(0);
    }
    animations.entryState = 1;
    // The point lies in the middle of the frame, four rows above its bottom: a frame of 64 by 48
    // gives (32, 44).
    if (shadowPoint)
        animations.offsets.push_back(
            {"shadow", {static_cast<std::int16_t>(width / 2), static_cast<std::int16_t>(height - 4)}});
    return ArchiveOfStates(width, height, pixels, animations, {"Stand", "Walk", "Dead"});
}

// A one-shot effect: its only transition leads from create to destroy while "burst" plays, and
// there is no loop to hold it. Both animation frames are default ones and the archive stores one
// picture, so nothing visibly changes during the burst.
std::string MakeEffectArchive(SampleArtColor color)
{
    Pixels pixels = Blank(P::kBloodSize, P::kBloodSize);
    FillBox(pixels, P::kBloodSize, 4, 4, 12, 12, color);
    PC3Animations animations;
    animations.animations = {{"burst", "Burst", 0.25f, 0, {PC3AnimationFrame{}, PC3AnimationFrame{}}}};
    animations.states = {"create", "destroy"};
    animations.transitions = {{{"burst"}, 0, 0, 1}};
    animations.automatic = {1, 0};
    animations.entryState = 1;
    return ArchiveOfStates(P::kBloodSize, P::kBloodSize, pixels, animations, {"Burst"});
}

// Gives each colour a direction of its own, in list order, so a test can tell by colour which
// variant was drawn. ArchiveOfStates can't serve here, as it repeats one frame in all directions.
std::string MakeVariantArchive(const std::vector<SampleArtColor>& variants)
{
    PC3Index index;
    index.frameWidth = P::kWallWidth;
    index.frameHeight = P::kWallHeight;
    // The count must agree with the number of "Still" members written below, so both come from the
    // list.
    index.directions = static_cast<std::uint16_t>(variants.size());
    index.chains = {{"Still", 1}};
    PC3Animations animations;
    animations.animations = {{"still", "Still", 0.5f, 0, {PC3AnimationFrame{}}}};
    animations.states = {"still"};
    animations.transitions = {{{"still"}, 1, 0, 0}};
    animations.automatic = {1};
    animations.entryState = 1;
    std::vector<std::pair<std::string, std::string>> members = {{"index.pc3i", WriteIndex(index)},
                                                                {"anims.pc3a", WriteAnimations(animations)}};
    for (std::size_t direction = 0; direction < variants.size(); ++direction)
        members.emplace_back("Still.d" + std::to_string(direction) + ".pc3", SolidChain(variants[direction]));
    return BuildContainer(members);
}

// Two states, each a flat wall-sized frame in its own colour, alike in all directions, so the
// colour tells whether the door is open.
std::string MakeDoorArchive(SampleArtColor shut, SampleArtColor open)
{
    PC3Index index;
    index.frameWidth = P::kWallWidth;
    index.frameHeight = P::kWallHeight;
    index.directions = P::kVariants;
    index.chains = {{"Shut", 1}, {"Open", 1}};
    PC3Animations animations;
    animations.animations = {{"shut", "Shut", 0.5f, 0, {PC3AnimationFrame{}}},
                             {"open", "Open", 0.5f, 0, {PC3AnimationFrame{}}}};
    animations.states = {"shut", "open"};
    // First the two loops, then the changes, each playing the animation of the state it leads to:
    // from shut (0) to open (1) plays "open", and the way back plays "shut".
    animations.transitions = {
        {{"shut"}, 1, 0, 0}, {{"open"}, 1, 1, 1}, {{"open"}, 1, 0, 1}, {{"shut"}, 1, 1, 0}};
    animations.automatic = {1, 2};
    animations.entryState = 1;
    std::vector<std::pair<std::string, std::string>> members = {{"index.pc3i", WriteIndex(index)},
                                                                {"anims.pc3a", WriteAnimations(animations)}};
    for (std::int32_t direction = 0; direction < P::kVariants; ++direction)
    {
        members.emplace_back("Shut.d" + std::to_string(direction) + ".pc3", SolidChain(shut));
        members.emplace_back("Open.d" + std::to_string(direction) + ".pc3", SolidChain(open));
    }
    return BuildContainer(members);
}

const std::vector<SampleArtEntry>& SampleArtEntries()
{
    // Ground and Wall add 1000 and 3000 themselves, so constants that already hold a full art id
    // have it taken off first. For entries ending in ".pc3" the colour here isn't what gets drawn;
    // WriteSampleArt passes the colours to the archive makers itself.
    static const std::vector<SampleArtEntry> entries = {
        Ground(2, C::kGrass, "Grass", {T::kGrass, T::kAllGround}),
        Ground(3, C::kDarkGrass, "Dark grass", {T::kGrass}),
        Ground(4, C::kLightGrass, "Light grass", {T::kGrass}),
        Ground(20, C::kUpperFloor, "Upper floor", {T::kFloor}),
        Ground(40, C::kHouseFloor, "House floor", {T::kFloor}),
        Ground(500, C::kRoad, "Road", {T::kRoad}),
        Ground(999, C::kPond, "Pond", {T::kWater}),
        Wall(1, C::kWall, "Brick wall", {T::kBrick, T::kAllWalls}),
        Wall(2, C::kStair, "Stair", {T::kStairs}, "wall-stair", "{\"b\": 0, \"t\": 96}"),
        Wall(3, C::kDoorShut, "Door", {T::kDoors}, "wall-2state-door", {}, ".pc3"),
        Wall(P::kLampWallCode, C::kLampWall, "Lamp wall", {T::kLights}, "wall-light", LampProperties()),
        Ground(P::kDeprecatedGroundArt - 1000, C::kOldGrass, "Old grass", {T::kGrass, T::kDeprecated}),
        Wall(P::kBannerArt - 3000, C::kBanner[0], "Banner", {T::kBanners}, {}, {}, ".pc3"),
    };
    return entries;
}

namespace
{

// Description, behavior and tags stay empty, so SampleArtRows falls back to the file name as
// description and writes neither tag nor behavior rows. Without an opaque box the picture is
// filled whole.
SampleArtEntry Picture(std::int32_t id, const char* folder, std::int32_t width, std::int32_t height,
                       SampleArtColor color, SampleArtBox opaque = {})
{
    return {id, std::string("Art/") + folder + "/" + std::to_string(id) + ".png", width, height, color, {}, {},
            opaque, {}, {}};
}

// The folder name decides between a round dot and a box, so it must stay the same as the one
// passed to Picture for particles.
bool IsParticleImage(const SampleArtEntry& entry)
{
    return entry.fileName.starts_with("Art/Particles/");
}

} // namespace

const std::vector<SampleArtEntry>& SamplePictureEntries()
{
    // Item pictures are measured in whole cells: a sword takes one by two, a shield two by two.
    constexpr std::int32_t cell = P::kItemCell;
    static const std::vector<SampleArtEntry> entries = {
        Picture(P::kSwordPicture, "Items", cell, 2 * cell, C::kSwordPicture),
        Picture(P::kBowPicture, "Items", cell, 2 * cell, C::kBowPicture),
        Picture(P::kShieldPicture, "Items", 2 * cell, 2 * cell, C::kShieldPicture),
        Picture(P::kCoinsPicture, "Items", cell, cell, C::kCoinsPicture),
        Picture(P::kScrollPicture, "Items", cell, cell, C::kScrollPicture),
        Picture(P::kBreastplatePicture, "Items", 2 * cell, 2 * cell, C::kBreastplatePicture),
        Picture(P::kHairPortrait, "Items", P::kPortraitWidth, P::kPortraitHeight, C::kHairPortrait, P::kHairBox),
        Picture(P::kHairPortraitFemale, "Items", P::kPortraitWidth, P::kPortraitHeight, C::kHairPortraitFemale,
                P::kHairBox),
        Picture(P::kBreastplatePortrait, "Items", P::kPortraitWidth, P::kPortraitHeight, C::kBreastplatePortrait,
                P::kChestBox),
        Picture(31201, "Particles", P::kParticleSize, P::kParticleSize, C::kParticle),
        Picture(31202, "Particles", P::kParticleSize / 2, P::kParticleSize / 2, C::kParticle),
        Picture(31203, "Particles", P::kParticleSize, P::kParticleSize, C::kParticle),
        Picture(P::kArrowsPicture, "Items", cell, cell, C::kArrowsPicture),
        Picture(P::kSwordPortrait, "Items", P::kPortraitWidth, P::kPortraitHeight, C::kSwordPortrait,
                P::kSwordHandBox),
    };
    return entries;
}

// Returns the inserts as one string. They name no columns, so the order of the values must follow
// the order of columns in the tables that WriteArtDatabase fills.
std::string SampleArtRows()
{
    struct Tag
    {
        std::int32_t id;
        const char* name;
        const char* category;
        const char* keywords;
    };
    // Each tag id used by Ground, Wall or the entry table needs a line here, or its entry_tags
    // rows would point to no tag. An empty category is stored as NULL, while empty keywords stay
    // an empty text.
    static constexpr Tag kTags[] = {
        {T::kGround, "Ground", "Kind", "ground"},      {T::kInGame, "In-game", "Kind", "in-game"},
        {T::kGrass, "Grass", "Ground", ""},            {T::kFloor, "Floor", "Ground", ""},
        {T::kRoad, "Road", "Ground", ""},              {T::kWater, "Water", "Ground", ""},
        {T::kAllGround, "All ground", "Ground", "ground,all"},
        {T::kBrick, "Brick", "Walls", ""},             {T::kStairs, "Stairs", "Walls", ""},
        {T::kDoors, "Doors", "Walls", ""},             {T::kLights, "Lights", "Walls", ""},
        {T::kAllWalls, "All walls", "Walls", "all"},   {T::kBanners, "Banners", "Decoration", ""},
        {T::kDeprecated, "Deprecated", "", "deprecated"},
    };
    std::string rows;
    for (const Tag& tag : kTags)
        rows += "INSERT INTO tags VALUES (" + std::to_string(tag.id) + ", " + Quoted(tag.name) + ", " +
                (*tag.category ? Quoted(tag.category) : std::string("NULL")) + ", " + Quoted(tag.keywords) + ");";
    // Numbers the entries from 1 and runs on through the sprite archives, so the key stays unique
    // across both loops. It is separate from the art id, which goes into the second column.
    std::int32_t row = 0;
    std::vector<SampleArtEntry> all = SampleArtEntries();
    // Both calls return the same static vector, so the two iterators belong together; a function
    // returning by value would break this.
    all.insert(all.end(), SamplePictureEntries().begin(), SamplePictureEntries().end());
    for (const SampleArtEntry& entry : all)
    {
        const std::string id = std::to_string(++row);
        rows += "INSERT INTO entries VALUES (" + id + ", " + std::to_string(entry.artId) + ", " +
                Quoted(entry.description.empty() ? entry.fileName : entry.description) + ");";
        rows += "INSERT INTO entry_files VALUES (" + id + ", " + Quoted(entry.fileName) + ", " +
                std::to_string(entry.width) + ", " + std::to_string(entry.height) + ");";
        for (const std::int32_t tagId : entry.tagIds)
            rows += "INSERT INTO entry_tags VALUES (" + id + ", " + std::to_string(tagId) + ");";
        // Only entries with a behavior get this row. Properties may still be empty, as for the
        // door, and are then stored as an empty text.
        if (!entry.behavior.empty())
            rows += "INSERT INTO entry_special_behaviors VALUES (" + id + ", " + Quoted(entry.behavior) +
                    ", " + Quoted(entry.properties) + ", '');";
    }
    // One archive with several art ids yields several entries naming the same file and size, with
    // no tags or behavior.
    for (const SpriteArchive& archive : SpriteArchives())
        for (const std::int32_t artId : archive.artIds)
        {
            const std::string id = std::to_string(++row);
            rows += "INSERT INTO entries VALUES (" + id + ", " + std::to_string(artId) + ", " +
                    Quoted(archive.fileName) + ");";
            rows += "INSERT INTO entry_files VALUES (" + id + ", " + Quoted(archive.fileName) + ", " +
                    std::to_string(archive.width) + ", " + std::to_string(archive.height) + ");";
        }
    return rows;
}

// Failures in the writers come as exceptions and end the run before the database step, so an
// existing database is left as it was.
void WriteSampleArt(const std::filesystem::path& dataFolder)
{
    // Opening a file doesn't create its folder, so each folder is made before its first file. This
    // call also creates dataFolder itself if it is absent, ahead of the mount.
    std::filesystem::create_directories(dataFolder / "Art/Tiles");
    auto fileSystem = MakeRef<VirtualFileSystem>();
    fileSystem->Mount(MakeRef<NativeFileSystem>(dataFolder.string()));
    for (const SampleArtEntry& entry : SampleArtEntries())
    {
        // Tested before the extension, because the banner's name ends in ".pc3" too and would
        // otherwise be written as a door.
        if (entry.artId == P::kBannerArt)
            WriteBytes(dataFolder / entry.fileName,
                       MakeVariantArchive(std::vector<SampleArtColor>(std::begin(C::kBanner), std::end(C::kBanner))));
        else if (entry.fileName.ends_with(".pc3"))
            WriteBytes(dataFolder / entry.fileName, MakeDoorArchive(C::kDoorShut, C::kDoorOpen));
        else
            WritePicture(fileSystem, dataFolder, entry);
    }
    std::filesystem::create_directories(dataFolder / "Art/Items");
    std::filesystem::create_directories(dataFolder / "Art/Particles");
    for (const SampleArtEntry& entry : SamplePictureEntries())
    {
        if (IsParticleImage(entry))
            WriteDotPicture(fileSystem, dataFolder, entry.fileName, static_cast<std::uint32_t>(entry.width),
                            entry.color);
        else
            WriteSolidPicture(fileSystem, dataFolder, entry.fileName, static_cast<std::uint32_t>(entry.width),
                              static_cast<std::uint32_t>(entry.height), entry.color, entry.opaque);
    }
    std::filesystem::create_directories(dataFolder / "Art/Sprites");
    for (const SpriteArchive& archive : SpriteArchives())
        WriteBytes(dataFolder / archive.fileName, archive.bytes);
    WriteStatusBars(fileSystem, dataFolder);
    WriteMinimapArt(fileSystem, dataFolder);
    // Last, so that a database on disk always names pictures that are there.
    const std::filesystem::path database = dataFolder / "Data/Art.frc";
    const std::filesystem::path temporary = TemporaryBeside(database);
    // The database takes the same way as the pictures: it is filled completely under the temporary
    // name, and only then does it replace the old one.
    WriteArtDatabase(temporary, SampleArtRows());
    Replace(temporary, database);
}

} // namespace Corvanth::Testing
