#pragma once
// The account login window: account name, password and world, the login request and its answer.
// Built by Open from "Gui/Forms/Account Login/Layout.xml"; the controller lives with its form.
// Main thread.

#include "LoginWindow.h"
#include "core/EventArgs.h"
#include "gui/ElementXmlContext.h"
#include "net/stages/ServerInfo.h"

#include <string>
#include <vector>

namespace Corvanth
{

class AccountLoginStage;
class ConnectionStage;
class Element;
class ListBox;
class NetService;
class SuccessEventArgs;
class TextBox;

class AccountLoginForm final : public LoginWindow
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Account Login/Layout.xml";

    // name "{Default}" reads the stored default account name. With a name and a password the
    // login starts at once. A null parent throws NullPointerException.
    static void Open(Element* parent, const std::u16string& name, const std::u16string& password);
    static void OpenEmpty(Element* parent);

    AccountLoginForm(const ElementKeyMap& keys, NetService* service);

    void OnLogin();
    void OnEscape(HandledEventArgs& args);
    void OnNewAccount();
    void OnLostPassword();
    void SelectChosenServer();
    void OnWorldChosen();
    void OnLoginSucceeded(ConnectionStage* sender, SuccessEventArgs& args);
    void OnLoginFailed(ConnectionStage* sender, TextEventArgs& args);

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(AccountLoginForm); }

protected:
    ~AccountLoginForm() override = default;

private:
    void DetachRequests() override;

    AccountLoginStage* m_loginStage = nullptr;
    TextBox* m_name;
    TextBox* m_password;
    ListBox* m_world;
    std::vector<ServerInfo> m_servers;
};

} // namespace Corvanth
