// The "Animation" layout element: its attributes and their errors, the target found once the
// layout is complete, and the runs that its actions start, pause, continue and stop, frame by
// frame through the manager's update event.

#include "gui/controls/Animation.h"

#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "data/stream/XmlElement.h"
#include "gui/AnimationPlayback.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "gui/TimerEventArgs.h"
#include "gui/controls/RegisterGuiElements.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

class AnimationTest : public Testing::CollectingTest
{
protected:
    void SetUp() override
    {
        for (const GuiElementRow& row : GetGuiElementRows())
            Element::Register(row.name, row.create, row.readAttributes);
        manager = GC::New<GuiManager>(RectI{0, 640, 0, 480}, 1.0f);
        desktop = GC::New<Desktop>(manager);
    }
    void TearDown() override
    {
        for (const GuiElementRow& row : GetGuiElementRows())
            Element::Unregister(row.name);
        Testing::CollectingTest::TearDown();
    }

    // A container keyed "Box" and an animation keyed "Move" of its location from (0, 0) to
    // (100, 40), with the extra attributes given.
    ElementKeyMap Load(const std::string& attributes, const std::string& target = "Box",
                       const std::string& property = "Location")
    {
        XmlElement document;
        XmlDocument::Parse("<Gui><Animation Key=\"Move\" Target=\"" + target + "\" Property=\"" + property +
                               "\" From=\"0,0\" To=\"100,40\" " + attributes +
                               "/><Container Key=\"Box\" Width=\"10\" Height=\"10\"/></Gui>",
                           document);
        ElementKeyMap keys = Element::FromXml(desktop, document);
        animation = dynamic_cast<Animation*>(keys.at("Move"));
        box = keys.at("Box");
        return keys;
    }

    void Frame(float seconds) { manager->Update.Raise(manager, TimerEventArgs(0.0f, seconds)); }
    float X() const { return box->GetLocation().x; }

    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
    Animation* animation = nullptr;
    Element* box = nullptr;
};

TEST_F(AnimationTest, BadAttributesFailTheLayout)
{
    struct Case
    {
        const char* layout;
        const char* message;
    };
    const char* const rest = " Target=\"Box\" Property=\"Location\" From=\"0,0\" To=\"1,1\"";
    const Case cases[] = {
        {"Property=\"Location\" From=\"0,0\" To=\"1,1\"", "Target attribute must be specified."},
        {"Target=\"Box\" From=\"0,0\" To=\"1,1\"", "Property attribute must be specified."},
        {"Target=\"Box\" Property=\"Location\" To=\"1,1\"", "From attribute must be specified."},
        {"Target=\"Box\" Property=\"Location\" From=\"0,0\"", "To attribute must be specified."},
        {"Target=\"k\" Property=\"Location\" From=\"0,0\" To=\"1,1\"",
         "Animation Target attribute refers to a key that does not exist: k"},
        {"Target=\"Box\" Property=\"location\" From=\"0,0\" To=\"1,1\"",
         "Animation Property attribute refers to a property that is not registered on the element: location"},
        {"Target=\"Box\" Property=\"ColorMatrix\" From=\"\" To=\"\"",
         "Animation Property attribute refers to a property that is not registered on the element: "
         "ColorMatrix"},
    };
    const std::size_t children = desktop->GetChildCount();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout);
        XmlElement document;
        XmlDocument::Parse(std::string("<Gui><Animation ") + c.layout + "/><Container Key=\"Box\"/></Gui>",
                           document);
        ExpectThrowText<BadImageFormatException>([&] { Element::FromXml(desktop, document); }, c.message);
        EXPECT_EQ(desktop->GetChildCount(), children);
    }

    struct ArgumentCase
    {
        std::string attributes;
        const char* message;
    };
    const ArgumentCase arguments[] = {
        {"Duration=\"0\"", "duration: Must be greater than zero."},
        {"Duration=\"-1\"", "duration: Must be greater than zero."},
        {"Tween=\"Bounce\"", "name: Unknown tween type (Linear, Ease(In|Out)(Quad|Cubic), Sine)."},
        {"Type=\"Loop\"", "name: Unknown playback type (Normal, Alert, Pulse, PulseOnce)."},
    };
    for (const ArgumentCase& c : arguments)
    {
        SCOPED_TRACE(c.attributes);
        XmlElement document;
        XmlDocument::Parse("<Gui><Animation " + c.attributes + rest + "/><Container Key=\"Box\"/></Gui>",
                           document);
        EXPECT_THROW(
            {
                try
                {
                    Element::FromXml(desktop, document);
                }
                catch (const std::exception& error)
                {
                    EXPECT_STREQ(error.what(), c.message);
                    throw;
                }
            },
            std::logic_error);
    }
}

