/*
 * Turns requests for animations and image chains into section lookups and builds the object from
 * the section's payload. Both loaders find the section, construct from its bytes and only then
 * drop it, so a constructor that throws leaves the section in the database. Finished chains are
 * kept in m_builtChains, because a dropped section cannot be found again.
 */
#include "PC2Archive.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/vfs/Path.h"
#include "media/animation/AnimationGraph.h"
#include "PC2Animation.h"
#include "PC2ImageChain.h"
#include "media/animation/TransitionTable.h"

#include <utility>

namespace Corvanth
{

namespace
{

constexpr const char* kAnimationPrefix = "ANIM";
constexpr const char* kDirectionInfix = "DIR";

// The section name without the "ANIM" it begins with.
std::string AnimationName(const std::string& sectionName)
{
    return sectionName.compare(0, 4, kAnimationPrefix) == 0 ? sectionName.substr(4) : sectionName;
}

} // namespace

PC2Archive::PC2Archive(const RefPtr<Path>& path, std::string name)
    : ArtArchive(std::move(name)), m_database(path), m_graph(GC::New<EmptyAnimationGraph>()),
      m_transitions(GC::New<TransitionTable>())
{
}

PC2Archive::~PC2Archive() = default;

ArtAnimation* PC2Archive::LoadAnimation(const std::string& name)
{
    const PC2Section* section = m_database.FindSection(kAnimationPrefix + name);
    if (!section)
        return nullptr;
    const std::span<const std::uint8_t> payload = section->GetPayload();
    auto* animation = GC::New<PC2Animation>(payload.data(), AnimationName(section->name), payload.size());
    // The payload span points into the section's buffer, so the section may go only after the
    // constructor has read it.
    m_database.DropSection(section);
    return animation;
}

ImageChain* PC2Archive::LoadImageChain(const std::string& name, std::int32_t direction, std::int32_t)
{
    if (name.compare(0, 4, kAnimationPrefix) == 0)
        return nullptr;
    const std::string sectionName = name + kDirectionInfix + std::to_string(direction);
    // A scan rather than a map lookup, since NamesMatch compares only the first 24 characters and
    // a longer request must still find its stored name.
    for (const auto& [builtName, chain] : m_builtChains)
        if (PC2Database::NamesMatch(sectionName, builtName))
            return chain;
    const PC2Section* section = m_database.FindSection(sectionName);
    if (!section)
        return nullptr;
    const std::span<const std::uint8_t> payload = section->GetPayload();
    auto* chain = GC::New<PC2ImageChain>(this, section->name, direction, payload.data(), payload.size());
    m_builtChains[section->name] = chain;
    m_database.DropSection(section);
    return chain;
}

void PC2Archive::Trace()
{
    ArtArchive::Trace();
    GC::AddRoot(m_graph);
    GC::AddRoot(m_transitions);
    // The map holds plain pointers, so the chains must be reported here to stay alive.
    for (const auto& [name, chain] : m_builtChains)
        GC::AddRoot(chain);
}

} // namespace Corvanth
