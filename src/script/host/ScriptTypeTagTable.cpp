/*
 * Gives each object a distinct number and finds the object again from it. An allocation enters the
 * pair in both maps, which must stay in step; the reserved number 0 stands in the tag map alone.
 */
#include "script/host/ScriptTypeTagTable.h"

#include "core/Exceptions.h"
#include "core/GC.h"

#include <stdexcept>

namespace Corvanth::Script
{

namespace
{

constexpr std::uint32_t kWholeDrawRange = 1073741823u;
constexpr std::uint64_t kMaxTagsInUse = 4294967295u;

} // namespace

ScriptTypeTagTable::ScriptTypeTagTable() : m_generator(5489u)
{
    // Occupying 0 makes the draw loop reject it as taken and lets Lookup return null for it
    // instead of throwing.
    m_objects.emplace(0u, nullptr);
}

std::uint32_t ScriptTypeTagTable::Allocate(GCObject* object)
{
    if (object == nullptr)
        ThrowNullPointerException("##variable");
    // Ensures that a free number remains, since the loop below ends only when it finds one.
    if (m_objects.size() >= kMaxTagsInUse)
        throw RuntimeException("Cannot allocate new numbers!");
    if (m_tags.count(object) != 0)
        throw std::invalid_argument("o: Already has a number.");
    // Small tags first: the range widens fourfold after each collision until draws are whole.
    std::uint64_t range = 128;
    std::uint32_t tag = 0;
    for (;;)
    {
        const std::uint32_t draw = static_cast<std::uint32_t>(m_generator());
        // A draw of 700 gives 60 at range 128 and 188 at range 512. After twelve collisions the
        // range is 2147483648, past the limit, and draws are used unreduced.
        tag = range < kWholeDrawRange ? static_cast<std::uint32_t>(draw % range) : draw;
        if (m_objects.count(tag) == 0)
            break;
        if (range < kWholeDrawRange)
            range *= 4;
    }
    m_objects.emplace(tag, object);
    m_tags.emplace(object, tag);
    return tag;
}

GCObject* ScriptTypeTagTable::Lookup(std::uint32_t tag) const
{
    auto found = m_objects.find(tag);
    if (found == m_objects.end())
        throw std::invalid_argument("number: Number is currently free.");
    return found->second;
}

bool ScriptTypeTagTable::HasObject(GCObject* object) const
{
    return m_tags.count(object) != 0;
}

bool ScriptTypeTagTable::IsFree(std::uint32_t tag) const
{
    return m_objects.count(tag) == 0;
}

void ScriptTypeTagTable::Trace()
{
    // Rooting the objects keeps their addresses from being reused while they serve as keys in
    // m_tags.
    for (const auto& [tag, object] : m_objects)
        GC::AddRoot(object);
}

} // namespace Corvanth::Script
