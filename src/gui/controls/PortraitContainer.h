#pragma once
// A named box around an equipment portrait area; the name shows in debug dumps of the tree.
// Collectable; main thread.

#include "gui/controls/Container.h"

#include <string>

namespace Corvanth
{

class PortraitContainer : public Container
{
public:
    PortraitContainer(Element* parent, std::string name);

    const std::string& GetName() const { return m_name; }
    std::string_view GetTypeName() const override;
    // The name, exactly.
    std::u16string GetDebugText() const override;

    std::size_t GetSize() const override { return sizeof(PortraitContainer); }
    std::size_t GetExternalSize() const override;

protected:
    ~PortraitContainer() override = default;

private:
    std::string m_name;
};

} // namespace Corvanth
