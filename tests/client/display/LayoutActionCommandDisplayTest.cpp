// Action commands of a layout script in the whole client: buttons of a test layout are clicked,
// and what the named actions receive, what they write to the standard error stream and how far
// each script runs is checked.

#include "LoginTestSupport.h"
#include "gui/ElementRegistry.h"
#include "gui/ElementXmlContext.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

constexpr const char* kLayout = "Gui/Forms/Test/Action Command/Layout.xml";
constexpr const char* kProbeElement = "ActionProbe";

// A button whose action "Foo" answers as its "Answer" argument says ("True", "False", or
// "Throw" with the "Text" argument as the failure) and records every argument map it is given.
// Other actions are the button's own, so its type name stays "Button".
class ActionProbe final : public Button
{
public:
    explicit ActionProbe(ContainerControl* parent) : Button(parent) {}

    bool RunAction(std::string_view name, const AttributeMap& attributes) override
    {
        if (name != "Foo")
            return Button::RunAction(name, attributes);
        received.push_back(attributes);
        const auto answer = attributes.find("Answer");
        if (answer != attributes.end() && answer->second == "Throw")
            throw std::runtime_error(attributes.at("Text"));
        return answer != attributes.end() && answer->second == "True";
    }
    std::size_t GetSize() const override { return sizeof(ActionProbe); }

    static Element* Create(ElementXmlContext& context)
    {
        return GC::New<ActionProbe>(dynamic_cast<ContainerControl*>(context.GetContainer()));
    }

    std::vector<AttributeMap> received;
};

class LayoutActionCommandDisplayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        harness.Start();
        ASSERT_TRUE(harness.RunUntil(AccountLoginShown)) << harness.GetStandardError();
        harness.Call(
            [](GuiManager* manager)
            {
                ElementRegistry::Set(kProbeElement, {&ActionProbe::Create, &Button::ReadXml});
                const ElementKeyMap keys = Element::FromFile(kLayout, manager->GetDesktop());
                // A window controller makes the buttons findable by name, as in the client's windows.
                AnchorToForm(dynamic_cast<Control*>(keys.at("Form")), GC::New<WindowController>(keys));
            });
        ASSERT_TRUE(harness.RunUntil(
            [](GuiManager* manager)
            { return Find<Button>(manager, "Unsupported") != nullptr && !manager->IsWaiting(); }));
    }
    void TearDown() override
    {
        harness.Call([](GuiManager*) { ElementRegistry::Remove(kProbeElement); });
        EXPECT_EQ(harness.Stop(), 0);
    }

    bool HasFlag(const std::string& control, const std::string& flag)
    {
        return harness.Call([&](GuiManager* manager)
                            { return ClientHarness::FindControl(manager, control)->HasTag(flag); });
    }
    std::vector<Element::AttributeMap> Received(const std::string& probe)
    {
        return harness.Call([&](GuiManager* manager) { return Find<ActionProbe>(manager, probe)->received; });
    }
    // Clicks the button and waits until its script has set the flag; what it wrote to the
    // standard error stream meanwhile.
    std::string ClickUntil(const std::string& button, const std::string& flag)
    {
        testing::internal::CaptureStderr();
        harness.Click(button);
        const bool ran = harness.RunUntil(
            [&](GuiManager* manager) { return ClientHarness::FindControl(manager, button)->HasTag(flag); });
        // The pass that ran the script has written all of it by now.
        harness.RunPasses(1);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ran) << button << " did not run its script";
        return errors;
    }

    ClientHarness harness;
};

TEST_F(LayoutActionCommandDisplayTest, AFailingActionEndsTheScriptWithItsNameTheKeyAndTheReason)
{
    struct Case
    {
        const char* button;
        const char* message;
    };
    const Case cases[] = {
        {"Unsupported", "Foo is not a supported command on This (Button)."},
        {"Throwing", "Foo was called on This, but an exception was thrown: The probe broke."},
        {"Broken", "SetPicture was called on This, but an exception was thrown: ImageSource key not found."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        const std::string errors = ClickUntil(c.button, "Clicked");
        EXPECT_NE(errors.find(std::string(c.message) + "\n"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("returned false"), std::string::npos) << errors;
        EXPECT_FALSE(HasFlag(c.button, "After"));
    }
    EXPECT_EQ(Received("Throwing"),
              (std::vector<Element::AttributeMap>{
                  {{"Answer", "Throw"}, {"Key", "This"}, {"Text", "The probe broke."}}}));
}

TEST_F(LayoutActionCommandDisplayTest, AnActionAnsweringFalseIsReportedAndTheScriptGoesOn)
{
    EXPECT_EQ(ClickUntil("Refusing", "After"), "GUI element This returned false for command Foo.\n");
    EXPECT_EQ(Received("Refusing"), (std::vector<Element::AttributeMap>{{{"Answer", "False"}}}));
}

TEST_F(LayoutActionCommandDisplayTest, TheKeyedElementRunsTheActionWithTheKeyAmongItsArguments)
{
    EXPECT_EQ(ClickUntil("Trigger", "After"), "GUI element Target returned false for command Foo.\n");
    EXPECT_EQ(Received("Target"), (std::vector<Element::AttributeMap>{
                                      {{"Answer", "True"}, {"Extra", "1"}, {"Key", "Target"}},
                                      {{"Answer", "False"}, {"Key", "Target"}},
                                  }));
    EXPECT_FALSE(HasFlag("Target", "After")) << "the script's own commands stay on its element";
    harness.SaveFrame("layout-action-command");
}

} // namespace
} // namespace Corvanth
