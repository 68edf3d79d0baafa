#pragma once
// Writes PC3 archives for tests, benchmarks and fuzz seeds: the index, the animation member and
// chain members with run-length frames encoded from pixels, packed into a ZGF container. Field by
// field as the reader expects them, so fixtures are built from the layouts rather than copied.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Corvanth::Testing
{

// Little-endian values appended to a byte string.
class ByteWriter
{
public:
    ByteWriter& U8(std::uint32_t value);
    ByteWriter& U16(std::uint32_t value);
    ByteWriter& U32(std::uint32_t value);
    ByteWriter& F32(float value);
    // A 16-bit byte count, then the bytes.
    ByteWriter& ShortString(const std::string& text);
    ByteWriter& Raw(const std::string& bytes);

    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

struct PC3IndexChain
{
    std::string name;
    std::uint16_t frameCount = 0;
};

struct PC3Index
{
    std::uint8_t version = 6;
    std::uint32_t flags = 0;
    std::uint8_t zoom = 1; // written from version 5 on
    std::uint16_t frameWidth = 0;
    std::uint16_t frameHeight = 0;
    std::uint16_t directions = 8;
    std::uint16_t frameGroups = 1;
    std::uint16_t seasonCount = 1;                                // version 6 and later
    std::vector<std::pair<std::uint16_t, std::uint16_t>> seasons; // (season, first day)
    std::vector<PC3IndexChain> chains;
};

std::string WriteIndex(const PC3Index& index);

// The sections of one frame as stored, for frames written by hand.
struct PC3FrameSections
{
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint16_t right = 0;
    std::uint16_t bottom = 0;
    std::string commands;
    std::string infos;
    std::string colors;
    std::string alphas;
};

// The header (9 bytes for an empty box, otherwise with the four lengths) and the sections.
std::string WriteFrame(const PC3FrameSections& frame);

// Commands (0 skip, 1 translucent run, 2 solid run, 3 end of row) packed four to a byte, lowest
// bits first.
std::string PackCommands(const std::vector<int>& commands);

// Encodes stored pixels ("rgba32": red in bits 0-7, alpha in 24-31) of the box (logical units)
// at the zoom: (right - left) x zoom columns and (bottom - top) x zoom rows, row after row. Zero
// pixels become skips, alpha 255 solid runs, anything else translucent runs.
PC3FrameSections EncodeFrame(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                             std::uint32_t zoom, const std::vector<std::uint32_t>& pixels);

struct PC3AnimationFrame
{
    std::uint16_t image = 0;
    std::uint16_t matrix = 0;
    std::int16_t offsetX = 0;
    std::int16_t offsetY = 0;
    std::string event;
    std::int16_t extraInteger1 = 0;
    std::int16_t extraInteger2 = 0;
    float extraValues[4] = {0, 0, 0, 0};
    std::int32_t value = 0;
};

struct PC3AnimationRecord
{
    std::string name;
    std::string chain;
    float frameTime = 0.1f;
    std::uint16_t flags = 0; // bits 0-5 choose the frame fields written
    std::vector<PC3AnimationFrame> frames;
};

struct PC3SparseMatrix
{
    std::uint16_t mask = 0;
    std::vector<float> values; // one per set bit, in increasing bit order
};

struct PC3TransitionRecord
{
    std::vector<std::string> animations;
    std::uint32_t flags = 0;
    std::uint16_t from = 0;
    std::uint16_t to = 0;
};

struct PC3Animations
{
    std::vector<PC3SparseMatrix> matrices;
    std::vector<PC3AnimationRecord> animations;
    std::vector<std::string> states;
    std::vector<PC3TransitionRecord> transitions;
    std::vector<std::uint16_t> automatic; // per state, 0 none; missing entries write 0
    std::uint16_t entryState = 0;
    std::vector<std::pair<std::string, std::pair<std::int16_t, std::int16_t>>> offsets;
    struct Record
    {
        std::string name1, name2, name3;
        std::uint16_t flags = 0;
    };
    std::vector<Record> records;
};

std::string WriteAnimations(const PC3Animations& animations);

// A ZGF container image of the members (name, bytes).
std::string BuildContainer(const std::vector<std::pair<std::string, std::string>>& members);

} // namespace Corvanth::Testing
