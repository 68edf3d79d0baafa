/*
 * Reference levels go into a grid by way of CodesOf, LevelOf and StoreWindow, and ReadWindow walks
 * the grid's linked levels to bring them back. ExpectSameWindow then compares two windows and
 * prints differing cells with Describe. RandomCells supplies input, either as windows or written
 * straight into a grid. A reference level holds one code, so further codes that FillAny stores on
 * a level are not seen by ReadWindow.
 */
#pragma once
// Moves cells between the world's grid and the independent map-file codec of test support, and
// makes random cells, for the map tests.

#include "support/map/MapBytes.h"
#include "world/map/MapGrid.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace Corvanth::Testing
{

inline TileCodeRef CodesOf(const std::vector<std::string>& codes)
{
    TileCodeArray array;
    for (const std::string& code : codes)
        array.Insert(TileCode(code));
    TileCodeRef reference;
    TileCodeTable::Store(reference, array);
    return reference;
}

inline MapCellLevel LevelOf(const ReferenceLevel& level)
{
    MapCellLevel record;
    for (int i = 0; i < 3; ++i)
        record.ground[i] = level.ground[i];
    record.wall[0] = level.wall[0];
    record.wall[1] = level.wall[1];
    // With an empty code the list reference stays as constructed, instead of pointing to a list
    // that holds one empty code.
    if (!level.code.empty())
        record.codes = CodesOf({level.code});
    return record;
}

// Stores every cell of the window at (x0 + i, y0 + j).
inline void StoreWindow(MapGrid& grid, const ReferenceWindow& window, int x0, int y0)
{
    // Levels are written from 0 upwards. A cell without levels writes nothing, so whatever the
    // grid already held there remains.
    for (int i = 0; i < window.width; ++i)
        for (int j = 0; j < window.height; ++j)
        {
            const ReferenceCell& cell = window.At(i, j);
            for (std::size_t z = 0; z < cell.size(); ++z)
                grid.SetLevel(LevelOf(cell[z]), x0 + i, y0 + j, static_cast<std::int32_t>(z));
        }
}

// The window as the grid holds it, with the first code of each level.
inline ReferenceWindow ReadWindow(const MapGrid& grid, int width, int height, int x0, int y0)
{
    // A level's index in the result is its place in the linked list, and a place without levels
    // yields an empty cell.
    ReferenceWindow window(width, height);
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < height; ++j)
            for (const MapCellLevel* level = grid.GetHead(x0 + i, y0 + j); level; level = level->next)
            {
                ReferenceLevel copy;
                for (int g = 0; g < 3; ++g)
                    copy.ground[g] = level->ground[g];
                copy.wall[0] = level->wall[0];
                copy.wall[1] = level->wall[1];
                // Copies by the view's length, so zero bytes inside a code are kept.
                copy.code = std::string(TileCodeList::GetCode(level->codes, 0).GetView());
                window.At(i, j).push_back(copy);
            }
    return window;
}

// Prints the code's length before it, because a code may hold zero or unprintable bytes. A level
// with just ground 7 reads "[7 0 0 | 0 0 | 0:]".
inline std::string Describe(const ReferenceCell& cell)
{
    std::string text;
    for (const ReferenceLevel& level : cell)
    {
        text += "[" + std::to_string(level.ground[0]) + " " + std::to_string(level.ground[1]) + " " +
                std::to_string(level.ground[2]) + " | " + std::to_string(level.wall[0]) + " " +
                std::to_string(level.wall[1]) + " | " + std::to_string(level.code.size()) + ":" + level.code +
                "]";
    }
    return text;
}

inline void ExpectSameWindow(const ReferenceWindow& actual, const ReferenceWindow& expected, const char* what)
{
    // A size mismatch ends this function before At could be called outside a window, but the
    // calling test goes on.
    ASSERT_EQ(actual.width, expected.width) << what;
    ASSERT_EQ(actual.height, expected.height) << what;
    // Both loops stop after five differing cells, which keeps a wholly wrong window from flooding
    // the output.
    int reported = 0;
    for (int i = 0; i < expected.width && reported < 5; ++i)
        for (int j = 0; j < expected.height && reported < 5; ++j)
            if (actual.At(i, j) != expected.At(i, j))
            {
                ADD_FAILURE() << what << ": cell (" << i << ", " << j << ") is " << Describe(actual.At(i, j))
                              << ", expected " << Describe(expected.At(i, j));
                ++reported;
            }
}

// Random cells. Representable cells survive the file form unchanged: each level keeps at most
// one of its payload items, no bit 15, no ground 2 above level 0, at most 9 levels, the top one
// not empty. Other cells may hold anything a grid holds.
class RandomCells
{
public:
    // One engine feeds all draws, so adding, removing or reordering a draw changes everything that
    // follows for the same seed.
    explicit RandomCells(unsigned seed) : m_random(seed) {}

