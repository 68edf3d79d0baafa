// Forms read from a layout and drawn in a real window at GUI scales 1 and 2: the start position
// from its words, the close button the layout names, Escape, a drag through the manager's
// routing, and the fill and background picture with the pixel-exact hit test.

#include "ControlsDisplayTest.h"
#include "gui/ControlTestSupport.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Rgba;
using Lines = std::vector<std::string>;

constexpr std::int32_t kEscapeKey = 27;

const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <Form Key="Dialog" Width="100" Height="60" StartPosition="Right,Bottom" StartXOffset="-10" StartYOffset="-20"
        CloseButton="Ok">
    <Button Key="Ok" X="70" Y="30" Width="20" Height="20" />
  </Form>
  <Form Key="Fixed" X="4" Y="4" Width="60" Height="40" CloseOnEscape="False" CloseButton="Text" Movable="False">
    <Label Key="Text" Text="text" />
  </Form>
  <Form Key="Picture" X="70" Y="4" BackgroundSource="Gui/Forms/Test/Back.png" SolidColor="True"
        PixelPerfect="True" />
</Gui>
)";

const std::uint32_t kRed = Rgba(255, 0, 0);
const std::uint32_t kWhite = Rgba(255, 255, 255);

class FormDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    FormDisplayTest() : ControlsLayoutDisplayTest(kLayout) {}

    void SetUp() override
    {
        ControlsLayoutDisplayTest::SetUp();
        // 40 x 30: the left half red, the right half transparent.
        std::vector<std::uint32_t> pixels(40 * 30, 0u);
        for (std::size_t y = 0; y < 30; ++y)
            for (std::size_t x = 0; x < 20; ++x)
                pixels[y * 40 + x] = kRed;
        WriteImage("Gui/Forms/Test/Back.png", 40, 30, pixels);
    }

    // A manager at another GUI scale over the same window and data.
    void UseScale(float scale)
    {
        // The first manager's sounds: it was made before the registry brought the sound system up,
        // so it plays no music and needs no SoundFont.
        SoundManager* sounds = manager->GetSoundManager();
        testing::internal::CaptureStderr();
        manager = GC::New<GuiManager>(fileSystem, window, scale, nullptr, nullptr, sounds, false);
        testing::internal::GetCapturedStderr();
        desktop = manager->GetDesktop();
        this->scale = scale;
    }

    void Load()
    {
        keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
        dialog = Find<Form>(keys, "Dialog");
        fixed = Find<Form>(keys, "Fixed");
        picture = Find<Form>(keys, "Picture");
        ok = Find<Button>(keys, "Ok");
        ok->AddEventHandler("ButtonClick", log.MakeHolder("ok"));
        log.Listen(fixed->Cancel(), "cancel");
        manager->UpdateLayout();
    }

    void MoveTo(float x, float y)
    {
        MouseMotionEventArgs args(x * scale, y * scale, 1, 0.0f, 0.0f);
        manager->OnInputMouseMove(args);
        manager->UpdateChains();
    }
    void Press(float x, float y)
    {
        MoveTo(x, y);
        MouseButtonEventArgs args(x * scale, y * scale, 0);
        manager->OnInputMouseDown(args);
        manager->UpdateChains();
    }
    void Release(float x, float y)
    {
        MouseButtonEventArgs args(x * scale, y * scale, 0);
        manager->OnInputMouseUp(args);
        manager->UpdateChains();
    }
    void Escape()
    {
        KeyEventArgs down(kEscapeKey, 0, 0);
        manager->OnInputKeyDown(down);
        KeyEventArgs up(kEscapeKey, 0, 0);
        manager->OnInputKeyUp(up);
    }
    // The pixel at a point of the screen, in GUI units.
    std::uint32_t AtUnit(float x, float y) const
    {
        return At(static_cast<std::int32_t>(x * scale), static_cast<std::int32_t>(y * scale));
    }
    Lines TakeLog()
    {
        Lines lines;
        for (const std::string& line : log.lines)
            lines.push_back(line.substr(0, line.rfind(' ')));
        log.lines.clear();
        return lines;
    }

    float scale = 1.0f;
    ElementKeyMap keys;
    Form* dialog = nullptr;
    Form* fixed = nullptr;
    Form* picture = nullptr;
    Button* ok = nullptr;
    Testing::EventLog log;
};

