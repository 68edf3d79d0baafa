// The "GameControl" layout element and CreateGameControl over the sample data: the renderer
// chosen by the user setting, "NoInput", and every way creation can fail.

#include "game/view/frame/GameAudio.h"
#include "game/view/frame/GameControl2DIsometric.h"
#include "game/view/frame/GameControl2DTopDown.h"
#include "game/view/frame/GameControlElement.h"
#include "game/view/support/WindowViewTestSupport.h"

#include "core/Exceptions.h"
#include "data/storage/StorageObject.h"
#include "gui/ElementRegistry.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

// Runs the path from a layout's GameControl tag, or a direct CreateGameControl call, to a finished
// view, and checks which class results and which error comes out. The fixture registers the
// element for the length of a test, since layouts find it through the static registry. Load and
// SetRenderer work through the current desktop and manager, so a test that replaces the manager
// must replace the desktop and choose the renderer again before it loads.
class GameControlElementTest : public Testing::WindowViewTest
{
protected:
    void SetUp() override
    {
        WindowViewTest::SetUp();
        RegisterGameControlElement();
    }
    void TearDown() override
    {
        UnregisterGameControlElement();
        WindowViewTest::TearDown();
    }

    // Loads a layout of one GameControl with these attributes; the view or null.
    GameControlBase* Load(const std::string& attributes)
    {
        // The attributes go into the tag as raw text, so a caller passes them already quoted, such
        // as NoInput="True". Null comes back when the key is absent or its element is no
        // GameControlBase; a failed load throws instead.
        data.WriteFile("Gui/Forms/View/Layout.xml",
                       "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<Gui>\n  <GameControl Key=\"View\" "
                       "Width=\"200\" Height=\"100\" " +
                           attributes + "/>\n</Gui>\n");
        const ElementKeyMap keys = Element::FromFile("Gui/Forms/View/Layout.xml", desktop);
        const auto found = keys.find("View");
        return found == keys.end() ? nullptr : dynamic_cast<GameControlBase*>(found->second);
    }
    void SetRenderer(const std::string& name)
    {
        manager->GetUserSettings()->SetString("Renderer", name);
    }
};

TEST_F(GameControlElementTest, OnlyNoInputTrueTurnsInputOff)
{
    struct Case
    {
        const char* attributes;
        bool inputEnabled;
    };
    // The match is exact: "true" and "1" leave input on just as a missing attribute does.
    const Case cases[] = {{"", true}, {"NoInput=\"true\"", true}, {"NoInput=\"True\"", false}, {"NoInput=\"1\"", true}};
    for (const Case& c : cases)
    {
        GameControlBase* view = Load(c.attributes);
        ASSERT_NE(dynamic_cast<GameControl2DIsometric*>(view), nullptr) << "the default renderer";
        EXPECT_EQ(view->IsInputEnabled(), c.inputEnabled) << c.attributes;
        EXPECT_EQ(view->GetParent(), desktop);
        EXPECT_EQ(GameAudio::Get(manager)->GetListener() == static_cast<AudioListener*>(view), c.inputEnabled)
            << "only a view with input becomes the listener by itself";
        Element::RemoveChild(desktop, view);
        // The listener outlives the removal of the view, so it is cleared before the next case
        // compares it.
        GameAudio::Get(manager)->SetListener(nullptr);
    }
}

TEST_F(GameControlElementTest, TheUserSettingChoosesTheRendererClass)
{
    SetRenderer("Top Down");
    GameControlBase* view = CreateGameControl(desktop, sprites, true);
    EXPECT_NE(dynamic_cast<GameControl2DTopDown*>(view), nullptr);
    EXPECT_EQ(view->GetRendererSettings()->GetString("Renderer Class"), "Top Down 2D");
    // The name given here wins over the "Top Down" still in the user setting.
    EXPECT_NE(dynamic_cast<GameControl2DIsometric*>(CreateGameControl(desktop, nullptr, false, "Isometric")), nullptr)
        << "a named renderer, and no sprite manager";
    EXPECT_NE(dynamic_cast<GameControl2DTopDown*>(Load("")), nullptr);
}

TEST_F(GameControlElementTest, CreationFailures)
{
    SetRenderer("Nowhere");
    ExpectThrowText<RuntimeException>([&] { CreateGameControl(desktop, sprites, true); }, "Requirement not met.");
    // The same failure surfaces from a layout as BadImageFormatException, with its text kept.
    ExpectThrowText<BadImageFormatException>([&] { Load(""); }, "Requirement not met.");

    // Near misses of the class name: wrong case, empty, and without the "2D".
    for (const char* rendererClass : {"isometric 2D", "", "Isometric"})
    {
        data.WriteFile("Gui/Renderers/Odd.xml",
                       std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?><Object><Strings>"
                                   "<String Key=\"Renderer Class\" Value=\"") +
                           rendererClass + "\" /></Strings></Object>");
        data.WriteFile("Gui/Renderers.xml", "<?xml version=\"1.0\" encoding=\"utf-8\" ?><Object><Strings>"
                                            "<String Key=\"Odd\" Value=\"Gui/Renderers/Odd.xml\" />"
                                            "</Strings></Object>");
        // What the new manager prints while it is built is captured and dropped.
        testing::internal::CaptureStderr();
        manager = GC::New<GuiManager>(fileSystem, window, 1.0f, nullptr, nullptr, nullptr, false);
        testing::internal::GetCapturedStderr();
        desktop = manager->GetDesktop();
        // Counted before the load, to show that a refused renderer leaves no half-made view on the
        // desktop.
        const std::size_t children = desktop->GetChildCount();
        (*manager)["Sprites"] = sprites;
        SetRenderer("Odd");
        ExpectThrowText<BadImageFormatException>(
            [&] { Load(""); }, std::string("Unsupported renderer class: ") + rendererClass);
        EXPECT_EQ(desktop->GetChildCount(), children) << "nothing attached for '" << rendererClass << "'";
    }

    manager->GetNamedObjects().erase("Sprites");
    // The setting still names "Odd", yet the sprite manager is what the error reports, so its
    // absence is noticed before the renderer class is judged.
    ExpectThrowText<BadImageFormatException>([&] { Load(""); }, "A sprite manager is not initialized at this point.");
    ExpectThrowText<NullPointerException>([&] { CreateGameControl(nullptr, sprites, true); },
                                          "##variable: Must not be null.");
}

TEST_F(GameControlElementTest, RegistrationIsOneEntryAndUnregisteringIsQuiet)
{
    // SetUp has registered the element already, so this is a repeat; one unregistering must still
    // remove it.
    RegisterGameControlElement();
    const ElementRegistryEntry* entry = ElementRegistry::Find("GameControl");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->create, &CreateGameControlFromXml);
    EXPECT_EQ(entry->readAttributes, &ReadGameControlAttributes);
    UnregisterGameControlElement();
    UnregisterGameControlElement();
    EXPECT_FALSE(ElementRegistry::Contains("GameControl"));
    testing::internal::CaptureStderr();
    // Nothing is left to remove here, and TearDown unregisters once more after this.
    UnregisterGameControlElement();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
} // namespace Corvanth
