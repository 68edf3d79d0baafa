#pragma once
// The relation tags the game view gives the session: the crime, guild, religion and bot tags
// that the server packs into a creature's "Internal Velmor Alignment Byte". Collectable; main
// thread.

#include "game/model/creatures/RelationTagSource.h"

namespace Corvanth
{

class AlignmentTagSource final : public Model::RelationTagSource
{
public:
    // A null target or list throws the argument-null error; the viewer does not matter.
    void GetRelationTags(Model::Creature* target, Model::Creature* viewer, std::vector<std::string>& tags) override;
    void GetRelationTags(Model::Creature* target, std::vector<std::string>* tags);

    std::string_view GetTypeName() const override { return "Corvanth.AlignmentTagSource"; }
    std::size_t GetSize() const override { return sizeof(AlignmentTagSource); }

protected:
    ~AlignmentTagSource() override = default;
};

} // namespace Corvanth
