/*
 * Turns plain structs describing an archive into the byte strings of its members. Everything but
 * the packed frame sections goes through ByteWriter, whose wider writes are built from U8 and so
 * come out low byte first. The index and the animations are written as untagged fields, with the
 * version or flags deciding which are present, so the order of the calls is the format. Frames
 * take two steps: EncodeFrame splits pixels into four sections, and WriteFrame puts the box and
 * the section lengths before them. BuildContainer then packs finished members together.
 */
#include "support/art/PC3Writer.h"

#include "data/zgf/ZgfTestArchive.h"

#include <algorithm>
#include <cstring>

namespace Corvanth::Testing
{

// Only the low eight bits are kept. U16 and U32 rely on this when they pass the unshifted value
// for the low part: U16(0x1234) writes 0x34, then 0x12.
ByteWriter& ByteWriter::U8(std::uint32_t value)
{
    m_bytes.push_back(static_cast<char>(value & 0xFF));
    return *this;
}

ByteWriter& ByteWriter::U16(std::uint32_t value)
{
    return U8(value).U8(value >> 8);
}

ByteWriter& ByteWriter::U32(std::uint32_t value)
{
    return U16(value).U16(value >> 16);
}

ByteWriter& ByteWriter::F32(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return U32(bits);
}

ByteWriter& ByteWriter::ShortString(const std::string& text)
{
    U16(static_cast<std::uint32_t>(text.size()));
    return Raw(text);
}

ByteWriter& ByteWriter::Raw(const std::string& bytes)
{
    m_bytes += bytes;
    return *this;
}

std::string WriteIndex(const PC3Index& index)
{
    ByteWriter out;
    out.U8(index.version).U32(index.flags);
    // Versions 3 and up have this byte, 5 and up also the zoom, and 4 alone the float, so a
    // version 4 index starts with version, flags, zero, 1.5.
    if (index.version >= 3)
        out.U8(0);
    if (index.version >= 5)
        out.U8(index.zoom);
    if (index.version == 4)
        out.F32(1.5f);
    out.U16(index.frameWidth).U16(index.frameHeight).U16(index.directions).U16(index.frameGroups);
    if (index.version >= 6)
    {
        out.U16(index.seasonCount).U16(static_cast<std::uint32_t>(index.seasons.size()));
        for (const auto& [season, firstDay] : index.seasons)
            out.U16(season).U16(firstDay);
    }
    // The chain list has no count before it and is the last thing in the index.
    for (const PC3IndexChain& chain : index.chains)
        out.ShortString(chain.name).U16(chain.frameCount).U16(1).U16(2).U16(3).U16(4);
    return out.Bytes();
}

std::string WriteFrame(const PC3FrameSections& frame)
{
    ByteWriter out;
    out.U8(0).U16(frame.left).U16(frame.top).U16(frame.right).U16(frame.bottom);
    // An empty box ends the frame here, and section bytes that were filled in anyway are dropped.
    if (frame.right > frame.left && frame.bottom > frame.top)
    {
        out.U32(static_cast<std::uint32_t>(frame.commands.size()))
            .U32(static_cast<std::uint32_t>(frame.infos.size()))
            .U32(static_cast<std::uint32_t>(frame.colors.size()))
            .U32(static_cast<std::uint32_t>(frame.alphas.size()));
        out.Raw(frame.commands).Raw(frame.infos).Raw(frame.colors).Raw(frame.alphas);
    }
    return out.Bytes();
}

std::string PackCommands(const std::vector<int>& commands)
{
    // Command i takes two bits of byte i / 4, starting at bit 2 * (i % 4): {2, 1, 3} gives 2 + 4 +
    // 48 = 0x36. Unused slots in the last byte stay 0.
    std::string packed((commands.size() + 3) / 4, '\0');
    for (std::size_t i = 0; i < commands.size(); ++i)
        packed[i / 4] = static_cast<char>(static_cast<unsigned char>(packed[i / 4]) |
                                          ((commands[i] & 3) << (2 * (i % 4))));
    return packed;
}

// Cuts each row into runs of one kind and adds to the four sections in step. The pixels must cover
// the whole zoomed box, as their number is not checked. A first row of empty, solid, solid gives
// commands 0, 2, 3, infos 0, 1 and six colour bytes.
PC3FrameSections EncodeFrame(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                             std::uint32_t zoom, const std::vector<std::uint32_t>& pixels)
{
    PC3FrameSections frame{left, top, right, bottom, {}, {}, {}, {}};
    if (right <= left || bottom <= top)
        return frame;
    const std::size_t width = static_cast<std::size_t>(right - left) * zoom;
    const std::size_t height = static_cast<std::size_t>(bottom - top) * zoom;
    // Only an all-zero pixel is a skip; one with alpha 0 but some colour, such as 0x00000010, is
    // stored as translucent.
    auto kind = [](std::uint32_t pixel) { return pixel == 0 ? 0 : (pixel >> 24) == 255 ? 2 : 1; };
    std::vector<int> commands;
    for (std::size_t y = 0; y < height; ++y)
    {
        const std::uint32_t* row = pixels.data() + y * width;
        std::size_t x = 0;
        if (y > 0)
        {
            // From the second row on, the leading gap is an info byte without a command of its
            // own, written even when it is 0. It reaches 255 at most; the rest of a wider gap
            // follows as ordinary skip runs.
            while (x < width && x < 255 && row[x] == 0)
                ++x;
            frame.infos.push_back(static_cast<char>(x));
        }
        while (x < width)
        {
            const int type = kind(row[x]);
            std::size_t count = 1;
            // A run holds 1 to 256 pixels and is stored as its length minus one, which fits a
            // byte; longer runs are split.
            while (count < 256 && x + count < width && kind(row[x + count]) == type)
                ++count;
            if (type == 0 && x + count == width)
                break; // the end of the row resets the column anyway
            commands.push_back(type);
            frame.infos.push_back(static_cast<char>(count - 1));
            for (std::size_t i = 0; i < count && type != 0; ++i)
            {
                const std::uint32_t pixel = row[x + i];
                frame.colors.push_back(static_cast<char>(pixel & 0xFF));
                frame.colors.push_back(static_cast<char>((pixel >> 8) & 0xFF));
                frame.colors.push_back(static_cast<char>((pixel >> 16) & 0xFF));
                if (type == 1)
                    frame.alphas.push_back(static_cast<char>(pixel >> 24));
            }
            x += count;
        }
        commands.push_back(3);
    }
    frame.commands = PackCommands(commands);
    return frame;
}

std::string WriteAnimations(const PC3Animations& animations)
{
    ByteWriter out;
    out.U8(0).U16(static_cast<std::uint32_t>(animations.matrices.size()));
    for (const PC3SparseMatrix& matrix : animations.matrices)
    {
        out.U16(matrix.mask);
        for (const float value : matrix.values)
            out.F32(value);
    }
    out.U16(static_cast<std::uint32_t>(animations.animations.size()));
    for (const PC3AnimationRecord& animation : animations.animations)
    {
        out.ShortString(animation.name).ShortString(animation.chain).F32(animation.frameTime);
        out.U16(animation.flags).U16(static_cast<std::uint32_t>(animation.frames.size()));
        for (const PC3AnimationFrame& frame : animation.frames)
        {
            // The flags belong to the animation, so its frames share one layout: flags 5 give each
            // frame the image and two offset words, six bytes.
            if (animation.flags & 1)
                out.U16(frame.image);
            if (animation.flags & 2)
                out.U16(frame.matrix);
            if (animation.flags & 4)
                out.U16(static_cast<std::uint16_t>(frame.offsetX))
                    .U16(static_cast<std::uint16_t>(frame.offsetY));
            if (animation.flags & 8)
                out.ShortString(frame.event);
            if (animation.flags & 16)
            {
                out.U16(0xBEEF)
                    .U16(static_cast<std::uint16_t>(frame.extraInteger1))
                    .U16(static_cast<std::uint16_t>(frame.extraInteger2));
                for (const float value : frame.extraValues)
                    out.F32(value);
            }
            if (animation.flags & 32)
                out.U32(static_cast<std::uint32_t>(frame.value));
        }
    }
    out.U16(static_cast<std::uint32_t>(animations.states.size()));
    // Without states, the transitions, the automatic table and the entry state are left out as
    // well, even if the caller filled them in.
    if (!animations.states.empty())
    {
        out.U16(static_cast<std::uint32_t>(animations.transitions.size()));
        for (const std::string& state : animations.states)
            out.ShortString(state);
        for (const PC3TransitionRecord& transition : animations.transitions)
        {
            out.U16(static_cast<std::uint32_t>(transition.animations.size()));
            for (const std::string& name : transition.animations)
                out.ShortString(name);
            out.U32(transition.flags).U16(0).U16(transition.from).U16(transition.to);
        }
        for (std::size_t i = 0; i < animations.states.size(); ++i)
            out.U16(i < animations.automatic.size() ? animations.automatic[i] : 0);
        out.U16(animations.entryState);
    }
    out.U16(static_cast<std::uint32_t>(animations.offsets.size()));
    // Negative coordinates go out as two's complement: -2 becomes 0xFFFE, bytes FE FF.
    for (const auto& [name, point] : animations.offsets)
        out.ShortString(name)
            .U16(static_cast<std::uint16_t>(point.first))
            .U16(static_cast<std::uint16_t>(point.second));
    out.U16(static_cast<std::uint32_t>(animations.records.size()));
    for (const PC3Animations::Record& record : animations.records)
        out.ShortString(record.name1).ShortString(record.name2).ShortString(record.name3).U16(record.flags);
    return out.Bytes();
}

std::string BuildContainer(const std::vector<std::pair<std::string, std::string>>& members)
{
    return BuildZgfImage(members);
}

} // namespace Corvanth::Testing
