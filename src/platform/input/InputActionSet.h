#pragma once
// The named input actions that are held right now (a key or button bound to a game action is
// down), with a hold count for overlapping holds of the same action and one value per action.
// Derived classes hear when an action starts, ends or changes its value. Main thread only.

#include "core/GCObject.h"

#include <map>
#include <string>

namespace Corvanth
{

class InputActionSet : public virtual GCObject
{
public:
    // True and the value when the action is held; false and null otherwise.
    bool IsActive(const std::string& name, GCObject*& value) const;
    bool Contains(const std::string& name) const;

    // A further press of a held action only counts; its value stays.
    void Press(const std::string& name, GCObject* value = nullptr);
    // The release that ends the last hold removes the action. Unheld actions are ignored.
    void Release(const std::string& name);
    // Only for a held action whose value differs (by identity).
    void SetValue(const std::string& name, GCObject* value);
    // Ends every action, whatever its count, in name order.
    void ReleaseAll();

    // Marks the value of every held action.
    void Trace() override;
    std::size_t GetSize() const override { return sizeof(InputActionSet); }

protected:
    InputActionSet() = default;
    ~InputActionSet() override;

    virtual void OnValueChanged(const std::string& name, GCObject* value);
    virtual void OnActivated(const std::string& name, GCObject* value);
    virtual void OnDeactivated(const std::string& name);

private:
    friend class GC;

    struct HeldAction
    {
        int holdCount = 0;
        GCObject* value = nullptr;
    };

    std::map<std::string, HeldAction> m_held;
};

} // namespace Corvanth
