#pragma once
// The log-off window (F10 in the game): its layout carries what it does, through its own elements
// and layout commands, so no controller is built. Not single-instance. Main thread.

namespace Corvanth
{

class Element;

class LogoffForm final
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Logoff/Layout.xml";

    // Loads the layout anew under the container.
    static void Open(Element* container);

    LogoffForm() = delete;
};

} // namespace Corvanth
