/*
 * Builds a window frame out of tiled pictures around one content container and lets the user drag,
 * resize, maximize and close it. The constructor creates the fixed pieces, the title label and the
 * content; the close, maximize and resize buttons exist only while they are switched on, and a
 * null pointer means off. MeasureOverride adds the frame to the content's size and ArrangeOverride
 * places every piece by hand, so the frame numbers of the two must agree. Setters mostly store a
 * state and invalidate the layout, and the next arrange pass applies it. Mouse handlers on the
 * title label move the form, those on the grip change its size.
 */
#include "gui/controls/SForm.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/controls/Button.h"
#include "gui/controls/Label.h"
#include "gui/controls/Picture.h"

#include <algorithm>
#include <cmath>

namespace Corvanth
{

namespace
{

// Must stay above the path tables: objects of one source file are initialised in order, and the
// tables are built from this string.
const std::string kSkin = "Gui/Art/Skin/";

// Top, bottom, left, right, upper left, lower left, upper right, lower right.
const std::array<std::string, 8> kBorderPaths = {kSkin + "Border-U@4x.png",  kSkin + "Border-D@4x.png",
                                                 kSkin + "Border-L@4x.png",  kSkin + "Border-R@4x.png",
                                                 kSkin + "Border-UL@4x.png", kSkin + "Border-DL@4x.png",
                                                 kSkin + "Border-UR@4x.png", kSkin + "Border-DR@4x.png"};
// The large caption's left, middle and right, then the small one's.
const std::array<std::string, 6> kCaptionPaths = {
    kSkin + "Topbar-Large-L@4x.png", kSkin + "Topbar-Middle@4x.png", kSkin + "Topbar-Large-R@4x.png",
    kSkin + "Topbar-Small-L@4x.png", kSkin + "Topbar-Middle@4x.png", kSkin + "Topbar-Small-R@4x.png"};
const std::array<std::string, 3> kTitlePaths = {kSkin + "Titlebar-L@4x.png", kSkin + "Text-M@4x.png",
                                                kSkin + "Titlebar-R@4x.png"};

// Indexes both m_borders and kBorderPaths, so a change of order here has to be made in the path
// table too.
enum BorderIndex : std::size_t
{
    Top,
    Bottom,
    Left,
    Right,
    UpperLeft,
    LowerLeft,
    UpperRight,
    LowerRight,
};

// The side of the square corner pieces and also the thickness of the four edges between them.
constexpr float kCorner = 20.0f;
// Five units, squared so that it compares with dx * dx + dy * dy without a root. A move of (3, 4)
// gives exactly 25 and does not start a resize yet; (3, 5) gives 34 and does.
constexpr float kDeadZoneSquared = 25.0f;

float NonNegative(float value)
{
    return value > 0.0f ? value : 0.0f;
}

// Takes both x values first, then both y values, as RectF does.
void Place(Element* element, float left, float right, float top, float bottom)
{
    element->Arrange(RectF{left, right, top, bottom});
}

// An element at its measured size with its top-left corner at (x, y).
void PlaceAt(Element* element, float x, float y)
{
    const SizeF& size = element->GetDesiredSize();
    element->Arrange(RectF{x, x + size.width, y, y + size.height});
}

} // namespace

SForm::SForm(ContainerControl* parent) : Form(parent)
{
    // The Form base is already built when a piece fails to be made, so the form is closed before
    // the exception goes on to the caller.
    try
    {
        SetPadding(Thickness{kPadding, kPadding, kPadding, kPadding});
        m_backgroundPicture = AddPiece(kSkin + "Background@4x.png", true, true);
        for (std::size_t i = 0; i < m_borders.size(); ++i)
        {
            // Edges tile along their length only; the four corners do not tile at all.
            const bool horizontal = i == Top || i == Bottom;
            const bool vertical = i == Left || i == Right;
            m_borders[i] = AddPiece(kBorderPaths[i], horizontal, vertical);
        }
        for (std::size_t i = 0; i < m_captionBar.size(); ++i)
        {
            // Indices 0 to 2 are the large set, so a new form starts with the large caption art.
            // Only the middle piece tiles.
            m_captionBar[i] = AddPiece(kCaptionPaths[i], i == 1, false);
            // The two end pieces, unlike the middle, are placed beyond the form's sides when it is
            // maximized.
            if (i != 1)
                m_captionBar[i]->SetFlag(Unclipped, true);
        }
        for (std::size_t i = 0; i < m_titlePlate.size(); ++i)
            m_titlePlate[i] = AddPiece(kTitlePaths[i], i == 1, false);
        m_captionLabel = GC::New<Label>(this);
        m_captionLabel->MouseDown().Subscribe<&SForm::OnTitleMouseDown>(this);
        m_captionLabel->MouseMove().Subscribe<&SForm::OnTitleMouseMove>(this);
        m_captionLabel->MouseUp().Subscribe<&SForm::OnTitleMouseUp>(this);
        m_content = GC::New<ContainerControl>(this);
        m_content->SetStretch(true);
        SelectChild(m_content);
    }
    catch (...)
    {
        Close();
        throw;
    }
}

GuiManager* SForm::GetManager()
{
    return Form::GetManager();
}

const GuiManager* SForm::GetManager() const
{
    return Form::GetManager();
}

// The argument is ignored: the selection goes to the content, not to a frame button or the title.
bool SForm::FocusFirst(bool)
{
    return SelectChild(m_content);
}

SizeF SForm::MeasureOverride(const SizeF& available)
{
    const bool maximized = IsMaximized();
    // Must match the geometry in ArrangeOverride. Without padding, the frame there takes 15 on
    // each side, 18 above and 3 below, or 30 by 21; maximized it takes 0 by 12. The numbers here
    // are 10 larger each way for the padding on both sides.
    const float frameWidth = maximized ? 10.0f : 40.0f;
    const float frameHeight = (maximized ? 22.0f : 31.0f) + GetCaptionAllowance();
    for (std::size_t i = 0; i < GetChildCount(); ++i)
    {
        Element* child = GetChild(i);
        // The frame pieces are measured as well, because ArrangeOverride reads the desired sizes
        // of the label, the caption pieces and the buttons.
        if (child != m_content)
            child->Measure(available);
    }
    m_content->Measure(
        SizeF{NonNegative(available.width - frameWidth), NonNegative(available.height - frameHeight)});
    if (maximized)
        return available;
    // A content of 300 by 200 with no caption allowance asks for 340 by 231.
    const SizeF& content = m_content->GetDesiredSize();
    return SizeF{content.width + 40.0f, content.height + 31.0f + GetCaptionAllowance()};
}

SizeF SForm::ArrangeOverride(const SizeF& finalSize)
{
    const Thickness& padding = GetPadding();
    // Keeps the pieces from turning inside out on a tiny form. The result can be larger than
    // finalSize, and the enlarged size is what gets returned.
    const float w = std::max(finalSize.width, padding.left + padding.right + 64.0f);
    const float h = std::max(finalSize.height, padding.top + padding.bottom + 65.0f);
    const bool maximized = IsMaximized();
    // The frame inset and the caption shift; maximized, the frame lies just outside the screen.
    const float inset = maximized ? -3.0f : 12.0f;
    const float shift = maximized ? -3.0f : 0.0f;
    const float caption = GetCaptionAllowance();

    // A 400 by 300 window gets a background from 15 to 385 across and 18 to 297 down. Maximized at
    // 800 by 600 it runs from 0 to 800 and 12 to 600, so it reaches the sides and the bottom.
    const RectF background{inset + 3.0f, w - inset - 3.0f, 2.0f * shift + 18.0f, h - shift - 3.0f};
    Place(m_backgroundPicture, background.left, background.right, background.top, background.bottom);
    Place(m_content, background.left + padding.left, background.right - padding.right,
          background.top + padding.top + caption, background.bottom - padding.bottom);

    // The outer edge of the border: 12 to 388 and 15 to 300 for a 400 by 300 window. Maximized at
    // 800 by 600 it is -6 to 806 and 9 to 603, which puts the sides and the bottom partly outside
    // the form.
    const float left = inset + shift;
    const float right = w - inset - shift;
    const float top = 2.0f * shift + 15.0f;
    const float bottom = h - shift;
    Place(m_borders[UpperLeft], left, left + kCorner, top, top + kCorner);
    Place(m_borders[UpperRight], right - kCorner, right, top, top + kCorner);
    Place(m_borders[LowerLeft], left, left + kCorner, bottom - kCorner, bottom);
    Place(m_borders[LowerRight], right - kCorner, right, bottom - kCorner, bottom);
    Place(m_borders[Top], left + kCorner, right - kCorner, top, top + kCorner);
    Place(m_borders[Bottom], left + kCorner, right - kCorner, bottom - kCorner, bottom);
    Place(m_borders[Left], left, left + kCorner, top + kCorner, bottom - kCorner);
    Place(m_borders[Right], right - kCorner, right, top + kCorner, bottom - kCorner);

    // Truncated so that label and plate start from a whole unit: w = 401 gives 12 + trunc(188.5) =
    // 200.
    const float centre = inset + std::trunc((w - 2.0f * inset) / 2.0f);
    const SizeF& label = m_captionLabel->GetDesiredSize();
    PlaceAt(m_captionLabel, centre - std::ceil(label.width / 2.0f), 2.0f * shift + 10.0f);

    const float plateTop = 2.0f * shift + 6.0f;
    // The plate's middle is 26 narrower than the label, so each end piece lies under about 13
    // units of the text. A label 99.5 wide gives 100 - 26 = 74, from 163 to 237 around a centre of
    // 200. The minimum of 1 keeps an empty or short title from giving a reversed rectangle.
    const float middleWidth = std::max(1.0f, std::ceil(label.width) - 26.0f);
    const float middleLeft = centre - std::trunc(middleWidth / 2.0f);
    const float middleRight = middleLeft + middleWidth;
    const auto height = [](const Element* element) { return element->GetDesiredSize().height; };
    const auto width = [](const Element* element) { return element->GetDesiredSize().width; };
    Place(m_titlePlate[0], middleLeft - width(m_titlePlate[0]), middleLeft, plateTop,
          plateTop + height(m_titlePlate[0]));
    Place(m_titlePlate[1], middleLeft, middleRight, plateTop, plateTop + height(m_titlePlate[1]));
    Place(m_titlePlate[2], middleRight, middleRight + width(m_titlePlate[2]), plateTop,
          plateTop + height(m_titlePlate[2]));

    const float barTop = 2.0f * shift + 3.0f;
    const float leftWidth = width(m_captionBar[0]);
    const float rightWidth = width(m_captionBar[2]);
    // Maximized, the middle piece spans the whole width and the end pieces move just past the
    // sides; otherwise all three share the width.
    if (maximized)
    {
        Place(m_captionBar[0], -leftWidth, 0.0f, barTop, barTop + height(m_captionBar[0]));
        Place(m_captionBar[1], 0.0f, w, barTop, barTop + height(m_captionBar[1]));
        Place(m_captionBar[2], w, w + rightWidth, barTop, barTop + height(m_captionBar[2]));
    }
    else
    {
        Place(m_captionBar[0], 0.0f, leftWidth, barTop, barTop + height(m_captionBar[0]));
        Place(m_captionBar[1], leftWidth, w - rightWidth, barTop, barTop + height(m_captionBar[1]));
        Place(m_captionBar[2], w - rightWidth, w, barTop, barTop + height(m_captionBar[2]));
    }

    // Buttons are placed from the right. With w = 400 and buttons 20 wide, the close button starts
    // at 373 and the maximize button at 353; without a close button the maximize button takes 373.
    float buttonRight = w - (maximized ? 3.0f : 7.0f);
    const float buttonTop = maximized ? 3.0f : 9.0f;
    if (m_frameCloseButton != nullptr)
    {
        buttonRight -= width(m_frameCloseButton);
        PlaceAt(m_frameCloseButton, buttonRight, buttonTop);
    }
    if (m_maximizeButton != nullptr)
        PlaceAt(m_maximizeButton, buttonRight - width(m_maximizeButton), buttonTop);
    if (m_resizeGrip != nullptr)
        PlaceAt(m_resizeGrip, w - width(m_resizeGrip) - 19.0f, h - height(m_resizeGrip) - 7.0f);

    Element* const captionParts[] = {m_titlePlate[0],    m_titlePlate[1],  m_titlePlate[2],
                                     m_captionBar[0],    m_captionBar[1],  m_captionBar[2],
                                     m_frameCloseButton, m_maximizeButton, m_resizeGrip};
    // Set on every pass, since SetHasCaption only stores its flag and invalidates the layout. The
    // resize grip is hidden along with the caption, while the borders, the background and the
    // title label are not touched here.
    for (Element* part : captionParts)
        if (part != nullptr)
            part->SetFlag(Hidden | Unpickable, !m_hasCaption);
    return SizeF{w, h};
}

void SForm::PaintChildren(Painter* painter)
{
    Form::PaintChildren(painter);
    // Drawn over the caption bar's left piece, whose art would otherwise cover it.
    if (m_hasCaption && !IsMaximized())
        DrawIcon(painter, PointF{m_captionBar[0]->GetLocation().x + 16.0f, 19.0f});
}

// The icon follows the form's own blitter when there is one, and otherwise uses the standard
// operation.
RenderOperation* SForm::GetIconBlitter()
{
    return GetBlitter() != nullptr ? GetBlitter() : GetManager()->GetStandardOperation();
}

std::u16string SForm::GetText() const
{
    return m_captionLabel->GetText();
}

// The label is changed only while the form is attached. The layout has to run again because the
// title plate is sized from the label's width.
void SForm::SetText(const std::u16string& text)
{
    if (IsAttached())
        m_captionLabel->SetText(text);
    InvalidateLayout();
}

void SForm::SetCaptionSize(bool large)
{
    m_largeCaption = large;
    // The small set starts at index 3 of kCaptionPaths. The same three pictures are kept and only
    // given new paths.
    const std::size_t first = large ? 0 : 3;
    for (std::size_t i = 0; i < m_captionBar.size(); ++i)
        m_captionBar[i]->SetImagePath(kCaptionPaths[first + i]);
    InvalidateLayout();
}

void SForm::SetHasCaption(bool hasCaption)
{
    m_hasCaption = hasCaption;
    InvalidateLayout();
}

void SForm::SetCloseButton(bool on)
{
    // The pointer itself is the state, so asking for the present state again does nothing and the
    // handler is not subscribed twice.
    if (on == (m_frameCloseButton != nullptr))
        return;
    if (!on)
    {
        // Unsubscribed first, because RemoveFrameButton sets the member to null.
        m_frameCloseButton->ButtonClick().Unsubscribe<&SForm::OnCloseClick>(this);
        RemoveFrameButton(m_frameCloseButton);
        return;
    }
    m_frameCloseButton = AddFrameButton("Close@4x.png", "Close (glow)@4x.png");
    m_frameCloseButton->ButtonClick().Subscribe<&SForm::OnCloseClick>(this);
}

void SForm::SetMaximizeButton(bool on)
{
    if (on == (m_maximizeButton != nullptr))
        return;
    if (!on)
    {
        m_maximizeButton->ButtonClick().Unsubscribe<&SForm::OnMaximizeClick>(this);
        RemoveFrameButton(m_maximizeButton);
        return;
    }
    m_maximizeButton = AddFrameButton("Maximize@4x.png", "Maximize (glow)@4x.png");
    m_maximizeButton->ButtonClick().Subscribe<&SForm::OnMaximizeClick>(this);
}

void SForm::SetResizeGrip(bool on)
{
    if (on == (m_resizeGrip != nullptr))
        return;
    if (!on)
    {
        m_resizeGrip->MouseDown().Unsubscribe<&SForm::OnGripMouseDown>(this);
        m_resizeGrip->MouseMove().Unsubscribe<&SForm::OnGripMouseMove>(this);
        m_resizeGrip->MouseUp().Unsubscribe<&SForm::OnGripMouseUp>(this);
        // With the handlers gone no release will arrive, so a resize under way has to be ended
        // here.
        m_resizePressed = false;
        m_resizeStarted = false;
        RemoveFrameButton(m_resizeGrip);
        return;
    }
    m_resizeGrip = AddFrameButton("Resize@4x.png", "Resize (glow)@4x.png");
    m_resizeGrip->MouseDown().Subscribe<&SForm::OnGripMouseDown>(this);
    m_resizeGrip->MouseMove().Subscribe<&SForm::OnGripMouseMove>(this);
    m_resizeGrip->MouseUp().Subscribe<&SForm::OnGripMouseUp>(this);
}

Control* SForm::GetTitleArea() const
{
    return m_captionLabel;
}

Picture* SForm::AddPiece(const std::string& path, bool tileX, bool tileY)
{
    auto* piece = GC::New<Picture>(this);
    piece->SetTiling(tileX, tileY);
    // The frame is laid out here to the unit, whatever the pieces measure.
    piece->SetStretch(true);
    piece->SetImagePath(path);
    return piece;
}

// Returns a finished button, or takes the half-made one out of the form again and rethrows. The
// caller's member is assigned only after success and so stays null on failure.
Button* SForm::AddFrameButton(const char* picture, const char* glow)
{
    auto* button = GC::New<Button>(this);
    try
    {
        button->CreateParts();
        button->ApplyStyle();
        button->SetFlag(PixelPerfect | TabStop, true);
        GuiManager* manager = GetManager();
        button->SetImage(manager->GetImage(kSkin + picture));
        button->SetStateImage("Glow", manager->GetImage(kSkin + glow), 0, 0);
    }
    catch (...)
    {
        RemoveChild(this, button);
        throw;
    }
    // Puts the selection back on the content after the new child was added.
    SelectChild(m_content);
    InvalidateLayout();
    return button;
}

// Takes the pointer by reference so that the form's own member becomes null, which is how the
// setters and ArrangeOverride know that the button is gone.
void SForm::RemoveFrameButton(Button*& button)
{
    RemoveChild(this, button);
    button = nullptr;
    InvalidateLayout();
}

void SForm::OnCloseClick()
{
    RequestCloseIfAttached();
}

void SForm::OnMaximizeClick()
{
    SetMaximized(!IsMaximized());
}

void SForm::OnTitleMouseDown(Control*, MouseButtonEventArgs& args)
{
    // Other buttons and fixed forms leave the event unhandled.
    if (!IsMovable() || args.GetButton() != 0)
        return;
    BeginDrag(PointF{args.GetX(), args.GetY()});
    args.MarkHandled();
}

void SForm::OnTitleMouseMove(Control*, MouseMotionEventArgs& args)
{
    if (!IsDragging())
        return;
    DragTo(PointF{args.GetX(), args.GetY()});
    args.MarkHandled();
}

void SForm::OnTitleMouseUp(Control*, MouseButtonEventArgs& args)
{
    if (args.GetButton() != 0)
        return;
    // A release that moved nothing stays unhandled, so the title still takes its click; the press
    // ends all the same, or the form would follow the pointer with no button held.
    const bool moved = IsDragStarted();
    EndDrag();
    if (moved)
        args.MarkHandled();
}

void SForm::OnGripMouseDown(Control*, MouseButtonEventArgs& args)
{
    if (args.GetButton() != 0)
        return;
    m_resizePressed = true;
    m_resizeStarted = false;
    // Every later move is worked out from this point and the size at the press, not from the
    // previous move, so rounding and the lower limit do not add up over a long drag.
    m_resizePressPoint = PointF{args.GetX(), args.GetY()};
    m_sizeAtPress = SizeF{NonNegative(GetClientWidth()), NonNegative(GetClientHeight())};
    args.MarkHandled();
}

void SForm::OnGripMouseMove(Control*, MouseMotionEventArgs& args)
{
    if (!m_resizePressed)
        return;
    // Handled even inside the dead zone, as the press already belongs to the grip.
    args.MarkHandled();
    const float dx = args.GetX() - m_resizePressPoint.x;
    const float dy = args.GetY() - m_resizePressPoint.y;
    // Once set it stays set until the release, so moving back near the press point still resizes.
    if (dx * dx + dy * dy > kDeadZoneSquared)
        m_resizeStarted = true;
    if (!m_resizeStarted)
        return;
    // Never smaller than the content needs, unless even that does not fit on the screen.
    const RectF& screen = GetManager()->GetScreenRectangleF();
    const SizeF screenSize{screen.Width(), screen.Height()};
    // Called directly to get content plus frame for the current content; this also measures the
    // children again with the screen size.
    const SizeF needed = MeasureOverride(screenSize);
    // Pressed at a width of 400 and moved by -150, a form that needs 300 gets max(250, 300) = 300.
    // If it needed 2000 on a screen 1920 wide, the lower limit would be 1920. There is no upper
    // limit here.
    SetWidth(std::max(m_sizeAtPress.width + dx, std::min(needed.width, screenSize.width)));
    SetHeight(std::max(m_sizeAtPress.height + dy, std::min(needed.height, screenSize.height)));
}

void SForm::OnGripMouseUp(Control*, MouseButtonEventArgs& args)
{
    // A release without a press on the grip is left unhandled. After a press it is handled even if
    // nothing moved, unlike on the title.
    if (args.GetButton() != 0 || !m_resizePressed)
        return;
    m_resizePressed = false;
    m_resizeStarted = false;
    args.MarkHandled();
}

Element* SForm::Create(ElementXmlContext& context)
{
    return GC::New<SForm>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void SForm::ReadXml(ElementXmlContext& context)
{
    Form::ReadXml(context);
    auto* form = context.Get<SForm>();
    form->IconHolder::ReadXml(context);
    // Child elements of the layout go into the content container, not in among the frame pieces.
    context.SetChildContainer(form->m_content);
    bool value = false;
    // SmallCaption and NoCaption are worded the other way round from the setters, hence the
    // negation. An absent attribute leaves the form's setting alone.
    if (context.ReadBool("SmallCaption", value))
        form->SetCaptionSize(!value);
    if (context.ReadBool("NoCaption", value))
        form->SetHasCaption(!value);
    std::string caption;
    if (context.ReadString("Caption", caption))
        form->GetManager()->BindText(caption, form);
    if (context.ReadBool("Closeable", value))
        form->SetCloseButton(value);
    if (context.ReadBool("Maximizable", value))
        form->SetMaximizeButton(value);
    // Either spelling works; the second is read only if the first is absent.
    if (context.ReadBool("Sizeable", value) || context.ReadBool("Sizable", value))
        form->SetResizeGrip(value);
}

void SForm::Trace()
{
    // Both bases hold references of their own, so each has to be traced besides the members below.
    Form::Trace();
    IconHolder::Trace();
    GC::AddRoot(m_backgroundPicture);
    GC::AddRoot(m_frameCloseButton);
    GC::AddRoot(m_maximizeButton);
    GC::AddRoot(m_resizeGrip);
    GC::AddRoot(m_content);
    GC::AddRoot(m_captionLabel);
    for (Picture* piece : m_borders)
        GC::AddRoot(piece);
    for (Picture* piece : m_captionBar)
        GC::AddRoot(piece);
    for (Picture* piece : m_titlePlate)
        GC::AddRoot(piece);
}

} // namespace Corvanth
