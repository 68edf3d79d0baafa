#pragma once
// Runs the whole client in this process, under the display of the test run, against peers on
// 127.0.0.1: a test game server in its own thread and the client web service serving a server
// list signed with a fresh key. The client's frame loop runs on a thread of its own; the test
// thread hands it work (Call, RunUntil) that runs after a pass, and pushes input into SDL's
// queue, so that it reaches the GUI the way a player's does. Frames are saved as PNG files into
// build/test-frames/client/. One harness at a time per process.

#include "gameserver/TestGameServer.h"
#include "platform/math/PointF.h"
#include "support/Patience.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Corvanth
{
class Element;
class GuiManager;
class LowerGameToolbar;
} // namespace Corvanth

namespace Corvanth::Testing
{

class HttpTestServer;
class TempDir;

class ClientHarness
{
public:
    // The sample world's account "guest" / "guest" with the character "Newcomer", who has no
    // password.
    ClientHarness();
    ~ClientHarness();
    ClientHarness(const ClientHarness&) = delete;
    ClientHarness& operator=(const ClientHarness&) = delete;

    // The server list the web service answers with, before Start: the document and whether it
    // is signed with the list key.
    void SetServerList(const std::string& document, bool signedList = true);
    // "<Servers><Server .../></Servers>" for the test game server.
    std::string SampleServerList() const;
    // Before Start: the client's data folder also holds a copy of the file (the sample data is
    // then linked into a folder of the harness's own).
    void AddDataFile(const std::filesystem::path& file);
    // Runs the client's main with "-service corvanth -datadir <data>" and the arguments.
    void Start(const std::vector<std::string>& arguments = {});
    // The whole road into the sample world, starting the run when it was not started: the account
    // login as "guest", the character "Newcomer", and the wait until the lower toolbar shows and
    // the game view steers the own character. False when a step did not come.
    bool EnterWorld();
    // The lower game toolbar of the game (null outside it); for use on the client's thread.
    LowerGameToolbar* Toolbar();
    // Waits for the run to end (closing the window if it still runs); the exit code.
    int Stop();
    // Waits for the run to end by itself (a signal, a quit of its own), leaving its window alone;
    // the exit code. Throws when it still runs after the time-out.
    int WaitForEnd(std::chrono::milliseconds timeout = kPatience);

    // Runs the work on the client's thread after the next pass and returns its result.
    template <typename F>
    auto Call(F work) -> decltype(work(static_cast<GuiManager*>(nullptr)))
    {
        using Result = decltype(work(static_cast<GuiManager*>(nullptr)));
        auto promise = std::make_shared<std::promise<Result>>();
        std::future<Result> future = promise->get_future();
        auto state = std::make_shared<CallState>();
        Post(
            [promise, work, state](GuiManager* manager) mutable
            {
                {
                    std::lock_guard<std::mutex> guard(state->lock);
                    if (state->abandoned)
                        return;
                    state->started = true;
                }
                try
                {
                    if constexpr (std::is_void_v<Result>)
                    {
                        work(manager);
                        promise->set_value();
                    }
                    else
                        promise->set_value(work(manager));
                }
                catch (...)
                {
                    promise->set_exception(std::current_exception());
                }
            });
        try
        {
            WaitFor(future);
        }
        catch (...)
        {
            // The work often holds references into the caller's frame, which the error is about
            // to leave: work not yet begun never runs, and work under way is waited for.
            std::lock_guard<std::mutex> guard(state->lock);
            if (!state->started)
            {
                state->abandoned = true;
                throw;
            }
        }
        return future.get();
    }
    // Checks the condition after every pass until it holds; false after the time-out.
    bool RunUntil(const std::function<bool(GuiManager*)>& condition,
                  std::chrono::milliseconds timeout = kPatience);
    void RunPasses(int passes);

