// The skinned window in a real window: the frame's geometry, normal and maximized, each piece
// drawn where it belongs at GUI scales 1 and 2 (with flat art of the test's own in place of the
// skin), the caption's attributes read from a layout, the frame buttons, the resize grip and
// the title drag through the manager's routing, and one frame drawn with the sample skin.

#include "ControlsDisplayTest.h"
#include "gui/ControlTestSupport.h"
#include "gui/controls/Button.h"
#include "gui/controls/Label.h"
#include "gui/controls/Picture.h"
#include "gui/controls/SForm.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Near;
using Testing::Rgba;
using Lines = std::vector<std::string>;

const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <SForm Key="Both" X="0" Y="0" Width="140" Height="100" Sizeable="True" Sizable="False" SmallCaption="True"
         Caption="@lang:Sample.Title" Icon="Gui/Art/Icons/Mini/copy@4x.png" IconWidth="6">
    <Container Key="Inside" Width="100" Height="50" />
  </SForm>
  <SForm Key="Spelt" X="0" Y="0" Sizable="True" NoCaption="True" Closeable="True" Maximizable="True" />
</Gui>
)";

const std::string kSkin = "Gui/Art/Skin/";

// The skin's pieces, each one flat colour, at the sizes of the sample art.
struct FlatPiece
{
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t color;
};
const FlatPiece kFlatPieces[] = {
    {"Background@4x.png", 64, 64, Rgba(40, 40, 40)},    {"Border-U@4x.png", 20, 20, Rgba(255, 0, 0)},
    {"Border-D@4x.png", 20, 20, Rgba(0, 255, 0)},       {"Border-L@4x.png", 20, 20, Rgba(0, 0, 255)},
    {"Border-R@4x.png", 20, 20, Rgba(255, 255, 0)},     {"Border-UL@4x.png", 20, 20, Rgba(255, 0, 255)},
    {"Border-DL@4x.png", 20, 20, Rgba(0, 255, 255)},    {"Border-UR@4x.png", 20, 20, Rgba(255, 255, 255)},
    {"Border-DR@4x.png", 20, 20, Rgba(128, 0, 0)},      {"Topbar-Large-L@4x.png", 32, 28, Rgba(0, 128, 0)},
    {"Topbar-Middle@4x.png", 20, 28, Rgba(0, 0, 128)},  {"Topbar-Large-R@4x.png", 32, 28, Rgba(128, 128, 0)},
    {"Titlebar-L@4x.png", 20, 24, Rgba(128, 0, 128)},   {"Text-M@4x.png", 20, 24, Rgba(0, 128, 128)},
    {"Titlebar-R@4x.png", 20, 24, Rgba(128, 128, 128)}, {"Close@4x.png", 16, 16, Rgba(255, 128, 0)},
    {"Maximize@4x.png", 16, 16, Rgba(0, 255, 128)},     {"Resize@4x.png", 16, 16, Rgba(128, 0, 255)},
};

std::uint32_t FlatColor(const char* name)
{
    for (const FlatPiece& piece : kFlatPieces)
        if (std::string(piece.name) == name)
            return piece.color;
    ADD_FAILURE() << name;
    return 0;
}

RectF BoxOf(const Element* element)
{
    const PointF location = element->GetLocation();
    return RectF{location.x, location.x + element->GetClientWidth(), location.y,
                 location.y + element->GetClientHeight()};
}

class SFormDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    SFormDisplayTest() : ControlsLayoutDisplayTest(kLayout) {}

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
    void UseFlatArt()
    {
        for (const FlatPiece& piece : kFlatPieces)
            WriteImage(kSkin + piece.name, piece.width * 4, piece.height * 4, piece.color);
        WriteImage("Gui/Forms/Test/Icon.png", 8, 8, kIcon);
    }

    SForm* AddForm(float width, float height)
    {
        auto* form = GC::New<SForm>(desktop);
        form->SetPosition(PointF{0, 0});
        form->SetWidth(width);
        form->SetHeight(height);
        return form;
    }
    // Lays the form out in a rectangle of its own, outside the desktop's pass.
    void LayOut(SForm* form, float width, float height)
    {
        form->Measure(SizeF{width, height});
        form->Arrange(RectF{0, width, 0, height});
    }

    void MoveTo(float x, float y, std::uint32_t buttons = 1)
    {
        MouseMotionEventArgs args(x * scale, y * scale, buttons, 0.0f, 0.0f);
        manager->OnInputMouseMove(args);
        manager->UpdateChains();
    }
    void Press(float x, float y)
    {
        MoveTo(x, y, 0);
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
    void Click(float x, float y)
    {
        Press(x, y);
        Release(x, y);
    }
    // The pixel at a point of the form placed at (10, 10), in GUI units.
    std::uint32_t AtForm(float x, float y) const
    {
        return At(static_cast<std::int32_t>((10 + x) * scale), static_cast<std::int32_t>((10 + y) * scale));
    }

    static constexpr std::uint32_t kIcon = 0xFF10E0F0u;
    float scale = 1.0f;
};

