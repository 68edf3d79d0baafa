/*
 * Keeps a least-recently-used cache: the list holds the entries with the latest at the front, and
 * the map finds an entry's list node by its text. Both must change together.
 */
#include "game/view/controls/ColorizationBlitters.h"

#include "core/GC.h"
#include "data/vfs/NestedFileSystem.h"
#include "gui/GuiManager.h"
#include "platform/gl/BlitManager.h"
#include "platform/math/Matrix4.h"

namespace Corvanth
{

RenderOperation* ColorizationBlitters::Get(GuiManager* manager, std::string_view text)
{
    const std::string key(text);
    if (auto found = m_index.find(key); found != m_index.end())
    {
        // Splicing relinks the node without copying it, so the iterator stored in the index stays
        // valid.
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        return found->second->operation;
    }
    RefPtr<NestedFileSystem> files;
    if (manager->GetFileSystem())
        files = MakeRef<NestedFileSystem>(manager->GetFileSystem());
    RenderOperation* operation = BlitManager::Instance().GetStyleOperation(files.Get(), Matrix4::Identity(), text);
    m_entries.push_front(Entry{key, operation});
    m_index[key] = m_entries.begin();
    if (m_entries.size() > kCapacity)
    {
        // The index goes first, since its key is read from the entry about to be popped.
        m_index.erase(m_entries.back().text);
        m_entries.pop_back();
    }
    return operation;
}

void ColorizationBlitters::Trace()
{
    for (Entry& entry : m_entries)
        GC::AddRoot(entry.operation);
}

} // namespace Corvanth
