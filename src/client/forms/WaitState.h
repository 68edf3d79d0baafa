#pragma once
// A window's share of the GUI manager's busy state while one of its requests runs: Begin shows
// the "Wait" cursor and blocks input, End shows "Default" again, and ending a state that is not
// begun does nothing, so a window closed while waiting can end its wait unconditionally. The
// owner traces the GUI manager. Main thread.

namespace Corvanth
{

class GuiManager;

class WaitState
{
public:
    explicit WaitState(GuiManager* manager = nullptr) : m_manager(manager) {}

    void Begin();
    void End();
    // Hands a begun wait to whoever ends it next, without ending it.
    void Release() { m_waiting = false; }
    bool IsWaiting() const { return m_waiting; }
    GuiManager* GetManager() const { return m_manager; }

private:
    GuiManager* m_manager;
    bool m_waiting = false;
};

} // namespace Corvanth
