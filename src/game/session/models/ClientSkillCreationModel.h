#pragma once
// The standard creation window's model for a crafting skill: each creation sends the command
// bytes of one recipe of the creation data's "Entries" array as a whole channel-16 payload; the answer
// comes through OnSkillUseResult (SecondResult on success, FirstResult on failure), and Complete
// closes the window. Collectable; main thread only.

#include "game/session/stage/ClientGameSession.h"
#include "net/models/DataCreationRequest.h"
#include "net/wire/GameChannels.h"

namespace Corvanth
{

class NetworkClient;
class StorageObject;

class ClientSkillCreationModel final : public DataCreationRequest, public SkillUseListener
{
public:
    static constexpr std::uint8_t kChannel = kChannelUseSkill;
    // The array the creation windows list, so that entry i of the list is recipe i here.
    static constexpr const char* kRecipesKey = "Entries";

    // A null session, client or skill throws the argument-null error.
    ClientSkillCreationModel(GameSession* session, NetworkClient* client, StorageObject* skill);

    // Sends recipe i's code; a code that is not hexadecimal sends nothing and writes one line on
    // standard error. An index past the array throws the argument-range error.
    void Execute(std::int32_t value) override;
    void OnSkillUseResult(bool succeeded) override;

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientSkillCreationModel); }

protected:
    ~ClientSkillCreationModel() override = default;

private:
    NetworkClient* m_client;
    StorageObject* m_skill;
};

} // namespace Corvanth
