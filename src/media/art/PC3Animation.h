#pragma once
// The animations of a PC3 archive and the transform matrices their frames use, as read from its
// animation member while the archive loads; read only afterwards.

#include "data/stream/Stream.h"
#include "ArtResource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Corvanth
{

class ArtArchive;

// Index 0 is the identity; the file's i-th matrix has index i + 1.
class FrameMatrixTable : public virtual GCObject
{
public:
    FrameMatrixTable();

    void Append(const Matrix4& matrix) { m_matrices.push_back(matrix); }
    std::size_t GetCount() const { return m_matrices.size(); }
    const Matrix4& Get(std::size_t index) const { return m_matrices.at(index); }

    std::string_view GetTypeName() const override { return "frame matrix table"; }
    std::size_t GetSize() const override { return sizeof(FrameMatrixTable); }
    std::size_t GetExternalSize() const override { return m_matrices.capacity() * sizeof(Matrix4); }

protected:
    ~FrameMatrixTable() override = default;

private:
    std::vector<Matrix4> m_matrices;
};

struct PC3AnimationFrame
{
    std::uint32_t image = 0;
    std::uint32_t matrix = 0;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    std::string event;
    ArtFrameExtra extra;
    std::int32_t value = 0;
};

class PC3Animation final : public ArtAnimation
{
public:
    // Reads one animation record. A null matrix table or archive throws the argument-null error; a
    // matrix index past the table's end throws FileException "Bad matrix index.".
    PC3Animation(std::string name, Stream& stream, FrameMatrixTable* matrices, ArtArchive* archive);

    float GetFrameRate() const override { return m_frameRate; }
    const std::string& GetImageChainName() const override { return m_imageChainName; }
    std::uint32_t GetFrameCount() const override { return static_cast<std::uint32_t>(m_frames.size()); }
    Matrix4 GetFrameMatrix(std::uint32_t frame) const override;
    std::uint32_t GetFrameImage(std::uint32_t frame) const override { return m_frames.at(frame).image; }
    void GetFrameOffset(std::uint32_t frame, float& x, float& y) const override;
    std::string GetFrameEvent(std::uint32_t frame) const override { return m_frames.at(frame).event; }
    ArtFrameExtra GetFrameExtra(std::uint32_t frame) const override { return m_frames.at(frame).extra; }
    std::int32_t GetFrameValue(std::uint32_t frame) const override { return m_frames.at(frame).value; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "PC3 animation"; }
    std::size_t GetSize() const override { return sizeof(PC3Animation); }
    std::size_t GetExternalSize() const override { return m_frames.capacity() * sizeof(PC3AnimationFrame); }

private:
    ~PC3Animation() override = default;

    ArtArchive* m_archive;
    FrameMatrixTable* m_matrices;
    float m_frameRate = 0.0f;
    std::vector<PC3AnimationFrame> m_frames;
    std::string m_imageChainName;
};

} // namespace Corvanth
