#pragma once
// The character login window: fetches the account's characters, preselects the one used last on
// this account and server, logs the chosen one in and hands over to the game entry. Built by Open
// from "Gui/Forms/Character Login/Layout.xml"; the controller lives with its form. Main thread.

#include "LoginWindow.h"
#include "core/EventArgs.h"
#include "gui/ElementXmlContext.h"

#include <string>
#include <vector>

namespace Corvanth
{

class Button;
class CharacterListEntry;
class CharacterListEventArgs;
class CharacterListStage;
class CharacterLoginStage;
class ConnectionStage;
class Control;
class Element;
class ListBox;
class NetService;
class SuccessEventArgs;
class TextBox;

class CharacterLoginForm final : public LoginWindow
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Character Login/Layout.xml";

    // An empty name preselects the stored default character. A null parent throws
    // NullPointerException.
    static void Open(Element* parent, const std::u16string& password, bool createWhenEmpty,
                     const std::u16string& name);
    static void OpenEmpty(Element* parent, bool createWhenEmpty);

    CharacterLoginForm(const ElementKeyMap& keys, NetService* service, bool createWhenEmpty,
                       std::u16string name, std::u16string password);

    void OnLogin();
    void UpdatePasswordVisibility();
    void OnEscape(HandledEventArgs& args);
    void OnCharacterClicked();
    void OnCharacterChosen();
    void OnPasswordEntered();
    void OnCancel();
    void OnNewCharacter();
    void OnListReceived(ConnectionStage* sender, CharacterListEventArgs& args);
    void OnListFailed(ConnectionStage* sender, TextEventArgs& args);
    void OnLoginSucceeded(ConnectionStage* sender, SuccessEventArgs& args);
    void OnLoginFailed(ConnectionStage* sender, TextEventArgs& args);

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(CharacterLoginForm); }

protected:
    ~CharacterLoginForm() override = default;

private:
    void DetachRequests() override;
    void DetachLogin();
    void StartList();
    CharacterListEntry* SelectedEntry() const;
    std::string DefaultCharacterValueName() const;

    CharacterListStage* m_listStage = nullptr;
    CharacterLoginStage* m_loginStage = nullptr;
    ListBox* m_list;
    Control* m_passwordLabel;
    TextBox* m_password;
    Button* m_login = nullptr;
    bool m_createWhenEmpty;
    std::u16string m_presetName;
    std::u16string m_presetPassword;
    bool m_nameIsStoredDefault = false;
    std::u16string m_loginName;
    std::vector<CharacterListEntry*> m_entries;
};

} // namespace Corvanth
