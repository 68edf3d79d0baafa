#pragma once
// The items a quick-access zone shows, each with a weight from 0 to 1: the current one fades in
// while the others fade out and are dropped at 0. Each entry also keeps the image and blitter
// the zone made for it, so that a fading item is not asked for them every frame. Collectable;
// main thread.

#include "core/GCObject.h"

#include <cstddef>
#include <list>

namespace Corvanth
{

class Image;
class QuickAccessItem;
class RenderOperation;

class ItemFader : public virtual GCObject
{
public:
    struct Entry
    {
        QuickAccessItem* item = nullptr;
        float weight = 0.0f;
        // Made by the zone on first use; dropped when the item changes.
        RenderOperation* blitter = nullptr;
        Image* image = nullptr;
    };

    // The item (listed at weight 0 when new, moved to the end when listed) becomes current; null
    // leaves none. Immediate puts the current one at 1 and every other at 0 at once; entries at 0
    // stay listed until the next Advance.
    void SetCurrent(QuickAccessItem* item, bool immediate);
    // The current entry rises by timeStep / duration up to 1, the others fall as much and are
    // dropped at 0; a duration of 0 moves them all the way.
    void Advance(float timeStep);
    bool IsAnimating() const;

    float GetDuration() const { return m_duration; }
    // std::out_of_range "delay: Must be non-negative." for a negative value.
    void SetDuration(float seconds);
    // While set, the others keep their weights until the current one is at 1.
    bool GetWait() const { return m_wait; }
    void SetWait(bool wait) { m_wait = wait; }

    std::size_t GetCount() const { return m_entries.size(); }
    QuickAccessItem* GetCurrent() const { return m_current; }
    // From the oldest; ArgumentOutOfRangeException at or past the count.
    QuickAccessItem* GetItem(std::size_t index);
    Entry& GetEntry(std::size_t index);
    std::list<Entry>& GetEntries() { return m_entries; }

    std::string_view GetTypeName() const override { return "ItemFader"; }
    std::size_t GetSize() const override { return sizeof(ItemFader); }
    std::size_t GetExternalSize() const override
    {
        return m_entries.size() * (sizeof(Entry) + 2 * sizeof(void*));
    }
    void Trace() override;

protected:
    ~ItemFader() override = default;

    virtual void OnItemAdded(QuickAccessItem* item);
    virtual void OnWeightChanged(QuickAccessItem* item);
    virtual void OnItemUpdate(QuickAccessItem* item);
    virtual void OnItemRemoved(QuickAccessItem* item);

private:
    Entry* Find(const QuickAccessItem* item);

    bool m_wait = false;
    std::list<Entry> m_entries;
    QuickAccessItem* m_current = nullptr;
    float m_duration = 0.0f;
};

} // namespace Corvanth
