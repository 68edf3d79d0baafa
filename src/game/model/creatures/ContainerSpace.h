#pragma once
// The space of an open container: always 4 columns of 16 rows of blank cells, whatever it holds.
// Collectable; main thread only.

#include "world/spaces/GridSpace.h"

namespace Corvanth::Model
{

class ContainerSpace : public GridSpace
{
public:
    static constexpr std::int32_t kColumns = 4;
    static constexpr std::int32_t kRows = 16;

    ContainerSpace();

    std::string_view GetTypeName() const override { return "Corvanth.ContainerSpace"; }
    std::size_t GetSize() const override { return sizeof(ContainerSpace); }

protected:
    ~ContainerSpace() override = default;
};

// By the run-time type; false for null.
bool IsContainerSpace(const SpriteLocation* space);

} // namespace Corvanth::Model
