#pragma once
// The skinned window: a form that builds its frame from the skin pictures (a tiled background,
// eight border pieces, a caption bar with a title plate and the window's text), with optional
// close and maximize buttons, an optional resize grip and icon, and a content container into
// which the layout's children go. Its title text drags it. Collectable; main thread.

#include "gui/IconHolder.h"
#include "gui/TextBinding.h"
#include "gui/controls/Form.h"
#include "gui/controls/FormattedText.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

class Button;
class Label;
class Picture;

class SForm : public Form, public IconHolder, public TextProvider, public TextReceiver
{
public:
    // The padding between the background and the content, on every side.
    static constexpr float kPadding = 5.0f;

    // As Form (parent), then the frame, the caption label and the content; no buttons, no grip.
    // A missing skin picture fails as GuiManager::GetImage does, and the form is closed again.
    explicit SForm(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "SForm"; }
    // The form's manager, for the icon as for the tree.
    GuiManager* GetManager() override;
    const GuiManager* GetManager() const override;
    // The focus goes to the content.
    bool FocusFirst(bool tabStopsOnly) override;
    // The whole area while maximized; else the content's wish and the frame around it.
    SizeF MeasureOverride(const SizeF& available) override;
    // Lays the frame out around the content; at least 64 x 65 inside the padding.
    SizeF ArrangeOverride(const SizeF& finalSize) override;
    // The icon is drawn over the caption bar, after the children.
    void PaintChildren(Painter* painter) override;

    // The form's blitter.
    RenderOperation* GetIconBlitter() override;

    // The caption label's text; setting it needs the form in a tree with a manager.
    std::u16string GetText() const override;
    void SetText(const std::u16string& text) override;

    // The Large caption pieces, or the Small ones.
    void SetCaptionSize(bool large);
    bool HasLargeCaption() const { return m_largeCaption; }
    // Without a caption the caption bar, title plate, buttons and grip are hidden and the content
    // moves up by the caption's 10 units.
    void SetHasCaption(bool hasCaption);
    bool HasCaption() const { return m_hasCaption; }
    // Each creates or removes its frame button; asking for the state that holds does nothing.
    void SetCloseButton(bool on);
    void SetMaximizeButton(bool on);
    void SetResizeGrip(bool on);
    Button* GetFrameCloseButton() const { return m_frameCloseButton; }
    Button* GetMaximizeButton() const { return m_maximizeButton; }
    Button* GetResizeGrip() const { return m_resizeGrip; }

    ContainerControl* GetContent() const { return m_content; }
    Label* GetCaptionLabel() const { return m_captionLabel; }
    // The element whose press drags the form: the caption label.
    Control* GetTitleArea() const;
    Picture* GetBackgroundPicture() const { return m_backgroundPicture; }
    // Top, bottom, left, right, upper left, lower left, upper right, lower right.
    Picture* GetBorder(std::size_t index) const { return m_borders.at(index); }
    // Left, middle, right.
    Picture* GetCaptionBarPiece(std::size_t index) const { return m_captionBar.at(index); }
    Picture* GetTitlePlatePiece(std::size_t index) const { return m_titlePlate.at(index); }
    bool IsResizing() const { return m_resizePressed; }

    // Registry functions of "SForm": the form's reader, the icon, then the frame's attributes;
    // the layout's children go into the content.
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(SForm); }
    void Trace() override;

protected:
    ~SForm() override = default;

private:
    Picture* AddPiece(const std::string& path, bool tileX, bool tileY);
    Button* AddFrameButton(const char* picture, const char* glow);
    void RemoveFrameButton(Button*& button);
    float GetCaptionAllowance() const { return m_hasCaption ? 10.0f : 0.0f; }

    void OnCloseClick();
    void OnMaximizeClick();
    void OnTitleMouseDown(Control* sender, MouseButtonEventArgs& args);
    void OnTitleMouseMove(Control* sender, MouseMotionEventArgs& args);
    void OnTitleMouseUp(Control* sender, MouseButtonEventArgs& args);
    void OnGripMouseDown(Control* sender, MouseButtonEventArgs& args);
    void OnGripMouseMove(Control* sender, MouseMotionEventArgs& args);
    void OnGripMouseUp(Control* sender, MouseButtonEventArgs& args);

    bool m_largeCaption = true;
    bool m_hasCaption = true;
    bool m_resizePressed = false;
    bool m_resizeStarted = false;
    PointF m_resizePressPoint;
    SizeF m_sizeAtPress;
    Picture* m_backgroundPicture = nullptr;
    Button* m_frameCloseButton = nullptr;
    Button* m_maximizeButton = nullptr;
    Button* m_resizeGrip = nullptr;
    ContainerControl* m_content = nullptr;
    Label* m_captionLabel = nullptr;
    std::array<Picture*, 8> m_borders{};
    std::array<Picture*, 3> m_captionBar{};
    std::array<Picture*, 3> m_titlePlate{};
};

} // namespace Corvanth