TEST_F(SFormDisplayTest, FrameGeometryNormalAndMaximized)
{
    SForm* form = AddForm(400, 300);
    form->SetText(u"Title");
    form->SetCloseButton(true);
    form->SetResizeGrip(true);
    LayOut(form, 400, 300);
    EXPECT_EQ(form->GetClientRectangle(), (RectF{0, 400, 0, 300}));
    EXPECT_EQ(form->GetPadding(), (Thickness{5, 5, 5, 5}));
    EXPECT_EQ(BoxOf(form->GetBackgroundPicture()), (RectF{15, 385, 18, 297}));
    EXPECT_EQ(BoxOf(form->GetContent()), (RectF{20, 380, 33, 292}));
    // Top, bottom, left, right, upper left, lower left, upper right, lower right.
    const RectF frame[] = {{32, 368, 15, 35}, {32, 368, 280, 300}, {12, 32, 35, 280},  {368, 388, 35, 280},
                           {12, 32, 15, 35},  {12, 32, 280, 300},  {368, 388, 15, 35}, {368, 388, 280, 300}};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(BoxOf(form->GetBorder(i)), frame[i]) << i;
    const RectF close = BoxOf(form->GetFrameCloseButton());
    const RectF grip = BoxOf(form->GetResizeGrip());
    EXPECT_EQ(close.right, 393.0f);
    EXPECT_EQ(close.top, 9.0f);
    EXPECT_EQ(grip.right, 381.0f);
    EXPECT_EQ(grip.bottom, 293.0f);
    // The caption bar spans the form; the title plate and the label sit on its centre line.
    EXPECT_EQ(BoxOf(form->GetCaptionBarPiece(0)).left, 0.0f);
    EXPECT_EQ(BoxOf(form->GetCaptionBarPiece(2)).right, 400.0f);
    EXPECT_EQ(BoxOf(form->GetCaptionBarPiece(1)).left, BoxOf(form->GetCaptionBarPiece(0)).right);
    EXPECT_EQ(BoxOf(form->GetCaptionBarPiece(1)).top, 3.0f);
    const RectF label = BoxOf(form->GetCaptionLabel());
    EXPECT_EQ(label.top, 10.0f);
    EXPECT_NEAR((label.left + label.right) / 2.0f, 200.0f, 1.0f);
    const RectF middle = BoxOf(form->GetTitlePlatePiece(1));
    EXPECT_EQ(middle.top, 6.0f);
    EXPECT_EQ(BoxOf(form->GetTitlePlatePiece(0)).right, middle.left);
    EXPECT_EQ(BoxOf(form->GetTitlePlatePiece(2)).left, middle.right);

    form->SetMaximized(true);
    LayOut(form, 400, 300);
    EXPECT_EQ(BoxOf(form->GetBackgroundPicture()), (RectF{0, 400, 12, 300}));
    EXPECT_EQ(BoxOf(form->GetContent()), (RectF{5, 395, 27, 295}));
    EXPECT_EQ(BoxOf(form->GetBorder(4)), (RectF{-6, 14, 9, 29}));
    EXPECT_EQ(BoxOf(form->GetBorder(7)), (RectF{386, 406, 283, 303}));
    EXPECT_EQ(BoxOf(form->GetFrameCloseButton()).right, 397.0f);
    EXPECT_EQ(BoxOf(form->GetFrameCloseButton()).top, 3.0f);
    // The caption's ends lie just outside the form.
    EXPECT_EQ(BoxOf(form->GetCaptionBarPiece(0)).right, 0.0f);
    EXPECT_EQ(BoxOf(form->GetCaptionBarPiece(1)), (RectF{0, 400, -3, 25}));
    EXPECT_EQ(BoxOf(form->GetCaptionBarPiece(2)).left, 400.0f);
    EXPECT_TRUE(form->GetCaptionBarPiece(0)->HasFlag(Element::Unclipped));

    // Asked for less than the frame needs, it takes 74 x 75.
    form->SetMaximized(false);
    form->SetWidth(50);
    form->SetHeight(40);
    LayOut(form, 50, 40);
    EXPECT_EQ(form->GetClientRectangle(), (RectF{0, 74, 0, 75}));

    // Without a caption the content moves up and the caption's parts are hidden and unpickable.
    form->SetHasCaption(false);
    form->SetWidth(400);
    form->SetHeight(300);
    LayOut(form, 400, 300);
    EXPECT_EQ(BoxOf(form->GetContent()), (RectF{20, 380, 23, 292}));
    for (Element* part :
         {static_cast<Element*>(form->GetCaptionBarPiece(1)),
          static_cast<Element*>(form->GetTitlePlatePiece(1)),
          static_cast<Element*>(form->GetFrameCloseButton()), static_cast<Element*>(form->GetResizeGrip())})
        EXPECT_TRUE(part->HasFlag(Element::Hidden | Element::Unpickable));
    form->SetHasCaption(true);
    LayOut(form, 400, 300);
    EXPECT_FALSE(form->GetResizeGrip()->HasFlag(Element::Hidden));
    EXPECT_FALSE(form->GetResizeGrip()->HasFlag(Element::Unpickable));

    // The content's wish and the frame make the form's.
    auto* inside = GC::New<Control>();
    Element::AddChild(form->GetContent(), inside);
    inside->SetWidth(100);
    inside->SetHeight(50);
    form->SetSizeAuto();
    form->Measure(SizeF{800, 600});
    EXPECT_EQ(form->GetDesiredSize(), (SizeF{140, 91}));
}

