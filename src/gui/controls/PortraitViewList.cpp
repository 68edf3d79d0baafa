/*
 * Keeps one owner's named portrait views and turns each view's change event into a single
 * ViewChanged event, so listeners subscribe once, whichever view changed.
 */
#include "gui/controls/PortraitViewList.h"

#include "core/Exceptions.h"
#include "core/GC.h"

#include <utility>

namespace Corvanth
{

PortraitViewList::PortraitViewList(GCObject* owner) : m_owner(owner)
{
    if (owner == nullptr)
        ThrowNullPointerException("##variable");
}

void PortraitViewList::Add(std::string name, PortraitViewSource* view)
{
    if (name.empty())
        return;
    if (view == nullptr)
        ThrowNullPointerException("##variable");
    view->GetChangedEvent().Subscribe<&PortraitViewList::RelayChange>(this);
    m_entries.push_back(Entry{std::move(name), view});
}

void PortraitViewList::RelayChange(GCObject*, EventArgs& args)
{
    ViewChanged.Raise(m_owner, args);
}

std::size_t PortraitViewList::GetExternalSize() const
{
    std::size_t size = m_entries.capacity() * sizeof(Entry);
    for (const Entry& entry : m_entries)
        size += entry.name.capacity();
    return size;
}

void PortraitViewList::Trace()
{
    // The owner and the views are held as plain pointers, so they are reported here together with
    // the event; otherwise the collector could free them while the list still uses them.
    GC::AddRoot(m_owner);
    for (const Entry& entry : m_entries)
        GC::AddRoot(entry.view);
    GC::TraceMember(ViewChanged);
}

} // namespace Corvanth
