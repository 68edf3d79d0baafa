#pragma once
// An action object the lower game toolbar offers to other windows: a text the toolbar shows, an
// active state, the creature it follows and what it does when run. Kept by the toolbar's form
// as a tag value. Collectable; main thread.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/TagValue.h"

#include <string>

namespace Corvanth
{

namespace Model
{
class Creature;
}

class ToolbarAction : public TagValue
{
public:
    using ChangedEvent = Event<ToolbarAction, EventArgs>;

    virtual const std::u16string& GetText() const = 0;
    virtual bool IsActive() const = 0;
    // The player creature to follow, or null.
    virtual void Bind(Model::Creature* player) = 0;
    virtual void Run() = 0;
    // Raises Changed with the action as sender.
    virtual void RaiseChanged(EventArgs& args);

    ChangedEvent& Changed() { return m_changed; }

    void Trace() override;

protected:
    ~ToolbarAction() override = default;

private:
    ChangedEvent m_changed;
};

} // namespace Corvanth
