#pragma once
// The box into which a portrait view puts its layered part pictures. It is never hit, nor is
// anything inside it, so the paperdoll is display only and the mouse reaches what lies behind.
// Collectable; main thread.

#include "gui/controls/Container.h"

namespace Corvanth
{

class PortraitViewContainer : public Container
{
public:
    explicit PortraitViewContainer(Element* parent);

    std::string_view GetTypeName() const override;
    std::size_t GetSize() const override { return sizeof(PortraitViewContainer); }

protected:
    ~PortraitViewContainer() override = default;
};

} // namespace Corvanth
