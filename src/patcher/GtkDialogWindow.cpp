/*
 * Shows the patcher's dialog with GTK and feeds its events to WindowBase. InitializeToolkit has to
 * succeed first, then Create builds the widgets and starts a timer, and RunMessageLoop is called
 * repeatedly. The timer callback only raises a flag; the loop sees it and calls OnTimer outside
 * the callback. Closing by button, window frame or code ends in DestroyWindow, which empties the
 * control table, so later calls on controls do nothing.
 */
#include "patcher/GtkDialogWindow.h"

#include <gtk/gtk.h>

namespace Corvanth::Patcher::Win32
{

// gtk_init_check returns false when no display can be opened, where gtk_init would end the
// process.
bool GtkDialogWindow::InitializeToolkit()
{
    return gtk_init_check(nullptr, nullptr) != FALSE;
}

// The text goes through "%s" so that percent signs in it are not read as a format. gtk_dialog_run
// spins its own main loop until the user answers, so this call blocks.
void GtkDialogWindow::ShowMessageBox(const std::string& caption, const std::string& text)
{
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK,
                                               "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

GtkDialogWindow::GtkDialogWindow(PatcherAsync& async) : WindowBase(async) {}

GtkDialogWindow::~GtkDialogWindow()
{
    DestroyWindow();
}

void GtkDialogWindow::Create()
{
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(m_window), "Velmor");
    gtk_window_set_position(GTK_WINDOW(m_window), GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(GTK_WINDOW(m_window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(m_window), 480, 280);
    gtk_container_set_border_width(GTK_CONTAINER(m_window), 10);
    // Signals and the timer carry a raw pointer to this object, so they must be gone before it is;
    // DestroyWindow sees to that.
    g_signal_connect(m_window, "delete-event", G_CALLBACK(&GtkDialogWindow::OnDeleteEvent), this);

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_add(GTK_CONTAINER(m_window), column);

    m_controls[kHeading] = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(m_controls[kHeading]), 0.0f);
    gtk_box_pack_start(GTK_BOX(column), m_controls[kHeading], FALSE, FALSE, 0);

    // The scroller is kept apart from the control table because the text box is shown and hidden
    // through it; hiding just the view would leave an empty frame with a scroll bar.
    m_textScroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(m_textScroller), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_ALWAYS);
    gtk_widget_set_size_request(m_textScroller, 460, 170);
    m_controls[kTextBox] = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(m_controls[kTextBox]), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(m_controls[kTextBox]), GTK_WRAP_WORD);
    gtk_container_add(GTK_CONTAINER(m_textScroller), m_controls[kTextBox]);
    gtk_box_pack_start(GTK_BOX(column), m_textScroller, TRUE, TRUE, 0);

    m_controls[kDetailLine] = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(m_controls[kDetailLine]), 0.0f);
    gtk_label_set_ellipsize(GTK_LABEL(m_controls[kDetailLine]), PANGO_ELLIPSIZE_END);
    gtk_box_pack_start(GTK_BOX(column), m_controls[kDetailLine], FALSE, FALSE, 0);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);
    m_controls[kStatusLine] = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(m_controls[kStatusLine]), 0.0f);
    gtk_box_pack_start(GTK_BOX(row), m_controls[kStatusLine], TRUE, TRUE, 0);
    m_controls[kAcceptButton] = gtk_button_new_with_label("Yes");
    m_controls[kCancelButton] = gtk_button_new_with_label("Cancel");
    gtk_widget_set_size_request(m_controls[kAcceptButton], 88, -1);
    gtk_widget_set_size_request(m_controls[kCancelButton], 88, -1);
    gtk_box_pack_start(GTK_BOX(row), m_controls[kAcceptButton], FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), m_controls[kCancelButton], FALSE, FALSE, 0);
    g_signal_connect(m_controls[kAcceptButton], "clicked", G_CALLBACK(&GtkDialogWindow::OnAcceptClicked),
                     this);
    g_signal_connect(m_controls[kCancelButton], "clicked", G_CALLBACK(&GtkDialogWindow::OnCancelClicked),
                     this);

    // Everything is realised, but the text box and the accept button start hidden and the window
    // itself is shown only when asked.
    gtk_widget_show_all(column);
    // Has to follow gtk_widget_show_all, which would make both widgets visible again. The view
    // inside the scroller stays marked visible, so showing the scroller later is enough.
    gtk_widget_hide(m_textScroller);
    gtk_widget_hide(m_controls[kAcceptButton]);

    m_timer =
        g_timeout_add(kTimerMilliseconds, reinterpret_cast<GSourceFunc>(&GtkDialogWindow::OnTimerTick), this);
    SetText(kHeading, "Contacting the update server, just a second...");
}

// Handles events until one timer tick or a close, then runs one OnTimer step. False means the
// window was closed. When the step sets done, the window and its timer are destroyed and the
// result is still true, so the caller must check done and stop: another call would wait for a tick
// that no longer comes.
bool GtkDialogWindow::RunMessageLoop(bool& done)
{
    // The TRUE makes each iteration sleep until an event arrives, so waiting uses no processor
    // time.
    while (!m_closed && !m_timerFired)
        g_main_context_iteration(nullptr, TRUE);
    if (m_closed)
        return false;
    // Cleared before OnTimer, so a tick that arrives while OnTimer runs a nested loop is kept for
    // the next call.
    m_timerFired = false;
    OnTimer(done);
    // OnTimer may itself have closed the window.
    if (m_closed)
        return false;
    if (done)
        DestroyWindow();
    return true;
}

