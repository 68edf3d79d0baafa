#pragma once
// The PC2 art archive: a database of named sections, one per image chain and direction
// ("<chain>DIR<n>") and one per animation ("ANIM<name>"). The database opens on the first
// request; each section is read once and turned into a chain or animation. Requests come from the
// main thread and the art worker; the archive's mutex serialises them.

#include "ArtArchive.h"
#include "PC2Database.h"

#include <cstdint>
#include <map>
#include <string>

namespace Corvanth
{

class AnimationGraph;
class Path;
class TransitionTable;

class PC2Archive final : public ArtArchive
{
public:
    // Nothing is read here; a null path throws the argument-null error.
    PC2Archive(const RefPtr<Path>& path, std::string name);

    std::uint32_t GetDirectionCount() const override { return 8; }
    AnimationGraph* GetAnimationGraph() override { return m_graph; }
    TransitionTable* GetTransitionTable() override { return m_transitions; }
    // The animation of section "ANIM<name>", or null; database and payload errors pass on.
    ArtAnimation* LoadAnimation(const std::string& name) override;
    // The chain of section "<name>DIR<direction>" (any season), or null; names beginning with
    // "ANIM" give null without reading the file. A section whose payload fails stays readable, so
    // the next request fails the same way. Its section is read once: a later request under
    // another season (which the base caches apart) gets the chain built then.
    ImageChain* LoadImageChain(const std::string& name, std::int32_t direction, std::int32_t season) override;

    const PC2Database& GetDatabase() const { return m_database; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "PC2 archive"; }
    std::size_t GetSize() const override { return sizeof(PC2Archive); }

private:
    ~PC2Archive() override;

    PC2Database m_database;
    AnimationGraph* m_graph;
    TransitionTable* m_transitions;
    std::map<std::string, ImageChain*> m_builtChains;
};

} // namespace Corvanth