TEST_F(SFormDisplayTest, EveryPieceIsDrawnInItsPlaceAtBothScales)
{
    UseFlatArt();
    for (const float guiScale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(guiScale);
        UseScale(guiScale);
        SForm* form = AddForm(140, 100);
        form->SetPosition(PointF{10, 10});
        form->SetText(u"Title");
        form->SetCloseButton(true);
        form->SetMaximizeButton(true);
        form->SetResizeGrip(true);
        form->SetIconImage(manager->GetImage("Gui/Forms/Test/Icon.png"));
        PaintFrame();
        struct Spot
        {
            float x;
            float y;
            const char* piece;
        };
        const Spot spots[] = {
            {70, 60, "Background@4x.png"},   {70, 33, "Border-U@4x.png"},
            {70, 95, "Border-D@4x.png"},     {20, 60, "Border-L@4x.png"},
            {120, 60, "Border-R@4x.png"},    {20, 33, "Border-UL@4x.png"},
            {20, 95, "Border-DL@4x.png"},    {120, 33, "Border-UR@4x.png"},
            {120, 96, "Border-DR@4x.png"},   {28, 5, "Topbar-Large-L@4x.png"},
            {40, 4, "Topbar-Middle@4x.png"}, {138, 5, "Topbar-Large-R@4x.png"},
            {125, 17, "Close@4x.png"},       {109, 17, "Maximize@4x.png"},
            {113, 85, "Resize@4x.png"},
        };
        for (const Spot& spot : spots)
            EXPECT_TRUE(Near(AtForm(spot.x, spot.y), FlatColor(spot.piece))) << spot.piece;
        // The title plate around the label, above the text.
        const RectF left = BoxOf(form->GetTitlePlatePiece(0));
        const RectF right = BoxOf(form->GetTitlePlatePiece(2));
        EXPECT_TRUE(Near(AtForm(left.left + 2, 7), FlatColor("Titlebar-L@4x.png")));
        EXPECT_TRUE(Near(AtForm(right.right - 2, 7), FlatColor("Titlebar-R@4x.png")));
        // The icon lies over the caption bar's left piece, centred on (16, 19).
        EXPECT_TRUE(Near(AtForm(16, 19), kIcon));
        EXPECT_TRUE(Near(AtForm(13, 16), kIcon));
        EXPECT_TRUE(Near(AtForm(11, 19), FlatColor("Topbar-Large-L@4x.png")));
        // Outside the frame: the desktop.
        EXPECT_EQ(AtForm(5, 50), kBackground);
        EXPECT_EQ(AtForm(70, 101), kBackground);

        // Maximized: the whole screen, the frame outside it, no icon.
        form->SetMaximized(true);
        PaintFrame();
        const RectF& screen = manager->GetScreenRectangleF();
        const auto at = [&](float x, float y)
        { return At(static_cast<std::int32_t>(x * scale), static_cast<std::int32_t>(y * scale)); };
        EXPECT_TRUE(Near(at(2, 1), FlatColor("Topbar-Middle@4x.png")));
        EXPECT_TRUE(Near(at(16, 19), FlatColor("Topbar-Middle@4x.png")));
        EXPECT_TRUE(Near(at(screen.right - 11, 11), FlatColor("Close@4x.png")));
        EXPECT_TRUE(Near(at(screen.right / 2, screen.bottom / 2), FlatColor("Background@4x.png")));
        EXPECT_TRUE(Near(at(2, screen.bottom / 2), FlatColor("Border-L@4x.png")));
        EXPECT_TRUE(Near(at(screen.right / 2, screen.bottom - 1), FlatColor("Border-D@4x.png")));

        // Without a caption: no bar, no plate, no buttons, no grip, no icon.
        form->SetMaximized(false);
        form->SetHasCaption(false);
        PaintFrame();
        EXPECT_EQ(AtForm(28, 5), kBackground);
        EXPECT_EQ(AtForm(125, 12), kBackground);
        EXPECT_TRUE(Near(AtForm(16, 19), FlatColor("Border-UL@4x.png")));
        EXPECT_TRUE(Near(AtForm(113, 85), FlatColor("Border-DR@4x.png")));
        Element::RemoveAllChildren(desktop);
    }
}