TEST_F(FormDisplayTest, StartPositionCloseButtonEscapeAndDragAtBothScales)
{
    for (const float guiScale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(guiScale);
        UseScale(guiScale);
        Load();
        const RectF& screen = manager->GetScreenRectangleF();
        EXPECT_EQ(dialog->GetLocation(), (PointF{screen.right - 100 - 10, screen.bottom - 60 - 20}));
        EXPECT_EQ(dialog->GetCloseButton(), ok);
        EXPECT_EQ(fixed->GetCloseButtonName(), "Text");
        EXPECT_EQ(fixed->GetCloseButton(), nullptr);
        EXPECT_FALSE(fixed->HasFlag(Form::CloseOnEscape));

        // Escape in the dialog clicks its close button; in the other form it is a cancel.
        dialog->Focus();
        manager->UpdateChains();
        Escape();
        EXPECT_EQ(TakeLog(), Lines{"ok"});
        EXPECT_EQ(dialog->GetParent(), desktop);
        fixed->Focus();
        manager->UpdateChains();
        Escape();
        EXPECT_EQ(TakeLog(), Lines{"cancel"});

        // A drag through the manager: the press lands on the form, the moves follow it.
        const PointF start = dialog->GetLocation();
        Press(start.x + 5, start.y + 5);
        MoveTo(start.x + 5 - 3, start.y + 5 - 4);
        manager->UpdateLayout();
        EXPECT_EQ(dialog->GetLocation(), start);
        MoveTo(start.x + 5 - 30, start.y + 5 - 20);
        manager->UpdateLayout();
        EXPECT_EQ(dialog->GetLocation(), (PointF{start.x - 30, start.y - 20}));
        Release(start.x + 5 - 30, start.y + 5 - 20);
        EXPECT_FALSE(dialog->IsDragging());
        // A form that is not movable takes the press but stays.
        Press(10, 10);
        MoveTo(40, 40);
        manager->UpdateLayout();
        EXPECT_EQ(fixed->GetLocation(), (PointF{4, 4}));
        Release(40, 40);
        Element::RemoveAllChildren(desktop);
    }
}

TEST_F(FormDisplayTest, FillAndBackgroundAreDrawnAndTransparentPixelsLetClicksThrough)
{
    for (const float guiScale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(guiScale);
        UseScale(guiScale);
        Load();
        // The picture sizes the form.
        EXPECT_EQ(picture->GetClientRectangle(), (RectF{0, 40, 0, 30}));
        PaintFrame();
        EXPECT_EQ(AtUnit(72, 6), kRed);
        EXPECT_EQ(AtUnit(89, 33), kRed);
        // The white fill shows where the picture is transparent.
        EXPECT_EQ(AtUnit(91, 6), kWhite);
        EXPECT_EQ(AtUnit(109, 33), kWhite);
        EXPECT_EQ(AtUnit(111, 6), kBackground);

        const auto hit = [&](std::int32_t x, std::int32_t y) { return desktop->HitTest(PointI{x, y}, 0, 0); };
        EXPECT_EQ(hit(75, 10), picture);
        EXPECT_EQ(hit(100, 10), desktop);
        picture->SetFlag(Element::PixelPerfect, false);
        EXPECT_EQ(hit(100, 10), picture);

        // Without its fill only the picture is drawn; an empty source takes the picture away.
        picture->SetSolidColor(false);
        PaintFrame();
        EXPECT_EQ(AtUnit(91, 6), kBackground);
        EXPECT_EQ(AtUnit(72, 6), kRed);
        picture->RunAction("SetPicture", {{"BackgroundSource", ""}});
        EXPECT_EQ(picture->GetBackground(), nullptr);
        PaintFrame();
        EXPECT_EQ(AtUnit(72, 6), kBackground);
        Element::RemoveAllChildren(desktop);
    }
}

} // namespace
} // namespace Corvanth
