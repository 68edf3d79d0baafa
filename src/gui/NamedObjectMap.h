#pragma once
// Collectable objects kept by name for the rest of the client ("Net", "ActiveToolTip", window
// monitors). Reading a missing name inserts an empty entry; users cast the value to the type they
// expect. Every value stays alive as long as the map's owner. Main thread only.

#include "core/GCObject.h"

#include <map>
#include <string>

namespace Corvanth
{

class NamedObjectMap : public virtual GCObject
{
public:
    GCObject*& operator[](const std::string& name) { return m_namedObjects[name]; }
    std::map<std::string, GCObject*>& GetNamedObjects() { return m_namedObjects; }
    const std::map<std::string, GCObject*>& GetNamedObjects() const { return m_namedObjects; }
    void ClearNamedObjects() { m_namedObjects.clear(); }

    void Trace() override;

protected:
    NamedObjectMap() = default;
    ~NamedObjectMap() override = default;

private:
    std::map<std::string, GCObject*> m_namedObjects;
};

} // namespace Corvanth
