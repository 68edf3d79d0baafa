#pragma once
// The patcher window on GTK 3: heading, license or change-log text, detail and status lines and
// two buttons, driven by WindowBase on a 125 ms timer. The only user of GTK; main thread only.

#include "patcher/WindowBase.h"

#include <array>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace Corvanth::Patcher::Win32
{

class GtkDialogWindow : public WindowBase
{
public:
    // Opens the display; false when there is none.
    static bool InitializeToolkit();
    // A modal error message without owner window.
    static void ShowMessageBox(const std::string& caption, const std::string& text);

    explicit GtkDialogWindow(PatcherAsync& async);
    ~GtkDialogWindow() override;

    void Create() override;
    bool RunMessageLoop(bool& done) override;
    void Show() override;
    void SetText(int control, const std::string& text) override;
    void BeginUpdate() override;
    void SetFocus(int control) override;
    void ShowControl(int control, bool visible) override;
    void EndUpdate() override;
    void Close() override;

    // For tests: the text and visibility of a control, and whether the window is on screen.
    std::string GetText(int control) const;
    bool IsControlVisible(int control) const;
    bool IsShown() const;
    // For tests: what a click on the accept or cancel button does.
    void ClickAccept();
    void ClickCancel();

private:
    static int OnTimerTick(void* self);
    static void OnAcceptClicked(GtkWidget* button, void* self);
    static void OnCancelClicked(GtkWidget* button, void* self);
    static int OnDeleteEvent(GtkWidget* widget, void* event, void* self);
    void DestroyWindow();

    GtkWidget* m_window = nullptr;
    // The widget behind each control index; the text box's is its text view.
    std::array<GtkWidget*, kControlCount> m_controls{};
    GtkWidget* m_textScroller = nullptr;
    unsigned m_timer = 0;
    bool m_timerFired = false;
    bool m_closed = false;
};

} // namespace Corvanth::Patcher::Win32
