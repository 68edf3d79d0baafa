#pragma once
// The patcher window's logic over abstract window operations: it takes the engine's events on a
// 125 ms timer and shows the license, the change log, the status and file lines and the buttons.
// Main thread only; a toolkit implements the operations.

#include "patcher/PatcherAsync.h"

#include <string>

namespace Corvanth::Patcher::Win32
{

// Control indexes of the window; an index outside 0 to 5 makes an operation do nothing.
inline constexpr int kTextBox = 0;
inline constexpr int kDetailLine = 1;
inline constexpr int kStatusLine = 2;
inline constexpr int kHeading = 3;
inline constexpr int kAcceptButton = 4;
inline constexpr int kCancelButton = 5;
inline constexpr int kControlCount = 6;
inline constexpr int kTimerMilliseconds = 125;

class WindowBase
{
public:
    explicit WindowBase(PatcherAsync& async);
    virtual ~WindowBase();
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    virtual void Create() = 0;
    // Waits for the window's messages; true after a timer tick was handled, false once closed.
    virtual bool RunMessageLoop(bool& done) = 0;
    virtual void Show() = 0;
    virtual void SetText(int control, const std::string& text) = 0;
    virtual void BeginUpdate() = 0;
    virtual void SetFocus(int control) = 0;
    virtual void ShowControl(int control, bool visible) = 0;
    virtual void EndUpdate() = 0;
    virtual void Close() = 0;
    virtual bool WantsWindowForChangeLog();
    virtual void ShowExitButton();
    virtual void ShowAgreeButtons();
    virtual void ShowYesNoButtons();

    void ShowStatusLine();
    void ShowDetailLine();
    void OnTimer(bool& done);
    void OnAccept();

    bool IsInstalling() const { return m_installing; }
    bool HasError() const { return m_error; }
    const std::string& GetStatusText() const { return m_statusText; }
    const std::string& GetDetailText() const { return m_detailText; }

    // The file line for a progress report: the name, then the kibibytes received and announced.
    static std::string FormatProgress(const FileProgress& progress);

protected:
    PatcherAsync& m_async;

private:
    void HandleEvent(const Events::Event& event, bool& done);
    void HandleState(PatchState state, bool& done);
    void BeginInstall();

    bool m_installing = false;
    bool m_error = false;
    // Set while "I Agree" is on screen: the accept button then means the license.
    bool m_askingLicense = false;
    // Set once the license text is on screen: only then does "I Agree" accept it.
    bool m_licenseShown = false;
    std::string m_statusText;
    std::string m_detailText;
};

} // namespace Corvanth::Patcher::Win32
