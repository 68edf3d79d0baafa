#pragma once
// The player's spell or skill use that the server has yet to judge: PerformAction adds one to
// the session when it sends the use (channel 15 or 16), and the next status line "You
// successfully ..." or "You fail to ..." tells it; the line itself shows in the toolbar's
// status area. A use waits until it is told, not only until its action ends: the cast step ends
// as its packet leaves, long before the answer comes. One use per caster waits at a time (a
// newer use takes the place of an untold one), so a server that never answers leaves at most
// one behind. Main thread.

#include "game/session/stage/ClientGameSession.h"

#include <optional>

namespace Corvanth
{

namespace Model
{
class Creature;
} // namespace Model

class PendingSkillUse final : public SkillUseListener
{
public:
    // Adds a use of the caster to the session's pending skill uses, dropping the caster's
    // earlier untold one. Null arguments throw the argument-null error.
    static PendingSkillUse* Start(ClientGameSession* session, Model::Creature* caster);

    // Told once: records the outcome and leaves the session's pending uses.
    void OnSkillUseResult(bool succeeded) override;

    Model::Creature* GetCaster() const { return m_caster; }
    // Empty until told.
    std::optional<bool> GetOutcome() const { return m_outcome; }

    PendingSkillUse(ClientGameSession* session, Model::Creature* caster);

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.PendingSkillUse"; }
    std::size_t GetSize() const override { return sizeof(PendingSkillUse); }

protected:
    ~PendingSkillUse() override = default;

private:
    ClientGameSession* m_session;
    Model::Creature* m_caster;
    std::optional<bool> m_outcome;
};

} // namespace Corvanth