TEST_F(SFormDisplayTest, CaptionAttributesFromTheLayout)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* both = Find<SForm>(keys, "Both");
    auto* spelt = Find<SForm>(keys, "Spelt");
    ASSERT_NE(both, nullptr);
    ASSERT_NE(spelt, nullptr);
    // "Sizeable" wins over "Sizable"; either spelling alone works.
    EXPECT_NE(both->GetResizeGrip(), nullptr);
    EXPECT_NE(spelt->GetResizeGrip(), nullptr);
    EXPECT_EQ(both->GetFrameCloseButton(), nullptr);
    EXPECT_NE(spelt->GetFrameCloseButton(), nullptr);
    EXPECT_NE(spelt->GetMaximizeButton(), nullptr);
    EXPECT_TRUE(spelt->GetFrameCloseButton()->HasFlag(Element::PixelPerfect | Element::TabStop));
    // The layout's children are the content's.
    EXPECT_EQ(Find<Control>(keys, "Inside")->GetParent(), both->GetContent());
    EXPECT_EQ(both->GetText(), u"Sample window");
    EXPECT_FALSE(both->HasLargeCaption());
    EXPECT_EQ(both->GetCaptionBarPiece(0)->GetImage(), manager->GetImage(kSkin + "Topbar-Small-L@4x.png"));
    EXPECT_EQ(both->GetCaptionBarPiece(2)->GetImage(), manager->GetImage(kSkin + "Topbar-Small-R@4x.png"));
    EXPECT_TRUE(both->HasCaption());
    EXPECT_FALSE(spelt->HasCaption());
    EXPECT_EQ(both->GetIconImage(), manager->GetImage("Gui/Art/Icons/Mini/copy@4x.png"));
    EXPECT_EQ(both->GetIconWidth(), 6.0f);
    EXPECT_EQ(both->GetTypeName(), "SForm");

    // Switching a button on twice makes one; off removes it.
    const std::size_t children = both->GetChildCount();
    both->SetCloseButton(true);
    both->SetCloseButton(true);
    EXPECT_EQ(both->GetChildCount(), children + 1);
    both->SetCloseButton(false);
    EXPECT_EQ(both->GetChildCount(), children);
    EXPECT_EQ(both->GetFrameCloseButton(), nullptr);
}

