#pragma once
// The character login window: fetches the account's characters, preselects the one used last on
// this account and server, logs the chosen one in and hands over to the game entry. Built by Open
// from "Gui/Forms/Character Login/Layout.xml"; the controller lives with its form. Main thread.

#include "client/forms/WaitState.h"
#include "client/forms/WindowAnchor.h"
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

class CharacterLoginForm final : public WindowController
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
    void OnMenu();
    void OnListReceived(ConnectionStage* sender, CharacterListEventArgs& args);
    void OnListFailed(ConnectionStage* sender, TextEventArgs& args);
    void OnLoginSucceeded(ConnectionStage* sender, SuccessEventArgs& args);
    void OnLoginFailed(ConnectionStage* sender, TextEventArgs& args);

    Control* GetForm() const { return m_form; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(CharacterLoginForm); }

protected:
    ~CharacterLoginForm() override = default;

private:
    // Takes the window off its parent; pending requests lose their handlers and a wait that is
    // still this window's ends.
    void Close();
    void DetachRequests();
    void DetachLogin();
    void StartList();
    CharacterListEntry* SelectedEntry() const;
    std::string DefaultCharacterValueName() const;

    CharacterListStage* m_listStage = nullptr;
    CharacterLoginStage* m_loginStage = nullptr;
    Control* m_form;
    std::u16string m_loginName;
    ListBox* m_list;
    Control* m_passwordLabel;
    TextBox* m_password;
    Button* m_login = nullptr;
    NetService* m_service;
    bool m_createWhenEmpty;
    std::u16string m_presetName;
    std::u16string m_presetPassword;
    bool m_nameIsStoredDefault = false;
    std::vector<CharacterListEntry*> m_entries;
    WaitState m_wait;
};

} // namespace Corvanth
