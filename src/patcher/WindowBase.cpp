/*
 * Turns the engine's events into texts and button sets, and the user's click into calls on the
 * engine. OnTimer drains the event queue into HandleEvent, which passes state changes to
 * HandleState and shows progress and errors itself. OnAccept works the other way. The two sides
 * meet in the private flags, which decide what a click means and whether the detail line holds
 * progress or the question being asked.
 */
#include "patcher/WindowBase.h"

#include <limits>

namespace Corvanth::Patcher::Win32
{

WindowBase::WindowBase(PatcherAsync& async) : m_async(async) {}

WindowBase::~WindowBase() = default;

bool WindowBase::WantsWindowForChangeLog()
{
    return true;
}

void WindowBase::ShowAgreeButtons()
{
    BeginUpdate();
    ShowControl(kTextBox, true);
    ShowControl(kAcceptButton, true);
    ShowControl(kCancelButton, true);
    SetText(kAcceptButton, "I Agree");
    SetText(kCancelButton, "Cancel");
    SetFocus(kAcceptButton);
    EndUpdate();
    m_askingLicense = true;
    // A text shown earlier does not count for a new request: WaitingForLicense must be handled
    // again before a click can accept.
    m_licenseShown = false;
}

void WindowBase::ShowYesNoButtons()
{
    BeginUpdate();
    ShowControl(kTextBox, true);
    ShowControl(kAcceptButton, true);
    ShowControl(kCancelButton, true);
    SetText(kAcceptButton, "Yes");
    SetText(kCancelButton, "No");
    SetFocus(kAcceptButton);
    EndUpdate();
    // From here on the accept button means "install", so OnAccept can get past its license branch.
    m_askingLicense = false;
}

void WindowBase::ShowExitButton()
{
    BeginUpdate();
    ShowControl(kAcceptButton, false);
    SetText(kCancelButton, "Exit");
    SetFocus(kCancelButton);
    EndUpdate();
    m_askingLicense = false;
}

void WindowBase::ShowStatusLine()
{
    BeginUpdate();
    SetText(kStatusLine, m_statusText);
    EndUpdate();
}

void WindowBase::ShowDetailLine()
{
    // Until the user agrees to install, this line holds the question that HandleState wrote there.
    // File progress is still stored in m_detailText, but must not overwrite the question.
    if (!m_installing && !m_error)
        return;
    BeginUpdate();
    SetText(kDetailLine, m_detailText);
    EndUpdate();
}

void WindowBase::OnTimer(bool& done)
{
    // Launching sets done, which ends the loop at once and leaves later events in the queue.
    while (!done && m_async.HasEvents())
    {
        std::shared_ptr<Events::Event> event = m_async.PopEvent();
        HandleEvent(*event, done);
    }
}

void WindowBase::OnAccept()
{
    Patcher& engine = m_async.GetPatcher();
    // While "I Agree" is on screen the button answers the license only, and only once its text
    // is on screen: a click before that does nothing, rather than accepting terms never shown
    // (the engine may be waiting already while the window has yet to show the text) or starting
    // an install that never asked.
    if (m_askingLicense || engine.GetState() == PatchState::WaitingForLicense)
    {
        if (m_licenseShown && engine.GetState() == PatchState::WaitingForLicense)
            engine.SetLicenseAccepted(true);
        return;
    }
    BeginUpdate();
    // The focus moves before the accept button is hidden, so that it does not rest on an invisible
    // control.
    SetFocus(kCancelButton);
    SetText(kCancelButton, "Cancel");
    ShowControl(kAcceptButton, false);
    EndUpdate();
    BeginInstall();
}

void WindowBase::BeginInstall()
{
    // The click can come while files are still being checked or downloaded. The flag remembers it,
    // so that HandleState calls Start again when Installing arrives instead of asking for
    // permission.
    m_installing = true;
    // Only the asking text is replaced; an earlier status such as "Checking files" stays until the
    // next state change.
    if (m_statusText == "Asking permission")
        m_statusText = "Installing";
    m_async.Start();
    ShowStatusLine();
    ShowDetailLine();
}

// Whole kibibytes, rounded down: "a.pak" with 5120 of 10700 bytes gives "a.pak (5/10 KB)", and
// "a.pak (5 KB)" if the total is unknown. Below 1024 bytes only the name appears.
std::string WindowBase::FormatProgress(const FileProgress& progress)
{
    std::string text = progress.name;
    if (!progress.name.empty() && progress.received >= 1024)
    {
        text += " (" + std::to_string(progress.received / 1024);
        // A server that announced no length reports the total as all bits set.
        if (progress.total != 0 && progress.total != std::numeric_limits<std::uint64_t>::max())
            text += "/" + std::to_string(progress.total / 1024);
        text += " KB)";
    }
    return text;
}

void WindowBase::HandleEvent(const Events::Event& event, bool& done)
{
    if (auto* state = dynamic_cast<const Events::StateChangeEvent*>(&event))
        HandleState(state->GetState(), done);
    else if (auto* file = dynamic_cast<const Events::FileChangeEvent*>(&event))
    {
        m_detailText = FormatProgress(file->GetProgress());
        ShowDetailLine();
    }
    else if (auto* error = dynamic_cast<const Events::ErrorEvent*>(&event))
    {
        m_statusText = "Error";
        m_detailText = error->GetMessage();
        m_error = true;
        ShowStatusLine();
        ShowDetailLine();
        ShowExitButton();
    }
}

void WindowBase::HandleState(PatchState state, bool& done)
{
    // The first switch changes headings, buttons and visibility, the second the status text. A
    // state may appear in both, and a new one needs an entry in the second or the line reads
    // "Improper state".
    Patcher& engine = m_async.GetPatcher();
    switch (state)
    {
    case PatchState::FetchingLicense:
        SetText(kHeading, "Please review the license agreement.");
        SetText(kDetailLine, "Do you agree?");
        ShowAgreeButtons();
        Show();
        break;
    case PatchState::FetchingManifest:
        SetText(kHeading, "A new version is available. Here's what has changed.");
        SetText(kDetailLine, "Would you like to install this update?");
        ShowYesNoButtons();
        break;
    case PatchState::CheckingFiles:
        if (WantsWindowForChangeLog())
            Show();
        break;
    case PatchState::Installing:
        if (m_installing)
            m_async.Start();
        break;
    default:
        break;
    }
    switch (state)
    {
    case PatchState::FetchingInstallation:
        m_statusText = "Getting version number";
        break;
    case PatchState::FetchingLicense:
        m_statusText = "Getting license";
        break;
    case PatchState::WaitingForLicense:
        m_statusText.clear();
        SetText(kTextBox, engine.GetLicenseText());
        m_licenseShown = true;
        break;
    case PatchState::FetchingManifest:
        m_statusText = "Getting patch data";
        break;
    case PatchState::FetchingChangeLog:
        m_statusText = "Getting change log";
        break;
    case PatchState::CheckingFiles:
        m_statusText = "Checking files";
        SetText(kTextBox, engine.GetChangeLogText());
        break;
    case PatchState::Downloading:
        m_statusText = "Downloading updates";
        break;
    case PatchState::Installing:
        m_statusText = m_installing ? "Installing" : "Asking permission";
        break;
    case PatchState::CheckingInstallation:
        m_statusText = "Checking installation";
        break;
    case PatchState::CleaningUp:
        m_statusText = "Cleaning up";
        break;
    case PatchState::RecordingVersion:
        m_statusText = "Updating version number";
        break;
    case PatchState::Launching:
        m_statusText = "Launching";
        // Ends OnTimer's loop, but the status line below is still written first.
        done = true;
        break;
    case PatchState::Failed:
        m_statusText.clear();
        break;
    default:
        m_statusText = "Improper state";
        break;
    }
    ShowStatusLine();
}

} // namespace Corvanth::Patcher::Win32
