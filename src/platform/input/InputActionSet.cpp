/*
 * Keeps a map from action name to hold count and value, and calls the virtual hooks only when an
 * action starts, ends or gets a different value. The map is updated before each hook runs, so a
 * hook that queries the set sees the new state. The hooks here do nothing.
 */
#include "InputActionSet.h"

#include "core/GC.h"

namespace Corvanth
{

InputActionSet::~InputActionSet() = default;

bool InputActionSet::IsActive(const std::string& name, GCObject*& value) const
{
    auto found = m_held.find(name);
    if (found == m_held.end())
    {
        value = nullptr;
        return false;
    }
    value = found->second.value;
    return true;
}

bool InputActionSet::Contains(const std::string& name) const
{
    return m_held.contains(name);
}

void InputActionSet::Press(const std::string& name, GCObject* value)
{
    // An existing entry is left as it is, so a second press raises the count to 2 and its value is
    // dropped.
    auto [entry, added] = m_held.try_emplace(name, HeldAction{1, value});
    if (!added)
    {
        ++entry->second.holdCount;
        return;
    }
    OnActivated(name, value);
}

void InputActionSet::Release(const std::string& name)
{
    auto found = m_held.find(name);
    if (found == m_held.end())
        return;
    // An action pressed twice needs two releases before it ends.
    if (--found->second.holdCount > 0)
        return;
    m_held.erase(found);
    OnDeactivated(name);
}

void InputActionSet::SetValue(const std::string& name, GCObject* value)
{
    auto found = m_held.find(name);
    if (found == m_held.end() || found->second.value == value)
        return;
    found->second.value = value;
    OnValueChanged(name, value);
}

void InputActionSet::ReleaseAll()
{
    // One at a time from the front: a handler may press or release other actions meanwhile.
    while (!m_held.empty())
    {
        // Copied because the erase destroys the key, while the handler still needs the name.
        std::string name = m_held.begin()->first;
        m_held.erase(m_held.begin());
        OnDeactivated(name);
    }
}

void InputActionSet::Trace()
{
    // The map holds plain pointers, so the values are reported to the collector here.
    for (auto& [name, action] : m_held)
        GC::AddRoot(action.value);
    GCObject::Trace();
}

void InputActionSet::OnValueChanged(const std::string&, GCObject*) {}

void InputActionSet::OnActivated(const std::string&, GCObject*) {}

void InputActionSet::OnDeactivated(const std::string&) {}

} // namespace Corvanth