TEST_F(AnimationTest, ItStartsPausedAndAnUnresolvedOneMovesNothing)
{
    Load("Duration=\"2\" duration=\"5\"");
    EXPECT_EQ(animation->GetTypeName(), "Control");
    EXPECT_TRUE(animation->IsPaused());
    EXPECT_TRUE(animation->IsForward());
    // Attribute names are exact: only "Duration" counts.
    EXPECT_EQ(animation->GetDuration(), 2.0f);
    Frame(0.5f);
    EXPECT_EQ(X(), 0.0f);

    // Without its property it steps nothing, and its playback stays where it was.
    animation->SetProperty(nullptr);
    animation->Start();
    Frame(1.0f);
    EXPECT_EQ(X(), 0.0f);
    bool finished = false;
    EXPECT_FLOAT_EQ(animation->GetPlayback()->Advance(true, 0.25f, finished), 0.25f);
}

TEST_F(AnimationTest, ANormalRunEndsOnItsLastValueAndStopPlaysItBack)
{
    Load("Duration=\"2\"");
    EXPECT_TRUE(animation->RunAction("Start", {}));
    EXPECT_FALSE(animation->IsPaused());
    Frame(0.5f); // a quarter
    EXPECT_EQ(X(), 25.0f);
    EXPECT_EQ(box->GetLocation().y, 10.0f);
    Frame(0.3f); // 0.4
    EXPECT_EQ(X(), 40.0f);

    // Back for 0.4 x 2 s, then paused at the start.
    EXPECT_TRUE(animation->RunAction("Stop", {}));
    EXPECT_FALSE(animation->IsForward());
    Frame(0.4f);
    EXPECT_EQ(X(), 20.0f);
    EXPECT_FALSE(animation->IsPaused());
    Frame(0.4f);
    EXPECT_EQ(X(), 0.0f);
    EXPECT_TRUE(animation->IsPaused());
    Frame(1.0f);
    EXPECT_EQ(X(), 0.0f);

    // A frame longer than the whole run finishes it at once with the end value written.
    animation->Start();
    Frame(10.0f);
    EXPECT_EQ(X(), 100.0f);
    EXPECT_TRUE(animation->IsPaused());
    // Started again at its end, it writes the end value and pauses in the same frame.
    box->SetLocation(PointF{3.0f, 3.0f});
    animation->Start();
    Frame(0.1f);
    EXPECT_EQ(X(), 100.0f);
    EXPECT_TRUE(animation->IsPaused());
}

TEST_F(AnimationTest, PauseKeepsThePlaceAndStartOnARunningOneOnlyTurnsItForward)
{
    Load("");
    animation->Start();
    Frame(0.25f);
    EXPECT_TRUE(animation->RunAction("Pause", {}));
    Frame(0.25f);
    EXPECT_EQ(X(), 25.0f);
    EXPECT_TRUE(animation->RunAction("Continue", {}));
    Frame(0.25f);
    EXPECT_EQ(X(), 50.0f);

    animation->Stop();
    Frame(0.25f);
    EXPECT_EQ(X(), 25.0f);
    animation->Start(); // not a restart
    Frame(0.25f);
    EXPECT_EQ(X(), 50.0f);

    // Reset rewinds without writing.
    animation->Reset();
    EXPECT_TRUE(animation->IsPaused());
    animation->Start();
    Frame(0.1f);
    EXPECT_EQ(X(), 10.0f);
}

TEST_F(AnimationTest, AlertAndPulseStopTheirOwnWay)
{
    // Alert: the next frame writes the start value and pauses.
    Load("Type=\"Alert\"");
    animation->Start();
    Frame(1.75f);
    EXPECT_EQ(X(), 75.0f);
    animation->Stop();
    Frame(0.01f);
    EXPECT_EQ(X(), 0.0f);
    EXPECT_TRUE(animation->IsPaused());
    Element::RemoveChild(desktop, animation);
    Element::RemoveChild(desktop, box);

    // Pulse in its falling half runs on down to 0 instead of turning back.
    Load("Type=\"Pulse\" Tween=\"EaseInQuad\"");
    animation->Start();
    Frame(1.5f); // output 0.5, eased 0.25
    EXPECT_EQ(X(), 25.0f);
    animation->Stop();
    Frame(0.25f); // output 0.25, eased 0.0625
    EXPECT_EQ(X(), 6.0f);
    EXPECT_FALSE(animation->IsPaused());
    Frame(0.25f);
    EXPECT_EQ(X(), 0.0f);
    EXPECT_TRUE(animation->IsPaused());
}

TEST_F(AnimationTest, OtherActionsGoToTheControlAndRunningNeedsATree)
{
    Load("");
    EXPECT_TRUE(animation->RunAction("SetLocation", {{"Value", "5,6"}}));
    EXPECT_EQ(animation->GetLocation().x, 5.0f);
    ExpectThrowText<CommandNotSupportedException>([&] { animation->RunAction("Rewind", {}); },
                                                  "Command not supported: Rewind");
    ExpectThrowText<NullPointerException>([&] { animation->SetTween(nullptr); },
                                          "##tween: Must not be null.");
    ExpectThrowText<NullPointerException>([&] { animation->SetPlayback(nullptr); },
                                          "##playback: Must not be null.");

    // Out of the tree it cannot start; paused before it left, it stays quiet.
    animation->Start();
    Element::RemoveChild(desktop, animation);
    animation->Pause();
    EXPECT_THROW(animation->Start(), NotSupportedException);
    Frame(0.5f);
    EXPECT_EQ(X(), 0.0f);
}

} // namespace
} // namespace Corvanth