TEST_F(SFormDisplayTest, FrameButtonsGripAndTitleDrag)
{
    UseFlatArt();
    SForm* form = AddForm(200, 150);
    form->SetPosition(PointF{10, 10});
    form->SetText(u"Title");
    form->SetCloseButton(true);
    form->SetMaximizeButton(true);
    form->SetResizeGrip(true);
    auto* inside = GC::New<Control>();
    Element::AddChild(form->GetContent(), inside);
    inside->SetWidth(100);
    inside->SetHeight(50);
    Lines events;
    struct Recorder : public virtual GCObject
    {
        explicit Recorder(Lines& lines) : lines(lines) {}
        void CloseRequested() { lines.push_back("close requested"); }
        Lines& lines;
    };
    auto* recorder = GC::New<Recorder>(events);
    form->CloseRequested().Subscribe<&Recorder::CloseRequested>(recorder);
    manager->UpdateLayout();
    const auto centre = [&](Element* element)
    {
        const RectF box = element->ClientRectToScreen(element->GetClientRectangle());
        return PointF{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    };

    // The maximize button twice: the whole screen, then the old place again.
    PointF button = centre(form->GetMaximizeButton());
    Click(button.x, button.y);
    manager->UpdateLayout();
    EXPECT_TRUE(form->IsMaximized());
    EXPECT_EQ(BoxOf(form), (RectF{0, 320, 0, 240}));
    button = centre(form->GetMaximizeButton());
    Click(button.x, button.y);
    manager->UpdateLayout();
    EXPECT_FALSE(form->IsMaximized());
    EXPECT_EQ(BoxOf(form), (RectF{10, 210, 10, 160}));

    // The close button asks; the window's monitor would close.
    button = centre(form->GetFrameCloseButton());
    Click(button.x, button.y);
    EXPECT_EQ(events, Lines{"close requested"});

    // The grip: a click changes nothing; a drag resizes, down to what the content needs.
    PointF grip = centre(form->GetResizeGrip());
    Click(grip.x, grip.y);
    EXPECT_FALSE(form->IsResizing());
    EXPECT_EQ(form->GetWidth(), 200.0f);
    EXPECT_EQ(form->GetHeight(), 150.0f);
    Press(grip.x, grip.y);
    EXPECT_TRUE(form->IsResizing());
    MoveTo(grip.x + 3, grip.y + 4);
    EXPECT_EQ(form->GetWidth(), 200.0f);
    MoveTo(grip.x + 30, grip.y + 20);
    manager->UpdateLayout();
    EXPECT_EQ(BoxOf(form), (RectF{10, 240, 10, 180}));
    MoveTo(grip.x - 150, grip.y - 150);
    manager->UpdateLayout();
    EXPECT_EQ(BoxOf(form), (RectF{10, 150, 10, 101}));
    Release(grip.x - 150, grip.y - 150);
    EXPECT_FALSE(form->IsResizing());

    // The title: a drag moves the form and its release is taken; a release without a move is
    // left to others, and the pointer moving on afterwards drags nothing.
    Label* title = form->GetCaptionLabel();
    EXPECT_EQ(form->GetTitleArea(), title);
    PointF grab = centre(title);
    Press(grab.x, grab.y);
    EXPECT_TRUE(form->IsDragging());
    MoveTo(grab.x + 20, grab.y + 30);
    manager->UpdateLayout();
    EXPECT_EQ(BoxOf(form).left, 30.0f);
    EXPECT_EQ(BoxOf(form).top, 40.0f);
    MouseButtonEventArgs moved(grab.x + 20, grab.y + 30, 0);
    title->OnMouseUp(moved);
    EXPECT_TRUE(moved.IsHandled());
    EXPECT_FALSE(form->IsDragging());

    grab = centre(title);
    MouseButtonEventArgs press(grab.x, grab.y, 0);
    title->OnMouseDown(press);
    EXPECT_TRUE(press.IsHandled());
    MouseButtonEventArgs release(grab.x, grab.y, 0);
    title->OnMouseUp(release);
    EXPECT_FALSE(release.IsHandled());
    MouseMotionEventArgs hover(grab.x + 40, grab.y + 40, 0, 0.0f, 0.0f);
    title->OnMouseMove(hover);
    manager->UpdateLayout();
    EXPECT_FALSE(hover.IsHandled());
    EXPECT_EQ(BoxOf(form).left, 30.0f);

    // A frame button of a form that is no longer shown does nothing.
    events.clear();
    Button* close = form->GetFrameCloseButton();
    Element::RemoveChild(desktop, form);
    EventArgs args;
    close->OnButtonClick(args);
    EXPECT_TRUE(events.empty());
}

TEST_F(SFormDisplayTest, SampleSkinFrame)
{
    SForm* form = AddForm(300, 200);
    form->SetPosition(PointF{10, 20});
    form->SetText(u"Velmor");
    form->SetCloseButton(true);
    form->SetMaximizeButton(true);
    form->SetResizeGrip(true);
    form->SetIcon("Gui/Art/Icons/Mini/copy@4x.png");
    auto* text = GC::New<Label>(form->GetContent(), u"Content");
    text->SetPosition(PointF{4, 4});
    PaintFrame();
    // The sample art is drawn at every piece of the frame.
    for (const PointF& spot : {PointF{150, 24}, PointF{30, 120}, PointF{288, 120}, PointF{150, 216},
                               PointF{150, 120}, PointF{290, 38}})
        EXPECT_NE(At(static_cast<std::int32_t>(spot.x), static_cast<std::int32_t>(spot.y)), kBackground)
            << spot.x << ", " << spot.y;
    EXPECT_EQ(At(5, 120), kBackground);
    EXPECT_EQ(At(150, 230), kBackground);
}

} // namespace
} // namespace Corvanth
