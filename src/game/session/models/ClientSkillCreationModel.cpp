/*
 * Turns a recipe index into the command bytes stored for that recipe and sends them. The recipes
 * are looked up in the skill's data at each Execute, and the outcome arrives later through
 * OnSkillUseResult.
 */
#include "ClientSkillCreationModel.h"

#include "RecipeCode.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/EmbedArray.h"
#include "data/storage/StorageObject.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/opacket.h"

#include <cstdio>

namespace Corvanth
{

ClientSkillCreationModel::ClientSkillCreationModel(GameSession* session, NetworkClient* client, StorageObject* skill)
    : DataCreationRequest(session, skill), m_client(client), m_skill(skill)
{
    if (client == nullptr)
        ThrowNullPointerException("client");
}

void ClientSkillCreationModel::Execute(std::int32_t value)
{
    const EmbedArray recipes(m_skill, kRecipesKey);
    // Valid values run from 0 to Count() - 1, so an empty array refuses every value.
    if (value < 0 || static_cast<std::uint32_t>(value) >= recipes.Count())
        ThrowArgumentOutOfRangeException("value");
    std::vector<std::uint8_t> bytes;
    if (!DecodeRecipeCode(recipes.At(static_cast<std::uint32_t>(value)), bytes))
    {
        std::fprintf(stderr, "skill creation: recipe %d has no hexadecimal code; nothing sent.\n", value);
        return;
    }
    opacket packet(kChannel);
    // No sub-code is written first: the decoded bytes are the entire payload and must already
    // contain it.
    packet.WriteBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    NetworkClient::Send(m_client, packet);
}

void ClientSkillCreationModel::OnSkillUseResult(bool succeeded)
{
    OnResult(succeeded);
}

void ClientSkillCreationModel::Trace()
{
    DataCreationRequest::Trace();
    GC::AddRoot(m_client);
    // Execute still reads the skill long after construction, so it is kept alive here.
    GC::AddRoot(m_skill);
}

} // namespace Corvanth
