#pragma once
// The lost-password window: asks the server to mail an account's password to its e-mail address
// and goes back to an empty account login once the request is accepted or the player cancels.
// Built by Open from "Gui/Forms/Get Lost Password/Layout.xml"; the controller lives with its
// form. Main thread.

#include "LoginWindow.h"
#include "core/EventArgs.h"
#include "gui/ElementXmlContext.h"

namespace Corvanth
{

class ConnectionStage;
class Element;
class LostPasswordStage;
class NetService;
class SuccessEventArgs;
class TextBox;

class LostPasswordForm final : public LoginWindow
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Get Lost Password/Layout.xml";

    // A null parent throws NullPointerException.
    static void Open(Element* parent);

    LostPasswordForm(const ElementKeyMap& keys, NetService* service);

    void OnSend();
    void OnCancel();
    void OnEscape(HandledEventArgs& args);
    void OnSendSucceeded(ConnectionStage* sender, SuccessEventArgs& args);
    void OnSendFailed(ConnectionStage* sender, TextEventArgs& args);

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(LostPasswordForm); }

protected:
    ~LostPasswordForm() override = default;

private:
    void DetachRequests() override;

    LostPasswordStage* m_stage = nullptr;
    TextBox* m_name;
};

} // namespace Corvanth
