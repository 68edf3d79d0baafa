/*
 * Checks how ItemRequirements compares an object's Requires values with those of a viewer, and
 * which requirements it puts into words. Requirements builds the object under test from a document
 * and NewViewer builds the other side of the comparison. IsMet takes an optional allowance, while
 * Describe takes a viewer and lists what that viewer lacks, or takes null and lists each
 * requirement that has a text.
 */
#include "game/model/items/ItemRequirements.h"

#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "game/model/support/ItemTestSupport.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

// Adds only a public constructor to DataView, so that a bare storage object can act as the viewer.
class Viewer : public DataView
{
public:
    explicit Viewer(StorageObject* object) : DataView(object) {}
};

class ItemRequirementsTest : public ItemTest
{
protected:
    ItemRequirementsTest()
    {
        // The name is itself a reference into the language: it becomes Swords through the
        // Skills.Swords entry below, so the two have to match.
        WriteObject("Data/Skills/1.xml", DocumentBody().String("Name", "@lang:Skills.Swords"));
        WriteLanguage({{"Items/Requires/Strength", "Strength {Value}"},
                       {"Items/Requires/Weight", "Weight {Value}"},
                       {"Skills.Swords", "Swords"}});
    }

    // The counter gives each call its own path, so a later call does not overwrite the document
    // behind an earlier result.
    Model::ItemRequirements* Requirements(const DocumentBody& body)
    {
        const std::string path = "Data/Objects/" + std::to_string(++m_documents) + ".xml";
        WriteObject(path, body);
        return GC::New<Model::ItemRequirements>(m_storage->Get(path));
    }

    // The weight must be text that std::stof can parse, since it throws std::invalid_argument
    // otherwise.
    Viewer* NewViewer(int strength, const char* weight)
    {
        StorageObject* object = m_storage->CreateObject(nullptr);
        object->SetInteger("Strength", strength);
        object->SetFloat("Weight", std::stof(weight));
        return GC::New<Viewer>(object);
    }

    int m_documents = 0;
};

// For an integer requirement the allowance is cut towards zero before it is added. Against 10, 9
// with 1.5 counts as 10 and passes, 9 with 0.9 stays 9 and fails, 11 with -1.5 counts as 10 and
// passes.
TEST_F(ItemRequirementsTest, AllowanceIsTruncatedForIntegers)
{
    auto* requirements = Requirements(DocumentBody().Integer("Requires[Strength]", 10));
    struct Case
    {
        int strength;
        float allowance;
        bool met;
        std::vector<std::u16string> lines;
    } cases[] = {
        {9, 0, false, {u"Strength 10"}},
        {9, 1.5f, true, {u"Strength 10"}},
        {9, 0.9f, false, {u"Strength 10"}},
        {10, 0, true, {}},
        {11, -1.5f, true, {}},
        {11, -2.0f, false, {}},
    };
    for (const Case& c : cases)
    {
        Viewer* viewer = NewViewer(c.strength, "0");
        EXPECT_EQ(requirements->IsMet(viewer, c.allowance), c.met) << c.strength << " + " << c.allowance;
        // Describe knows no allowance: strength 9 is listed even where 1.5 makes it enough, and 11
        // is not listed even where -2 makes it fail.
        EXPECT_EQ(requirements->Describe(m_localizer, viewer), c.lines) << c.strength;
    }
    ExpectThrowText<NullPointerException>([&] { requirements->IsMet(nullptr); },
                                          "##variable: Must not be null.");
}

TEST_F(ItemRequirementsTest, DescribesIntegersBeforeFloatsAndNamesSkills)
{
    auto* requirements = Requirements(DocumentBody()
                                          .Float("Requires[Weight]", "2.5")
                                          .Integer("Requires[Strength]", 10)
                                          .Integer("Requires[Skill[Data/Skills/1.xml]]", 25)
                                          .Integer("Requires[Untranslated]", 3));
    // Skill sorts before Strength among the integers, and the float comes last although the
    // document sets it first. Untranslated has no text and gives no line.
    EXPECT_EQ(requirements->Describe(m_localizer, nullptr),
              (std::vector<std::u16string>{u"25 Swords", u"Strength 10", u"Weight 2.500000"}));
    Viewer* viewer = NewViewer(10, "2.4");
    // The viewer's key is what stands inside the brackets of Requires.
    viewer->GetStorageObject()->SetInteger("Skill[Data/Skills/1.xml]", 25);
    viewer->GetStorageObject()->SetInteger("Untranslated", 3);
    // Only the weight falls short, 2.4 against 2.5.
    EXPECT_FALSE(requirements->IsMet(viewer));
    // A float requirement takes the allowance uncut; truncated to 0 it would leave 2.4 too small.
    EXPECT_TRUE(requirements->IsMet(viewer, 0.1f));
    EXPECT_EQ(requirements->DescribeKey("Skill[Data/Skills/1.xml]", m_localizer), u"{Value} Swords");
    // No requirements means always met, even by a viewer with zeroes.
    EXPECT_TRUE(Requirements(DocumentBody())->IsMet(NewViewer(0, "0")));
    EXPECT_TRUE(Requirements(DocumentBody())->Describe(m_localizer, nullptr).empty());
}

} // namespace
} // namespace Corvanth::Testing
