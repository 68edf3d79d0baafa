// Writes the seed inputs of the PC3 reader's fuzz target (see its source for the framing) into a
// folder: small archives of every index form with frames of every command kind.
//   pc3_fuzz_seeds <output folder>

#include "support/art/PC3Writer.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace Corvanth::Testing;

namespace
{

// Puts the length before the bytes as a 16-bit value, so a part may hold at most 65535 bytes; an
// empty string becomes two zero bytes.
std::string Part(const std::string& bytes)
{
    ByteWriter out;
    out.U16(static_cast<std::uint32_t>(bytes.size())).Raw(bytes);
    return out.Bytes();
}

// Frames of a 4 x 3 chain stored at the zoom: solid, translucent, skipped and empty pixels.
std::string Chain(std::uint32_t zoom, std::uint32_t frames)
{
    std::string member;
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        // The last frame has an empty box and so is a bare 9-byte header; a chain of one frame has
        // no pixels at all.
        if (i == frames - 1)
        {
            member += WriteFrame(PC3FrameSections{});
            continue;
        }
        // The box from (1, 0) to (4, 2) is 3 by 2 logical units, so zoom 2 needs 6 by 4 pixels.
        const std::uint32_t width = 3 * zoom;
        const std::uint32_t height = 2 * zoom;
        std::vector<std::uint32_t> pixels(std::size_t{width} * height);
        // Column 0 is empty, the rest of row 0 is solid in a colour that changes with i, and the
        // rows below have alpha 0x80, so skips and both kinds of run occur.
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                pixels[y * width + x] = x == 0 ? 0u : y == 0 ? 0xFF102030u + i : 0x80405060u;
        member += WriteFrame(EncodeFrame(1, 0, 4, 2, zoom, pixels));
    }
    return member;
}

std::string Animations()
{
    PC3Animations animations;
    animations.matrices = {{0x0003, {1.5f, 2.0f}}, {0, {}}};
    PC3AnimationFrame frame;
    frame.matrix = 1;
    frame.event = "hit";
    // Flags 0x3F store all six optional frame fields, while flags 0 store none, leaving "idle"
    // with a frame count of 2 and no bytes per frame.
    animations.animations = {{"walk", "A", 0.1f, 0x3F, {frame, frame}}, {"idle", "A", 0.5f, 0, {{}, {}}}};
    animations.states = {"create", "walking", "destroy"};
    animations.transitions = {{{"walk"}, 1, 0, 1}, {{"walk"}, 0, 1, 1}, {{}, 0, 1, 2}};
    animations.automatic = {1, 2, 0};
    animations.entryState = 1;
    animations.offsets = {{"head", {1, -2}}};
    animations.records = {{"hit", "a", "b", 3}};
    return WriteAnimations(animations);
}

void Write(const std::string& folder, const std::string& name, std::uint8_t flags, const PC3Index& index,
           const std::string& animations, const std::string& chain)
{
    std::ofstream file(folder + "/" + name, std::ios::binary);
    file << static_cast<char>(flags) << Part(WriteIndex(index)) << Part(animations) << Part(chain);
    if (!file)
        std::cerr << "cannot write " << name << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: pc3_fuzz_seeds <output folder>\n";
        return 2;
    }
    const std::string folder = argv[1];
    PC3Index index;
    index.frameWidth = 4;
    index.frameHeight = 3;
    index.frameGroups = 1;
    index.chains = {{"A", 3}, {"B", 1}};
    Write(folder, "v6-zoom1", 0, index, Animations(), Chain(1, 3));

    // The same index object is altered from here on, so settings not touched, such as the 4 by 3
    // frame size, carry over to the next three seeds.
    index.version = 5;
    index.zoom = 2;
    Write(folder, "v5-zoom2-scale2", 1, index, Animations(), Chain(2, 3));
    Write(folder, "v5-zoom2-scale1", 0, index, "", Chain(2, 3));

    index.zoom = 4;
    index.frameGroups = 2;
    index.chains = {{"A", 2}};
    Write(folder, "v5-zoom4-halved-twice", 0, index, Animations(), Chain(4, 4));

    PC3Index seasons;
    seasons.frameWidth = 4;
    seasons.frameHeight = 3;
    seasons.seasonCount = 4;
    seasons.seasons = {{1, 80}, {2, 172}, {3, 266}, {0, 355}};
    seasons.chains = {{"A", 2}};
    Write(folder, "v6-seasons", 2, seasons, Animations(), Chain(1, 2));

    PC3Index old;
    old.version = 2;
    old.frameWidth = 4;
    old.frameHeight = 3;
    old.chains = {{"A", 1}};
    // With no animations and a single, empty frame, this seed carries an index and little else.
    Write(folder, "v2", 0, old, "", Chain(1, 1));
    // Version 4 adds a zero byte and a float to the version 2 index, but no zoom or seasons.
    old.version = 4;
    Write(folder, "v4", 0, old, Animations(), Chain(1, 2));
    return 0;
}
