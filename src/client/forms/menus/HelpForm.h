#pragma once
// The help window: the chat-command and fighting tutorials in tutorial message boxes, and the
// questions page of the web service in the browser. Not single-instance: every Open builds a new
// window. Main thread.

#include "client/forms/WindowAnchor.h"
#include "gui/ElementXmlContext.h"

namespace Corvanth
{

class Element;
class SForm;

class HelpForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Help/Layout.xml";

    // Loads the window under the container (the parent of the caller's own form).
    static void Open(Element* container);

    explicit HelpForm(const ElementKeyMap& keys);

    void OnCloseRequested();
    void OnChat();
    void OnFighting();
    void OnWeb();

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(HelpForm); }

protected:
    ~HelpForm() override = default;

private:
    SForm* m_form;
};

} // namespace Corvanth
