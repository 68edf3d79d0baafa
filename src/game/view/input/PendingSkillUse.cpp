/*
 * Keeps a sent use in the session's list until its result arrives. Start clears out the caster's
 * earlier use before adding the new one, and the result removes the use again.
 */
#include "PendingSkillUse.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/creatures/Creature.h"

#include <vector>

namespace Corvanth
{

PendingSkillUse::PendingSkillUse(ClientGameSession* session, Model::Creature* caster)
    : m_session(session), m_caster(caster)
{
    if (session == nullptr)
        ThrowNullPointerException("session");
    if (caster == nullptr)
        ThrowNullPointerException("caster");
}

PendingSkillUse* PendingSkillUse::Start(ClientGameSession* session, Model::Creature* caster)
{
    auto* use = GC::New<PendingSkillUse>(session, caster);
    // Collected first and removed afterwards, since removing during the walk could change the list
    // being walked.
    std::vector<SkillUseListener*> earlier;
    for (SkillUseListener* listener : session->GetPendingSkillUses())
        if (auto* pending = dynamic_cast<PendingSkillUse*>(listener);
            pending != nullptr && pending->m_caster == caster)
            earlier.push_back(listener);
    for (SkillUseListener* listener : earlier)
        session->RemovePendingSkillUse(listener);
    session->AddPendingSkillUse(use);
    return use;
}

void PendingSkillUse::OnSkillUseResult(bool succeeded)
{
    // A second result is ignored; the first outcome stands.
    if (m_outcome.has_value())
        return;
    m_outcome = succeeded;
    m_session->RemovePendingSkillUse(this);
}

void PendingSkillUse::Trace()
{
    SkillUseListener::Trace();
    // Raw pointers, so the collector learns of them only here.
    GC::AddRoot(m_session);
    GC::AddRoot(m_caster);
}

} // namespace Corvanth