void GtkDialogWindow::Show()
{
    if (m_window)
        gtk_widget_show(m_window);
}

// Picks the GTK call by widget kind, and GTK expects the text as UTF-8. An index out of range or a
// control already destroyed is ignored, so a late update does no harm.
void GtkDialogWindow::SetText(int control, const std::string& text)
{
    if (control < 0 || control >= kControlCount || !m_controls[control])
        return;
    GtkWidget* widget = m_controls[control];
    if (control == kTextBox)
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget)), text.c_str(),
                                 static_cast<gint>(text.size()));
    else if (GTK_IS_BUTTON(widget))
        gtk_button_set_label(GTK_BUTTON(widget), text.c_str());
    else
        gtk_label_set_text(GTK_LABEL(widget), text.c_str());
}

void GtkDialogWindow::BeginUpdate()
{
    // GTK redraws once per frame after the changes; nothing to lock.
}

void GtkDialogWindow::SetFocus(int control)
{
    if (control >= 0 && control < kControlCount && m_controls[control])
        gtk_widget_grab_focus(m_controls[control]);
}

void GtkDialogWindow::ShowControl(int control, bool visible)
{
    if (control < 0 || control >= kControlCount || !m_controls[control])
        return;
    GtkWidget* widget = control == kTextBox ? m_textScroller : m_controls[control];
    gtk_widget_set_visible(widget, visible ? TRUE : FALSE);
}

void GtkDialogWindow::EndUpdate() {}

// Sets the flag that makes RunMessageLoop return false; DestroyWindow alone does not, which keeps
// a finished run apart from a closed window.
void GtkDialogWindow::Close()
{
    DestroyWindow();
    m_closed = true;
}

std::string GtkDialogWindow::GetText(int control) const
{
    if (control < 0 || control >= kControlCount || !m_controls[control])
        return std::string();
    GtkWidget* widget = m_controls[control];
    if (control == kTextBox)
    {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
        GtkTextIter start;
        GtkTextIter end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        // This call returns a new string that must be freed with g_free, while the button and
        // label texts below belong to their widgets and are just copied.
        gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        std::string result(text);
        g_free(text);
        return result;
    }
    if (GTK_IS_BUTTON(widget))
        return gtk_button_get_label(GTK_BUTTON(widget));
    return gtk_label_get_text(GTK_LABEL(widget));
}

// Reports the widget's own flag, not whether it is on screen: after Create the heading counts as
// visible although the window is not yet shown.
bool GtkDialogWindow::IsControlVisible(int control) const
{
    if (control < 0 || control >= kControlCount || !m_controls[control])
        return false;
    GtkWidget* widget = control == kTextBox ? m_textScroller : m_controls[control];
    return gtk_widget_get_visible(widget) != FALSE;
}

bool GtkDialogWindow::IsShown() const
{
    return m_window && gtk_widget_get_visible(m_window) != FALSE;
}

// Emits the button's signal, so it takes the same path through OnAcceptClicked as a real click.
void GtkDialogWindow::ClickAccept()
{
    if (m_controls[kAcceptButton])
        gtk_button_clicked(GTK_BUTTON(m_controls[kAcceptButton]));
}

void GtkDialogWindow::ClickCancel()
{
    if (m_controls[kCancelButton])
        gtk_button_clicked(GTK_BUTTON(m_controls[kCancelButton]));
}

// Several ticks before the loop looks at the flag count as one. G_SOURCE_CONTINUE keeps the timer
// running.
int GtkDialogWindow::OnTimerTick(void* self)
{
    static_cast<GtkDialogWindow*>(self)->m_timerFired = true;
    return G_SOURCE_CONTINUE;
}

void GtkDialogWindow::OnAcceptClicked(GtkWidget*, void* self)
{
    static_cast<GtkDialogWindow*>(self)->OnAccept();
}

void GtkDialogWindow::OnCancelClicked(GtkWidget*, void* self)
{
    static_cast<GtkDialogWindow*>(self)->Close();
}

int GtkDialogWindow::OnDeleteEvent(GtkWidget*, void*, void* self)
{
    static_cast<GtkDialogWindow*>(self)->Close();
    // TRUE tells GTK the event is handled, so it does not go on to destroy the window that Close
    // has already destroyed.
    return TRUE;
}

// Can be called repeatedly, since each part is skipped once its member is cleared. The members are
// emptied before gtk_widget_destroy, so code that runs during the destruction finds no
// half-destroyed widgets through them.
void GtkDialogWindow::DestroyWindow()
{
    if (m_timer)
    {
        g_source_remove(m_timer);
        m_timer = 0;
    }
    if (m_window)
    {
        GtkWidget* window = m_window;
        m_window = nullptr;
        m_controls.fill(nullptr);
        m_textScroller = nullptr;
        gtk_widget_destroy(window);
    }
}

} // namespace Corvanth::Patcher::Win32