    // The named control of a shown window (by its layout's key), or null.
    static Element* FindControl(GuiManager* manager, const std::string& name);
    // A click in the middle of the named control.
    void Click(const std::string& name);
    // A click in the middle of the element the locator finds on the client's thread.
    void ClickElement(const std::function<Element*(GuiManager*)>& locate);
    // A click on a row of the named list.
    void ClickListItem(const std::string& listName, std::size_t index);
    // A drag with the left button from the middle of one element to the middle of another, moved
    // there in steps the way a hand moves the mouse.
    void DragElement(const std::function<Element*(GuiManager*)>& from,
                     const std::function<Element*(GuiManager*)>& to);
    // A right-button click on a row of the named list.
    void RightClickListItem(const std::string& listName, std::size_t index);
    // The pointer to a point of the screen (GUI units), and a click there with an SDL button
    // (SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT).
    void MoveMouse(float x, float y);
    void ClickAt(float x, float y, int sdlButton);
    // Only the press or the release of an SDL button at a point (GUI units), then two passes.
    void PushMouseButton(float x, float y, int sdlButton, bool down);
    // Only the press or the release of a key (SDL key code), then two passes.
    void PushKey(int key, bool down);
    // A drag with the left button held: pressed at the first screen point (GUI units), moved there
    // in steps and released at the second; both are found on the client's thread.
    void Drag(const std::function<PointF(GuiManager*)>& from, const std::function<PointF(GuiManager*)>& to);
    // The middle of the element in screen coordinates (GUI units), for Drag.
    static PointF CentreOf(const Element* element);
    void Type(const std::string& utf8);
    // An SDL key code (SDLK_RETURN, SDLK_ESCAPE, ...), pressed and released.
    void Press(int key);
    // A printable key as a keyboard with text input on gives it: the key down, its character as
    // text input, the key up.
    void PressPrintable(char key);
    // Closes the window as the window manager does.
    void CloseWindow();

    // Saves the next frame as build/test-frames/client/<name>.png and reads it back as rgba32
    // colours, top row first.
    std::vector<std::uint32_t> SaveFrame(const std::string& name);
    int GetFrameWidth() const { return m_frameWidth; }
    int GetFrameHeight() const { return m_frameHeight; }

    TestGameServer& GameServer() { return *m_gameServer; }
    // Runs work on the game server's thread.
    void CallServer(const std::function<void(TestGameServer&)>& work);
    const std::string& GetListKey() const;
    std::size_t GetListRequestCount() const;
    const std::string& GetStandardError() const { return m_standardError; }
    // The texts ShowGameMessage handed to a game session so far.
    std::vector<std::u16string> GetGameMessages();

private:
    using Task = std::function<void(GuiManager*)>;
    // Whether a call's work has begun on the client's thread, or its caller gave up first.
    struct CallState
    {
        std::mutex lock;
        bool started = false;
        bool abandoned = false;
    };

    void Post(Task task);
    int Finish();
    // Work that is still waiting when the run ends is never run: the wait ends with the run.
    template <typename T>
    void WaitFor(std::future<T>& future)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        {
            const bool ended = m_exitFuture.valid() &&
                               m_exitFuture.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
            if (ended && future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
                throw std::runtime_error("The client has ended.");
            if (std::chrono::steady_clock::now() >= end)
                throw std::runtime_error("The client did not run the work within a minute.");
        }
    }
    void AfterPass(GuiManager* manager);
    std::string DataFolder() const;
    void PushMouse(float x, float y);
    void PushButton(std::uint32_t type, float x, float y);
    void ClickElementWith(const std::function<Element*(GuiManager*)>& locate, int sdlButton);
    // Presses and releases the button at a point in window pixels.
    void PushClick(float x, float y, int sdlButton);

    std::unique_ptr<TempDir> m_folder;
    std::vector<std::filesystem::path> m_extraDataFiles;
    std::unique_ptr<TestGameServer> m_gameServer;
    std::unique_ptr<HttpTestServer> m_webService;
    std::thread m_serverThread;
    std::mutex m_serverLock;
    std::deque<std::function<void(TestGameServer&)>> m_serverTasks;
    bool m_stopServer = false;

    std::thread m_clientThread;
    std::promise<int> m_exitCode;
    std::future<int> m_exitFuture;
    bool m_started = false;

    std::mutex m_lock;
    std::deque<Task> m_tasks;
    // Set under m_lock when the run has ended: work posted later is refused.
    bool m_ended = false;
    std::uint32_t m_windowId = 0;
    float m_pixelsPerUnit = 1.0f;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    std::string m_standardError;
    std::mutex m_messageLock;
    std::vector<std::u16string> m_gameMessages;
};

} // namespace Corvanth::Testing
