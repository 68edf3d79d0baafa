#pragma once
// What the login windows share: their form and the network service, the busy state while one of
// their requests runs, a request that the service refuses or that fails, the login menu, and
// closing. Each window detaches its own request handlers. Main thread.

#include "client/forms/WaitState.h"
#include "client/forms/WindowAnchor.h"
#include "gui/ElementXmlContext.h"

#include <cstddef>
#include <exception>
#include <string_view>

namespace Corvanth
{

class Control;
class Element;
class NetService;
class TextBox;

class LoginWindow : public WindowController
{
public:
    // Opens the login menu; the window stays.
    void OnMenu();

    Control* GetForm() const { return m_form; }

    void Trace() override;

protected:
    LoginWindow(const ElementKeyMap& keys, std::string_view layoutPath, NetService* service);
    ~LoginWindow() override = default;

    // Begins the wait and starts a request (the call returns its stage). When the service
    // refuses the request, the wait ends, the refusal is shown in a modal box and the result is
    // null.
    template <typename Start>
    auto StartRequest(Start start) -> decltype(start())
    {
        m_wait.Begin();
        try
        {
            return start();
        }
        catch (const std::exception& error)
        {
            RefuseRequest(error);
            return nullptr;
        }
    }
    // A failed request's end, once its handlers are detached: the text that names a wrong
    // password clears and focuses the password box, and the wait ends. The caller shows the text.
    void EndFailedRequest(std::string_view text, std::string_view incorrectPasswordText, TextBox* password);
    // Takes the window off its parent; pending requests lose their handlers and a wait that is
    // still this window's ends.
    void Close();
    // Ends this window's request and wait first, so that the next window's own wait stays, opens
    // the next window under the parent and takes this one off.
    template <typename OpenNext>
    void HandOver(OpenNext openNext)
    {
        Element* parent = GetParent();
        DetachRequests();
        m_wait.End();
        openNext(parent);
        Close();
    }
    virtual void DetachRequests() = 0;

    static void ClearAndFocus(TextBox* box);

    struct LoadedLayout
    {
        ElementKeyMap keys;
        NetService* service;
    };
    // Loads a login window's layout under the parent and finds the net service; a null parent
    // or a missing service throws NullPointerException.
    static LoadedLayout LoadLayout(Element* parent, const char* layoutPath);
    // The box's limit and, where the service allows no Unicode, the filter that admits only
    // characters below 256.
    static void LimitText(TextBox* box, std::size_t maxLength, const NetService& service);

    Element* GetParent() const;
    NetService* GetService() const { return m_service; }
    WaitState& GetWait() { return m_wait; }

private:
    // The service refuses what the boxes should never let through; it is shown as a failure.
    void RefuseRequest(const std::exception& error);

    Control* m_form;
    NetService* m_service;
    WaitState m_wait;
};

} // namespace Corvanth
