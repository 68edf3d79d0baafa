// The skill creation and scribery models: the recipe codes and copy requests that the recording
// server receives, and the answers they raise.

#include "core/GC.h"
#include "data/storage/EmbedArray.h"
#include "game/session/models/ClientScriberyModel.h"
#include "game/session/models/ClientSkillCreationModel.h"
#include "game/session/models/RecipeCode.h"
#include "game/session/support/ItemSessionTest.h"
#include "net/wire/GameChannels.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Drives the two crafting models directly and checks them from both ends: the payloads they put on
// the use-skill channel, and the events they raise when an answer is handed to OnSkillUseResult. A
// counter subscribes to both result events of a request and writes each one down as a word, so a
// list comparison shows which event came, how often and in what order. ClearSent runs before the
// requests under test, so the recorded payloads belong to them alone.
class ResultCounter : public virtual GCObject
{
public:
    void Watch(CreationRequest* request)
    {
        request->FirstResult().Subscribe<&ResultCounter::OnFailed>(this);
        request->SecondResult().Subscribe<&ResultCounter::OnSucceeded>(this);
    }
    void OnFailed() { results.push_back("failed"); }
    void OnSucceeded() { results.push_back("succeeded"); }
    std::vector<std::string> results;
};

class CraftingModelsTest : public ItemSessionTest
{
protected:
    // Creation data whose "Entries" hold the codes given.
    StorageObject* Skill(const std::vector<std::string>& codes)
    {
        StorageObject* skill = storage->CreateObject(nullptr);
        const EmbedArray recipes(skill, ClientSkillCreationModel::kRecipesKey);
        // The array is described by its length key as well as its elements, so the length is
        // written even for an empty list of codes.
        skill->SetInteger(recipes.LengthKey(), static_cast<std::int64_t>(codes.size()));
        for (std::size_t i = 0; i < codes.size(); ++i)
        {
            StorageObject* recipe = storage->CreateObject(nullptr);
            recipe->SetString("Code", codes[i]);
            skill->SetEmbed(std::string(ClientSkillCreationModel::kRecipesKey) + "[" + std::to_string(i) + "]", recipe);
        }
        return skill;
    }
};

TEST_F(CraftingModelsTest, RecipeCodesAreSentAsTheWholePayload)
{
    // Two good codes and three bad ones: "2B0A03" is hex 2B, 0A, 03 and so 43, 10, 3, and lower
    // case digits are read too. "2B0" has an odd digit, "2G0A" a letter that is not hex, and the
    // last is empty.
    auto* model = GC::New<ClientSkillCreationModel>(session, service->GetClient(),
                                                    Skill({"2B0A03", "2b0aff", "2B0", "2G0A", ""}));
    ClearSent();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i)
        model->Execute(i);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(SentOn(kChannelUseSkill), (std::vector<Bytes>{{43, 10, 3}, {43, 10, 255}}));
    // Each of the three refused codes writes one line and sends nothing, while an index past the
    // last recipe throws.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 3) << written;
    EXPECT_THROW(model->Execute(5), ArgumentOutOfRangeException);

    // The vector starts filled, so finding it empty proves that a failed decode clears its output.
    std::vector<std::uint8_t> bytes{1};
    EXPECT_FALSE(DecodeRecipeCode(nullptr, bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(CraftingModelsTest, AnswersRaiseOneResultEachAndCompleteCloses)
{
    auto* model = GC::New<ClientSkillCreationModel>(session, service->GetClient(), Skill({}));
    auto* counter = GC::New<ResultCounter>();
    counter->Watch(model);
    model->OnSkillUseResult(false);
    EXPECT_EQ(counter->results, (std::vector<std::string>{"failed"}));
    model->OnSkillUseResult(true);
    EXPECT_EQ(counter->results, (std::vector<std::string>{"failed", "succeeded"}));
    // An answer of either kind leaves the model open; it takes Complete to close it.
    EXPECT_FALSE(model->IsCompleted());
    model->Complete();
    EXPECT_TRUE(model->IsCompleted());
}

TEST_F(CraftingModelsTest, ScriberyCopiesOnlyInventoryItems)
{
    FillInventory({{3, 1, 0}});
    auto* model = GC::New<ClientScriberyModel>(session, service->GetClient());
    auto* counter = GC::New<ResultCounter>();
    counter->Watch(model);
    Object* carried = InventoryObject(3, 1);
    Object* boxed = InContainer(0, 0);
    ASSERT_TRUE(model->CanUse(carried));
    EXPECT_FALSE(model->CanUse(boxed));
    ExpectThrowText<NullPointerException>([&] { model->CanUse(nullptr); }, "object: Must not be null.");
    // Cleared before the refused copy, so the single payload found below also proves that the
    // refusal sent nothing.
    ClearSent();
    ExpectThrowText<std::invalid_argument>([&] { model->Execute(boxed); }, "object: Can't copy!");
    model->Execute(carried);
    EXPECT_EQ(SentOn(kChannelUseSkill), (std::vector<Bytes>{{47, 9}}));
    model->OnSkillUseResult(true);
    EXPECT_EQ(counter->results, (std::vector<std::string>{"succeeded"}));
}

} // namespace
} // namespace Corvanth
