#pragma once
// The account creation window: name, the password twice and the e-mail address, checked in that
// order before the request; on success the account login opens filled in and logs in. Built by
// Open from "Gui/Forms/Account Creation/Layout.xml"; the controller lives with its form. Main
// thread.

#include "LoginWindow.h"
#include "core/EventArgs.h"
#include "gui/ElementXmlContext.h"

#include <string>

namespace Corvanth
{

class AccountCreationStage;
class ConnectionStage;
class Element;
class NetService;
class SuccessEventArgs;
class TextBox;

class AccountCreationForm final : public LoginWindow
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Account Creation/Layout.xml";

    // A name is preset unchanged and the e-mail box focused. A null parent throws
    // NullPointerException.
    static void Open(Element* parent, const std::u16string& name);

    AccountCreationForm(const ElementKeyMap& keys, NetService* service);

    void OnCreate();
    void OnCancel();
    void OnEscape(HandledEventArgs& args);
    void OnCreateSucceeded(ConnectionStage* sender, SuccessEventArgs& args);
    void OnCreateFailed(ConnectionStage* sender, TextEventArgs& args);

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(AccountCreationForm); }

protected:
    ~AccountCreationForm() override = default;

private:
    void DetachRequests() override;
    void FinishCreation(const std::u16string& name, const std::u16string& password, const char* text);

    AccountCreationStage* m_stage = nullptr;
    TextBox* m_name;
    TextBox* m_password1;
    TextBox* m_password2;
    TextBox* m_email;
};

} // namespace Corvanth