    ReferenceWindow Window(int width, int height, bool representable)
    {
        ReferenceWindow window(width, height);
        for (ReferenceCell& cell : window.cells)
            cell = representable ? RepresentableCell() : AnyCell(true);
        return window;
    }

    // Up to 12 levels with any words and up to three codes each, stored straight into the grid.
    void FillAny(MapGrid& grid, int width, int height, bool wordLikeCodes = true)
    {
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
            {
                const ReferenceCell cell = AnyCell(wordLikeCodes);
                for (std::size_t z = 0; z < cell.size(); ++z)
                {
                    MapCellLevel level = LevelOf(cell[z]);
                    std::vector<std::string> codes;
                    for (int n = Pick(0, 3); n > 0; --n)
                        codes.push_back(Code(false, wordLikeCodes));
                    // One to three fresh codes replace the single code LevelOf may have set; when
                    // none are drawn, that one stays.
                    if (!codes.empty())
                        level.codes = CodesOf(codes);
                    grid.SetLevel(level, x, y, static_cast<std::int32_t>(z));
                }
            }
    }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    std::uint16_t Word(bool bit15) { return static_cast<std::uint16_t>(Pick(0, bit15 ? 0xFFFF : 0x7FFF)); }
    // Draws 0 to 99, so percent is the exact chance of drawing a word, though the word may itself
    // be 0.
    std::uint16_t MaybeWord(bool bit15, int percent) { return Pick(0, 99) < percent ? Word(bit15) : 0; }

    // Codes that begin with "!" or "&" read back as words, not as codes.
    std::string Code(bool representable, bool wordLike = true)
    {
        std::string code;
        // At least one character, so code[0] and code.back() below exist.
        const int length = Pick(1, representable ? 15 : 20);
        for (int i = 0; i < length; ++i)
            code += static_cast<char>(Pick(0, 255));
        if (!wordLike && (code[0] == '!' || code[0] == '&'))
            code[0] = 'H';
        if (representable)
        {
            if (code[0] == '!' || code[0] == '&' || code[0] == 0)
                code[0] = 'G';
            if (code.back() == 0)
                code.back() = 'z';
        }
        return code;
    }

    ReferenceCell RepresentableCell()
    {
        const int count = Pick(0, 100) < 60 ? 1 : Pick(2, 9);
        ReferenceCell cell(static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k)
        {
            ReferenceLevel& level = cell[static_cast<std::size_t>(k)];
            level.ground[0] = MaybeWord(false, 80);
            // The ninth level carries nothing but ground 0.
            if (k == 8)
                continue;
            if (k == 0)
                level.ground[1] = MaybeWord(false, 30);
            // The low 13 bits are at least 1, so a word built from this is not 0 whatever its
            // upper three bits are.
            const std::uint16_t wallTile = static_cast<std::uint16_t>(Pick(1, 0x1FFF));
            level.wall[0] = Pick(0, 99) < 30 ? static_cast<std::uint16_t>(wallTile | (Pick(0, 7) << 13)) : 0;
            // One draw picks at most one payload item, which keeps them exclusive. Ground 2 is
            // used on level 0 and ground 1 above it; a shift of at most 3 keeps bit 15 of that
            // word clear.
            switch (Pick(0, 3))
            {
            case 1:
                level.ground[k == 0 ? 2 : 1] =
                    static_cast<std::uint16_t>(Pick(1, 0x1FFF) | (Pick(0, 3) << 13));
                break;
            case 2:
                level.wall[1] = static_cast<std::uint16_t>(Pick(1, 0x1FFF) | (Pick(0, 7) << 13));
                break;
            case 3:
                level.code = Code(true);
                break;
            default:
                break;
            }
        }
        // An empty top level would be lost in the file form, so it gets some ground. A lone empty
        // level is left as it is.
        if (count > 1 && cell.back().IsEmpty())
            cell.back().ground[0] = 7;
        return cell;
    }

    ReferenceCell AnyCell(bool wordLikeCodes = true)
    {
        // May give no levels at all, unlike RepresentableCell, and up to 12, beyond the nine of
        // the file form.
        const int count = Pick(0, 100) < 50 ? Pick(0, 1) : Pick(2, 12);
        ReferenceCell cell(static_cast<std::size_t>(count));
        for (ReferenceLevel& level : cell)
        {
            for (std::uint16_t& word : level.ground)
                word = MaybeWord(true, 40);
            for (std::uint16_t& word : level.wall)
                word = MaybeWord(true, 30);
            if (Pick(0, 3) == 0)
                level.code = Code(false, wordLikeCodes);
        }
        return cell;
    }

    std::mt19937 m_random;
};

} // namespace Corvanth::Testing
