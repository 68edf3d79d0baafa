#pragma once
// The character creation window: name, an optional password twice and the sex; on success the
// character login opens, selects the new character and logs it in. Built by Open from
// "Gui/Forms/Character Creation/Layout.xml"; the controller lives with its form. Main thread.

#include "LoginWindow.h"
#include "core/EventArgs.h"
#include "gui/ElementXmlContext.h"

namespace Corvanth
{

class CharacterCreationStage;
class ConnectionStage;
class Element;
class NetService;
class RadioBox;
class SuccessEventArgs;
class TextBox;

class CharacterCreationForm final : public LoginWindow
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Character Creation/Layout.xml";

    // A null parent throws NullPointerException.
    static void Open(Element* parent);

    CharacterCreationForm(const ElementKeyMap& keys, NetService* service);

    void OnCreate();
    void OnCancel();
    void OnEscape(HandledEventArgs& args);
    void OnCreateSucceeded(ConnectionStage* sender, SuccessEventArgs& args);
    void OnCreateFailed(ConnectionStage* sender, TextEventArgs& args);

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(CharacterCreationForm); }

protected:
    ~CharacterCreationForm() override = default;

private:
    void DetachRequests() override;

    CharacterCreationStage* m_stage = nullptr;
    TextBox* m_name;
    TextBox* m_password1;
    TextBox* m_password2;
    RadioBox* m_female;
};

} // namespace Corvanth
