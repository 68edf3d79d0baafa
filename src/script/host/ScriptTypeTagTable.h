#pragma once
// The type tags of bound classes: a two-way map between tags and the objects they stand for,
// drawn from a Mersenne Twister with its standard seed so every run hands out the same tags.
// Tag 0 stands for no object and is never handed out; tags are never freed. Main thread.

#include "core/GCObject.h"

#include <cstdint>
#include <map>
#include <random>
#include <unordered_map>

namespace Corvanth::Script
{

class ScriptTypeTagTable : public virtual GCObject
{
public:
    ScriptTypeTagTable();

    std::uint32_t Allocate(GCObject* object);
    // Null for tag 0; a tag not in use throws.
    GCObject* Lookup(std::uint32_t tag) const;
    bool HasObject(GCObject* object) const;
    bool IsFree(std::uint32_t tag) const;

    void Trace() override;

protected:
    ~ScriptTypeTagTable() override = default;

private:
    std::unordered_map<std::uint32_t, GCObject*> m_objects;
    std::unordered_map<GCObject*, std::uint32_t> m_tags;
    std::mt19937 m_generator;
};

} // namespace Corvanth::Script
