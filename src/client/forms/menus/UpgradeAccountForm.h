#pragma once
// The account upgrade window: the account and character names are posted as a small JSON request
// to the client web service ("/client/pay/" over HTTPS), whose answer is an error for one of the
// fields or the address of a payment page, opened in the browser. Not single-instance: every
// Open builds a new window. The transfer runs on the GUI thread, polled once a frame. Main thread.

#include "client/forms/WaitState.h"
#include "client/forms/WindowAnchor.h"
#include "data/download/DownloadRequest.h"
#include "gui/ElementXmlContext.h"

#include <memory>
#include <string>

namespace Corvanth
{

namespace Patcher
{
class DownloadManager;
}

class Element;
class RadioBox;
class SButton;
class SForm;
class STextBox;
class TimerEventArgs;

class UpgradeAccountForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Upgrade Account/Layout.xml";
    static constexpr const char* kRequestPath = "/client/pay/";

    static void Open(Element* parent);

    explicit UpgradeAccountForm(const ElementKeyMap& keys);

    // The request text for the names as typed: trimmed, with the selected server's key.
    std::string BuildRequest() const;

    void SendRequest();
    void Poll(TimerEventArgs& args);
    void OnReply(Patcher::DownloadRequest& request, Patcher::DownloadResult result, long detail);
    void OnCloseRequested();
    void OnClosing();

    bool IsPending() const { return m_request != nullptr; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(UpgradeAccountForm); }

protected:
    ~UpgradeAccountForm() override;

private:
    static void OnReplyCallback(Patcher::DownloadRequest& request, void* owner, Patcher::DownloadResult result,
                                long detail);
    void HandleReplyBody(const std::string& body);
    // Ends the pending state: wait over, polling stopped, request dropped.
    void Finish();

    SForm* m_form;
    STextBox* m_accountName;
    STextBox* m_characterName;
    SButton* m_upgrade;
    std::unique_ptr<Patcher::DownloadManager> m_downloads;
    std::shared_ptr<Patcher::DownloadRequest> m_request;
    WaitState m_wait;
};

} // namespace Corvanth
