#pragma once
// The named portrait views that one owner (an equipment or trading window) keeps, in the order
// they were added, and one event through which the owner passes on every view's change
// notification. Collectable; main thread.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

#include <string>
#include <vector>

namespace Corvanth
{

// What the list needs of a portrait view: the event it raises when its picture changes.
class PortraitViewSource : public virtual GCObject
{
public:
    virtual Event<GCObject, EventArgs>& GetChangedEvent() = 0;
};

class PortraitViewList : public virtual GCObject
{
public:
    struct Entry
    {
        std::string name;
        PortraitViewSource* view = nullptr;
    };

    // The owner is the sender of ViewChanged; null throws NullPointerException.
    explicit PortraitViewList(GCObject* owner);

    // An empty name adds nothing. Otherwise relays the view's changes, then appends the entry;
    // a view subscribed already throws "eventHandler: Already registered." and adds nothing.
    // A null view throws NullPointerException.
    void Add(std::string name, PortraitViewSource* view);
    const std::vector<Entry>& GetEntries() const { return m_entries; }

    // Raised with the owner as sender and the view's arguments unchanged.
    Event<GCObject, EventArgs> ViewChanged;

    std::size_t GetSize() const override { return sizeof(PortraitViewList); }
    std::size_t GetExternalSize() const override;
    void Trace() override;

protected:
    ~PortraitViewList() override = default;

private:
    void RelayChange(GCObject* sender, EventArgs& args);

    GCObject* m_owner;
    std::vector<Entry> m_entries;
};

} // namespace Corvanth
