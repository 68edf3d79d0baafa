#pragma once
// The frames of one image chain of an archive, for one facing direction: images of one size laid
// out in rows. Loading may run on the art worker; finishing (texture upload) runs on the main
// thread, which alone reads the frames afterwards.

#include "ArtResource.h"

#include <cstdint>
#include <vector>

namespace Corvanth
{

class ArtArchive;
class Image;

class ImageChain : public ArtResource
{
public:
    // Decodes the frames; may run off the main thread.
    virtual void Load() {}
    // Completes a load on the main thread (texture upload).
    virtual void Finish() {}
    virtual bool IsLoaded() const { return false; }

    // Replaces the frames by columns x rows empty entries.
    void SetLayout(std::int32_t width, std::int32_t height, std::int32_t columns, std::int32_t rows);
    // Null throws the argument-null error; a frame of another size "frame: Size does not match the
    // image chain's.".
    void SetFrame(Image* frame, std::int32_t column, std::int32_t row);
    // Null outside the grid or where no frame was set.
    Image* GetFrame(std::int32_t column, std::int32_t row) const;

    ArtArchive* GetArchive() const { return m_archive; }
    std::int32_t GetDirection() const { return m_direction; }
    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    std::int32_t GetColumns() const { return m_columns; }
    std::int32_t GetRows() const { return m_rows; }
    bool HasRow(std::int32_t row) const { return row >= 0 && row < m_rows; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "image chain"; }
    std::size_t GetSize() const override { return sizeof(ImageChain); }

protected:
    // A null archive throws the argument-null error.
    ImageChain(ArtArchive* archive, std::string name, std::int32_t direction);
    ~ImageChain() override = default;

private:
    ArtArchive* m_archive;
    std::int32_t m_direction;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
    std::vector<Image*> m_frames;
};

} // namespace Corvanth
