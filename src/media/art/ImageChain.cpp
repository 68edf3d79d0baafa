/*
 * Stores a chain's frames as one row-major array of image pointers. SetLayout fixes the frame size
 * and the grid, and must come before SetFrame, which checks each image against both. Lookups
 * outside the grid return null, while storing outside it throws.
 */
#include "ImageChain.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "ArtArchive.h"
#include "platform/image/Image.h"

#include <stdexcept>
#include <utility>

namespace Corvanth
{

ImageChain::ImageChain(ArtArchive* archive, std::string name, std::int32_t direction)
    : ArtResource(std::move(name)), m_archive(archive), m_direction(direction)
{
    if (!m_archive)
        ThrowNullPointerException("##variable");
}

void ImageChain::SetLayout(std::int32_t width, std::int32_t height, std::int32_t columns, std::int32_t rows)
{
    // Checked before any member changes, so a rejected layout leaves the old one whole. Zero is
    // allowed and gives a grid without cells.
    if (columns < 0 || rows < 0)
        ThrowArgumentOutOfRangeException("columns");
    m_width = width;
    m_height = height;
    m_columns = columns;
    m_rows = rows;
    m_frames.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), nullptr);
}

void ImageChain::SetFrame(Image* frame, std::int32_t column, std::int32_t row)
{
    if (!frame)
        ThrowNullPointerException("##variable");
    if (frame->GetWidth() != m_width || frame->GetHeight() != m_height)
        throw std::invalid_argument("frame: Size does not match the image chain's.");
    if (column < 0 || column >= m_columns || row < 0 || row >= m_rows)
        ThrowArgumentOutOfRangeException("column");
    // Rows are stored one after another: with 4 columns, column 1 of row 2 is entry 2 * 4 + 1 = 9.
    m_frames[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) +
             static_cast<std::size_t>(column)] = frame;
}

Image* ImageChain::GetFrame(std::int32_t column, std::int32_t row) const
{
    if (column < 0 || column >= m_columns || row < 0 || row >= m_rows)
        return nullptr;
    return m_frames[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) +
                    static_cast<std::size_t>(column)];
}

void ImageChain::Trace()
{
    // Reports the archive too, so a reachable chain keeps its archive alive.
    GC::AddRoot(m_archive);
    for (Image* frame : m_frames)
        GC::AddRoot(frame);
}

} // namespace Corvanth
