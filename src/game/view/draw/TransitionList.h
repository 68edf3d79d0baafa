#pragma once
// A cross-fading set of items with one current item: the current one fades in, every other one
// fades out and leaves the list once it is invisible. The hover panel and the tutorial overlay
// draw their entries in list order, so the current item, moved last, lies on top. Collectable;
// main thread.

#include "core/GCObject.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace Corvanth
{

class TransitionList : public virtual GCObject
{
public:
    struct Entry
    {
        GCObject* item = nullptr;
        // 0 invisible, 1 fully shown.
        float fade = 0.0f;
    };

    TransitionList() = default;

    // Null only clears the current item. A listed item moves to the end and keeps its fade; a
    // new one joins at the end with fade 0.
    void SetCurrent(GCObject* item);
    GCObject* GetCurrent() const { return m_current; }
    // Moves every fade on by the time step in seconds; 0 seconds of delay switches at once.
    void Advance(float timeStep);
    // Seconds of a whole fade; "delay: Must be non-negative." for a negative one.
    void SetDelay(float delay);
    float GetDelay() const { return m_delay; }

    std::size_t GetCount() const { return m_entries.size(); }
    // "index: Value out of range." at or past the count.
    GCObject* GetItem(std::size_t index) const;
    float GetProgress(std::size_t index) const;
    const std::vector<Entry>& GetEntries() const { return m_entries; }

    std::string_view GetTypeName() const override { return "TransitionList"; }
    std::size_t GetSize() const override { return sizeof(TransitionList); }
    std::size_t GetExternalSize() const override { return m_entries.capacity() * sizeof(Entry); }
    void Trace() override;

protected:
    ~TransitionList() override = default;

    // Hooks of an item's life in the list; nothing here.
    virtual void OnAdded(GCObject*) {}
    virtual void OnChanged(GCObject*) {}
    virtual void OnVisited(GCObject*) {}
    virtual void OnRemoved(GCObject*) {}

private:
    std::vector<Entry> m_entries;
    GCObject* m_current = nullptr;
    float m_delay = 0.0f;
};

} // namespace Corvanth
