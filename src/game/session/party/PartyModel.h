#pragma once
// The own player's party as the party window shows it: the members in arrival order (by their
// one-byte player ids) and whether the player accepts invitations. It changes only through the
// server's channels 37 and 48. Collectable; main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "game/model/creatures/Party.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Corvanth
{

class ClientGameSession;

namespace Model
{
class Player;
}

class PartyMember : public virtual GCObject
{
public:
    // A null session throws the argument-null error.
    PartyMember(ClientGameSession* session, std::uint8_t id, bool ownPlayer);

    // The id's name in the online table; empty when absent.
    virtual std::u16string GetName() const;
    virtual bool IsValid() const { return true; }
    // The "Player" sprite with the id, or null.
    virtual Model::Player* GetPlayer() const;
    virtual bool HasPlayer() const { return GetPlayer() != nullptr; }
    // Whether the sprite with the id was the own player when the entry was made.
    virtual bool IsOwnPlayer() const { return m_ownPlayer; }

    std::uint8_t GetId() const { return m_id; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(PartyMember); }

protected:
    ~PartyMember() override = default;

private:
    ClientGameSession* m_session;
    std::uint8_t m_id;
    bool m_ownPlayer;
};

class PartyMemberEventArgs : public EventArgs
{
public:
    explicit PartyMemberEventArgs(PartyMember* member) : m_member(member) {}
    PartyMember* GetMember() const { return m_member; }

private:
    PartyMember* m_member;
};

class PartyModel : public Model::Party
{
public:
    // A null session throws the argument-null error.
    explicit PartyModel(ClientGameSession* session);

    // An index at or past the count throws "index: Value out of range.".
    virtual PartyMember* GetMember(std::size_t index) const;
    virtual std::size_t GetCount() const { return m_members.size(); }
    virtual bool IsAccepting() const { return m_accepting; }
    // The creature's own join and leave calls; the list follows the server, not them.
    void OnMemberAdded(Model::Creature*) override {}
    void OnMemberRemoved(Model::Creature*) override {}

    virtual void RaiseAcceptingChanged(EventArgs& args);
    virtual void RaiseMemberAdded(PartyMemberEventArgs& args);
    virtual void RaiseMemberRemoved(PartyMemberEventArgs& args);

    // Raises AcceptingChanged only when the value changes.
    void SetAccepting(bool accepting);
    // The own player joins this party when the id is its own (InvalidOperationException when it
    // is in a party already); then a new entry, even for an id that is listed already.
    void AddMember(std::uint8_t id);
    // The first entry of the id ("id: Value out of range." when none, before anything changes);
    // the own player leaves the party when the id is its own.
    void RemoveMember(std::uint8_t id);
    // Removes the last member until none is left.
    void Clear();
    bool HasMember(std::uint8_t id) const;

    Event<PartyModel, EventArgs>& AcceptingChanged() { return m_acceptingChanged; }
    Event<PartyModel, PartyMemberEventArgs>& MemberAdded() { return m_memberAdded; }
    Event<PartyModel, PartyMemberEventArgs>& MemberRemoved() { return m_memberRemoved; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(PartyModel); }

protected:
    ~PartyModel() override = default;

private:
    // The "Player" sprite of the id when it is the own player, else null.
    Model::Player* FindOwnPlayer(std::uint8_t id) const;

    ClientGameSession* m_session;
    std::vector<PartyMember*> m_members;
    bool m_accepting = true;
    Event<PartyModel, EventArgs> m_acceptingChanged;
    Event<PartyModel, PartyMemberEventArgs> m_memberAdded;
    Event<PartyModel, PartyMemberEventArgs> m_memberRemoved;
};

} // namespace Corvanth
