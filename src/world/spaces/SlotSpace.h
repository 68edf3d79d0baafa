#pragma once
// A space of exactly one tile over a blank tile map of (0, 0, 1, 1): the base of equipment slots.
// Announces every item that enters or leaves it. Main thread only.

#include "GridSpace.h"

#include <cstddef>
#include <string_view>

namespace Corvanth
{

class SlotSpace : public GridSpace
{
public:
    SlotSpace();

    Event<SlotSpace, SpriteEventArgs>& ContentsChanged() { return m_contentsChanged; }
    virtual void OnContentsChanged(SpriteEventArgs& args);

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.SlotSpace"; }
    std::size_t GetSize() const override { return sizeof(SlotSpace); }

protected:
    ~SlotSpace() override = default;

private:
    Event<SlotSpace, SpriteEventArgs> m_contentsChanged;
};

} // namespace Corvanth
