#pragma once
// The parental controls window: whether death animations are shown, the play mode and the
// friends list. "OK" stores them; the play mode and the friends list reach the server only with
// the next character login. One at a time through its monitor ("Parental Controls"), which reads
// the stored values again whenever the window closes. Main thread.

#include "client/WindowMonitor.h"
#include "client/forms/WindowAnchor.h"
#include "gui/ElementXmlContext.h"

namespace Corvanth
{

class CheckBox;
class Element;
class Form;
class GuiManager;
class RadioBox;
class TextBox;

class ParentalControlsForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Parental Controls/Layout.xml";

    // Hands back the layout's "Form".
    ParentalControlsForm(const ElementKeyMap& keys, Form*& form);

    void OnSave();

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ParentalControlsForm); }

protected:
    ~ParentalControlsForm() override = default;

private:
    Form* m_form;
    CheckBox* m_noDeathAnimations;
    RadioBox* m_normal;
    RadioBox* m_focus;
    RadioBox* m_private;
    TextBox* m_friendsList;
};

class ParentalControlsMonitor final : public WindowMonitor
{
public:
    static constexpr const char* kWindowName = "Parental Controls";

    explicit ParentalControlsMonitor(Element* parent) : WindowMonitor(parent) {}

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ParentalControlsMonitor); }

protected:
    ~ParentalControlsMonitor() override = default;

    Form* CreateWindow() override;
    void OnClosed() override;

private:
    ParentalControlsForm* m_controller = nullptr;
};

ParentalControlsMonitor* GetParentalControlsMonitor(GuiManager* manager);

} // namespace Corvanth
