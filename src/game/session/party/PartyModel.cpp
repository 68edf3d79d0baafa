/*
 * Keeps the party list that the server's records build up and announces its changes through
 * events. Adding and removing a member also moves the own player's creature into or out of the
 * party when the id turns out to be its own. The list or the flag is changed before its event is
 * raised, so a listener that reads the model sees the new state.
 */
#include "PartyModel.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/creatures/Player.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/world/SessionSprites.h"

#include <algorithm>

namespace Corvanth
{

PartyMember::PartyMember(ClientGameSession* session, std::uint8_t id, bool ownPlayer)
    : m_session(session), m_id(id), m_ownPlayer(ownPlayer)
{
    if (session == nullptr)
        ThrowNullPointerException("##variable");
}

std::u16string PartyMember::GetName() const
{
    return m_session->GetOnlinePlayerName(m_id);
}

Model::Player* PartyMember::GetPlayer() const
{
    // A sprite of another class under this key gives null, just as a missing one does.
    return dynamic_cast<Model::Player*>(m_session->GetSprites()->FindSprite("Player", m_id));
}

void PartyMember::Trace()
{
    GC::AddRoot(m_session);
}

PartyModel::PartyModel(ClientGameSession* session) : m_session(session)
{
    if (session == nullptr)
        ThrowNullPointerException("##variable");
}

PartyMember* PartyModel::GetMember(std::size_t index) const
{
    if (index >= m_members.size())
        ThrowArgumentOutOfRangeException("index");
    return m_members[index];
}

Model::Player* PartyModel::FindOwnPlayer(std::uint8_t id) const
{
    Model::Player* own = m_session->FindPlayer();
    // The sprite itself is compared, not a name, so the answer is null while there is no own
    // player or when the id leads to another sprite.
    return own != nullptr && m_session->GetSprites()->FindSprite("Player", id) == own ? own : nullptr;
}

void PartyModel::SetAccepting(bool accepting)
{
    if (m_accepting == accepting)
        return;
    m_accepting = accepting;
    EventArgs args;
    RaiseAcceptingChanged(args);
}

void PartyModel::AddMember(std::uint8_t id)
{
    Model::Player* own = FindOwnPlayer(id);
    // Joining comes first because it can throw; the list is then unchanged and no event has been
    // raised.
    if (own != nullptr)
        own->JoinParty(this);
    PartyMember* member = GC::New<PartyMember>(m_session, id, own != nullptr);
    m_members.push_back(member);
    PartyMemberEventArgs args(member);
    RaiseMemberAdded(args);
}

void PartyModel::RemoveMember(std::uint8_t id)
{
    // The entry is found first, so that a missing one leaves the own player in the party.
    const auto found = std::find_if(m_members.begin(), m_members.end(),
                                    [id](PartyMember* member) { return member->GetId() == id; });
    if (found == m_members.end())
        ThrowArgumentOutOfRangeException("id");
    if (Model::Player* own = FindOwnPlayer(id))
        own->LeaveParty();
    // Copied out before the erase, which makes the iterator invalid.
    PartyMember* member = *found;
    m_members.erase(found);
    PartyMemberEventArgs args(member);
    RaiseMemberRemoved(args);
}

void PartyModel::Clear()
{
    // RemoveMember takes the first entry with the id, so for 5, 7, 5 the first round removes the
    // front entry. Each round still shortens the list by one.
    while (!m_members.empty())
        RemoveMember(m_members.back()->GetId());
}

bool PartyModel::HasMember(std::uint8_t id) const
{
    return std::any_of(m_members.begin(), m_members.end(),
                       [id](PartyMember* member) { return member->GetId() == id; });
}

void PartyModel::RaiseAcceptingChanged(EventArgs& args)
{
    m_acceptingChanged.Raise(this, args);
}

void PartyModel::RaiseMemberAdded(PartyMemberEventArgs& args)
{
    m_memberAdded.Raise(this, args);
}

void PartyModel::RaiseMemberRemoved(PartyMemberEventArgs& args)
{
    m_memberRemoved.Raise(this, args);
}

void PartyModel::Trace()
{
    GC::AddRoot(m_session);
    for (PartyMember* member : m_members)
        GC::AddRoot(member);
    GC::TraceMember(m_acceptingChanged);
    GC::TraceMember(m_memberAdded);
    GC::TraceMember(m_memberRemoved);
}

} // namespace Corvanth
