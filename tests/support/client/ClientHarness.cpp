/*
 * Runs a complete client inside the test process, on a thread of its own, against a game server
 * and a web service on this machine, and lets a test drive it like a user. Client work is queued
 * by Post and carried out by AfterPass between frames; server work is queued by CallServer and
 * carried out by the server thread, so the test thread does not touch either side's state while it
 * runs. Input goes in as SDL events marked with the harness's mouse id, followed by a few passes
 * so that the client has handled it. The usual order is to construct, adjust the server list, data
 * or world, call Start or EnterWorld, drive the client, and end with Stop or WaitForEnd.
 */
#include "support/client/ClientHarness.h"

#include "client/ClientRun.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "gui/controls/TextBox.h"
#include "client/forms/WindowAnchor.h"
#include "core/GC.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "gui/controls/ListBox.h"
#include "media/image/ImageCodec.h"
#include "media/image/ImageLoader.h"
#include "net/support/LoopbackSupport.h"
#include "net/wire/NetSecurity.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLFunctions.h"
#include "platform/image/BufferImage.h"
#include "platform/image/ImageLock.h"
#include "platform/image/MemoryImageBuffer.h"
#include "platform/image/PixelFormat.h"
#include "support/TempDir.h"
#include "support/gameserver/SampleWorld.h"
#include "support/http/HttpTestServer.h"
#include "support/patcher/PatchRelease.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <stdexcept>

namespace Corvanth::Testing
{
namespace
{

// The run hooks capture nothing and find their harness through this pointer, which is why a second
// harness at the same time is refused.
ClientHarness* g_harness = nullptr;
// Has static storage because the client is given its address and uses it for as long as it runs.
ClientRunHooks g_runHooks;

// The mouse id the harness's own pointer events carry.
constexpr Uint32 kHarnessMouse = 0x7E57;

// The client sees only the input the test pushes. The X server's own pointer events (the window
// mapped, another test's window mapped over this one on the shared display, the pointer entering)
// and its focus and crossing events would move the hover or let a press go between the test's
// events; SDL runs the filter for pushed events as well, so those carry the harness's mouse id.
int DropServerInput(void*, SDL_Event* event)
{
    // Returning 1 keeps an event and 0 drops it. Key, text and quit events reach the default case
    // and pass without a mark, so only pointer events need the harness's id.
    switch (event->type)
    {
    case SDL_MOUSEMOTION:
        return event->motion.which == kHarnessMouse ? 1 : 0;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return event->button.which == kHarnessMouse ? 1 : 0;
    case SDL_MOUSEWHEEL:
        return event->wheel.which == kHarnessMouse ? 1 : 0;
    // Window events not listed here, such as a resize, still reach the client.
    case SDL_WINDOWEVENT:
        switch (event->window.event)
        {
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MOVED:
            return 0;
        default:
            return 1;
        }
    default:
        return 1;
    }
}

// The settings store of the process: one folder for the whole test program, emptied of values
// by each harness, since the registry keys are opened once per process.
const std::filesystem::path& ConfigFolder()
{
    // The initialiser runs once, so later harnesses get the same folder; the static TempDir keeps
    // it in place until the process ends.
    static const std::filesystem::path folder = []
    {
        static TempDir config;
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        return config.Path();
    }();
    return folder;
}

void ClearStoredValues()
{
    // Removes files but leaves the folders standing. A file that cannot be removed is passed over,
    // because the error code takes the place of an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ConfigFolder(), error))
        if (entry.is_regular_file())
            std::filesystem::remove(entry.path(), error);
}

// Keeps one frame as it was painted, before the window shows it.
class FrameGrabber final : public virtual GCObject
{
public:
    // Runs on the client's thread when the manager reports a painted frame. The first call takes
    // the picture and later ones return at once, so the pixels stay unchanged while the test waits
    // to collect them.
    void OnPainted()
    {
        if (done)
            return;
        std::vector<std::uint32_t> bottomUp(static_cast<std::size_t>(width) * height);
        // Quads still held back in the batch would be missing from the picture, so they are drawn
        // before the pixels are read.
        GLContext::FlushCurrentQuads();
        gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        pixels.resize(bottomUp.size());
        // OpenGL delivers the bottom row first, while images start at the top. With a height of 3,
        // row 0 is copied from source row 2, row 1 from row 1 and row 2 from row 0.
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width,
                        bottomUp.data() + static_cast<std::size_t>(height - 1 - y) * width,
                        static_cast<std::size_t>(width) * 4);
        // Set last, since SaveFrame takes this flag to mean that the pixels are complete.
        done = true;
    }

    std::size_t GetSize() const override { return sizeof(FrameGrabber); }

    bool done = false;
    // Width and height are filled in by SaveFrame before it subscribes, because OnPainted sizes
    // its buffers from them.
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

} // namespace

ClientHarness::ClientHarness() : m_folder(std::make_unique<TempDir>())
{
    if (g_harness != nullptr)
        throw std::logic_error("One client harness at a time.");
    g_harness = this;
    // The environment has to be in place before the client starts SDL and its sound; the final 1
    // overwrites values the caller's shell may have set.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    ConfigFolder();
    ClearStoredValues();

    // Room for 64 characters and the terminating zero; the zero is left out when the key is copied
    // into the options below.
    char privateKey[65] = {};
    char publicKey[65] = {};
    if (NetGenerateKeyPair(privateKey, publicKey) != 0)
        throw std::runtime_error("No key pair for the test game server.");
    TestGameServer::Options options;
    options.privateKeyText.assign(privateKey, 64);
    // A port found free can be taken by another program before the server listens on it, so each
    // attempt asks for a new port and builds a new server. Attempts 0 to 5 give six tries before
    // the constructor gives up.
    for (int attempt = 0;; ++attempt)
    {
        options.port = FreeLoopbackPort();
        m_gameServer = std::make_unique<TestGameServer>(options);
        if (m_gameServer->Start() == 0)
            break;
        if (attempt == 5)
            throw std::runtime_error("The test game server cannot listen.");
    }
    // EnterWorld types this account's name and password, and waits for a character list of exactly
    // one row, so it depends on the single character added here.
    TestAccount guest{"guest", "guest", "guest@example.org", {}};
    TestCharacter newcomer;
    newcomer.name = "Newcomer";
    // Bit 0 set: the character has no password.
    newcomer.listBits = 1;
    guest.characters.push_back(newcomer);
    m_gameServer->AddAccount(guest);
    m_gameServer->SetWorld(std::make_unique<SampleWorld>(*m_gameServer, std::string(VELMOR_SOURCE_DIR) + "/data"));
    // The account and the world were set directly because this thread did not exist yet; from here
    // on, changes to the server go through CallServer.
    m_serverThread = std::thread(
        [this]
        {
            for (;;)
            {
                std::deque<std::function<void(TestGameServer&)>> tasks;
                {
                    std::lock_guard<std::mutex> guard(m_serverLock);
                    // Checked before the queue is taken, so tasks still waiting when the harness
                    // is torn down are dropped.
                    if (m_stopServer)
                        return;
                    // Swapping the queue out lets the tasks run without the lock, so CallServer
                    // can add more work meanwhile.
                    tasks.swap(m_serverTasks);
                }
                for (auto& task : tasks)
                    task(*m_gameServer);
                m_gameServer->Pump(5);
            }
        });

    m_webService = std::make_unique<HttpTestServer>(m_folder->Path());
    SetServerList(SampleServerList());
    // Points the client at this harness's own web service, whose port differs from run to run, and
    // hands it the key for the server list.
    setenv("VELMOR_WEB_HOST", "127.0.0.1", 1);
    setenv("VELMOR_WEB_PORT", std::to_string(m_webService->Port()).c_str(), 1);
    setenv("VELMOR_SERVER_LIST_KEY", GetListKey().c_str(), 1);
}

ClientHarness::~ClientHarness()
{
    // The client is ended first, while the server thread still answers it.
    if (m_started)
        Stop();
    {
        std::lock_guard<std::mutex> guard(m_serverLock);
        m_stopServer = true;
    }
    m_serverThread.join();
    g_harness = nullptr;
    // Each client ran its own threads, and what they freed stays with the allocator's arenas
    // of those threads: without handing it back, a program that runs every client test in one
    // process grows by over 100 MB a test and ends at the machine's memory limit.
    malloc_trim(0);
}

const std::string& ClientHarness::GetListKey() const
{
    return PatchRelease::SigningKey().modulusHex;
}

// The size of the web service's whole request log, with no filter on the path.
std::size_t ClientHarness::GetListRequestCount() const
{
    return m_webService->Requests().size();
}

// Describes one world, with the port and public key of the running game server, so it needs the
// server that the constructor has started.
std::string ClientHarness::SampleServerList() const
{
    return "<Servers><Server Key=\"sample\" Description=\"Sample world\" Host=\"127.0.0.1\" Port=\"" +
           std::to_string(m_gameServer->GetPort()) + "\" PublicKey=\"" + m_gameServer->GetPublicKeyText() +
           "\" Online=\"1\" Players=\"1\"/></Servers>";
}

void ClientHarness::SetServerList(const std::string& document, bool signedList)
{
    HttpTestServer::Reply reply;
    // The signature follows the document directly in the same reply; without signedList the bare
    // document is served, so a test can see how the client takes an unsigned list.
    reply.body = signedList ? document + PatchRelease::Sign(document) : document;
    m_webService->SetReply("/client/list_servers/", reply);
}

// Start reads this collection once when it builds the data folder, so a file added later has no
// effect on that run.
void ClientHarness::AddDataFile(const std::filesystem::path& file)
{
    m_extraDataFiles.push_back(file);
}

std::string ClientHarness::DataFolder() const
{
    const std::filesystem::path data = std::filesystem::path(VELMOR_SOURCE_DIR) / "data";
    // Without extra files the client reads the source tree's data in place, and nothing is linked
    // or copied.
    if (m_extraDataFiles.empty())
        return data.string();
    // The sample data linked entry by entry, with the test's files beside them.
    const std::filesystem::path folder = m_folder->Path() / "data";
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(data))
        std::filesystem::create_symlink(entry.path(), folder / entry.path().filename());
    for (const std::filesystem::path& file : m_extraDataFiles)
        std::filesystem::copy_file(file, folder / file.filename(), std::filesystem::copy_options::overwrite_existing);
    return folder.string();
}

void ClientHarness::Start(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"Velmor.Client", "-service", "corvanth", "-datadir", DataFolder()};
    // The caller's arguments follow the harness's own on the command line.
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    g_runHooks.afterPass = [](GuiManager* manager)
    {
        if (g_harness != nullptr)
            g_harness->AfterPass(manager);
    };
    g_runHooks.onGameMessage = [](const std::u16string& text)
    {
        if (g_harness == nullptr)
            return;
        // Messages have their own lock, so reading them does not compete with the task queue.
        std::lock_guard<std::mutex> guard(g_harness->m_messageLock);
        g_harness->m_gameMessages.push_back(text);
    };
    SetClientRunHooks(&g_runHooks);
    // A promise gives out its future once, so this line throws if Start is called again on the
    // same promise.
    m_exitFuture = m_exitCode.get_future();
    m_started = true;
    // The arguments are copied into the thread's function, because the pointers passed to
    // ClientMain refer to those strings until it returns.
    m_clientThread = std::thread(
        [this, argv]
        {
            std::vector<const char*> pointers;
            for (const std::string& argument : argv)
                pointers.push_back(argument.c_str());
            int code = -1;
            try
            {
                code = ClientMain(static_cast<int>(pointers.size()), pointers.data());
            }
            catch (const std::exception& error)
            {
                m_standardError = error.what();
                // An exit code of -2 marks a client that ended by an exception, whose text is kept
                // in m_standardError.
                code = -2;
            }
            // The future becomes ready a moment before m_ended is set, which is why Post looks at
            // both.
            m_exitCode.set_value(code);
            // Work posted after the end is answered with an error rather than never.
            std::lock_guard<std::mutex> guard(m_lock);
            m_ended = true;
            m_tasks.clear();
        });
}

// Goes through the login page and the character list into the world, starting the client first if
// need be. False means that one of the three waits timed out.
bool ClientHarness::EnterWorld()
{
    if (!m_started)
        Start();
    // Finding the controls is not enough: input is sent once the client has stopped waiting and
    // the page has faded in fully.
    const bool loginShown = RunUntil(
        [](GuiManager* manager)
        {
            return dynamic_cast<TextBox*>(FindControl(manager, "Name")) != nullptr &&
                   dynamic_cast<ListBox*>(FindControl(manager, "World")) != nullptr && !manager->IsWaiting() &&
                   manager->GetFadeLevel() >= 1.0f;
        });
    if (!loginShown)
        return false;
    // The click gives the box the focus, so the typed text goes there.
    Click("Name");
    Type("guest");
    Click("Password");
    Type("guest");
    Click("Login");
    const bool listShown = RunUntil(
        [](GuiManager* manager)
        {
            auto* list = dynamic_cast<ListBox*>(FindControl(manager, "Character List"));
            return list != nullptr && list->GetItemCount() == 1 && !manager->IsWaiting();
        });
    if (!listShown)
        return false;
    ClickListItem("Character List", 0);
    // The character page has a control of the same name as the login page; the wait above ensures
    // that the list is there before it is clicked.
    Click("Login");
    return RunUntil(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            return toolbar != nullptr && toolbar->GetPlayerCreature() != nullptr && !manager->IsWaiting();
        });
}

// The pointer belongs to the client's thread, so use it inside Call and not directly from the
// test.
LowerGameToolbar* ClientHarness::Toolbar()
{
    return Call([](GuiManager* manager) { return LowerGameToolbar::Find(manager); });
}

int ClientHarness::Stop()
{
    if (!m_started)
        return -1;
    // Setting the input filter empties SDL's queue (once per SDL session, after a pass), so a
    // quit pushed at that moment is lost: it is pushed again until the client ends.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Looks for the end, pushes a quit and waits half a second, over and over; in 60 seconds that
    // makes about 120 tries before it throws. With no client started, Stop returns -1 instead.
    while (m_exitFuture.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    {
        if (std::chrono::steady_clock::now() >= end)
            throw std::runtime_error("The client did not end within a minute of closing its window.");
        CloseWindow();
        m_exitFuture.wait_for(std::chrono::milliseconds(500));
    }
    return Finish();
}

// For a client that is expected to end without being told to. When it throws, m_started stays set,
// so the destructor still stops the client.
int ClientHarness::WaitForEnd(std::chrono::milliseconds timeout)
{
    if (!m_started)
        return -1;
    if (m_exitFuture.wait_for(timeout) != std::future_status::ready)
        throw std::runtime_error("The client did not end by itself.");
    return Finish();
}

int ClientHarness::Finish()
{
    // The thread is joined before the hooks and the filter are taken away, so the client cannot be
    // using them any more.
    m_clientThread.join();
    SDL_SetEventFilter(nullptr, nullptr);
    m_started = false;
    SetClientRunHooks(nullptr);
    // Taking the result makes the future invalid; from then on m_ended is what makes Post refuse
    // work.
    return m_exitFuture.get();
}

std::vector<std::u16string> ClientHarness::GetGameMessages()
{
    std::lock_guard<std::mutex> guard(m_messageLock);
    return m_gameMessages;
}

void ClientHarness::Post(Task task)
{
    // The future is invalid before Start and after Finish, and asking an invalid one for its state
    // is not allowed. A task posted before Start stays queued until the first pass.
    if (m_exitFuture.valid() &&
        m_exitFuture.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready)
        throw std::runtime_error("The client has ended.");
    std::lock_guard<std::mutex> guard(m_lock);
    // Read under the lock the client thread holds while it sets the flag and empties the queue, so
    // no task can slip in behind that and wait for a pass that will not come.
    if (m_ended)
        throw std::runtime_error("The client has ended.");
    m_tasks.push_back(std::move(task));
}

// The client calls this after each pass, on its own thread. The window id, the input filter and
// the scale are brought up to date before the tasks run, since the input that follows relies on
// them.
void ClientHarness::AfterPass(GuiManager* manager)
{
    std::deque<Task> tasks;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Takes the batch out under the lock and runs it without. A task posted while the batch
        // runs waits for the next pass, and that is what lets RunPasses count passes.
        tasks.swap(m_tasks);
    }
    if (SDL_Window* window = SDL_GL_GetCurrentWindow())
        m_windowId = SDL_GetWindowID(window);
    // Setting a filter empties the queue, so it is set once per SDL session, before any input.
    SDL_EventFilter filter = nullptr;
    void* filterData = nullptr;
    if (!SDL_GetEventFilter(&filter, &filterData) || filter != &DropServerInput)
        SDL_SetEventFilter(&DropServerInput, nullptr);
    const float screenWidth = manager->GetScreenRectangleF().Width();
    // Turns GUI units into window pixels: a window 1280 pixels wide showing 640 units gives 2.
    // While the screen has no width, the last value is kept.
    if (screenWidth > 0.0f)
        m_pixelsPerUnit = static_cast<float>(manager->GetWindowRectangle().Width()) / screenWidth;
    for (Task& task : tasks)
        task(manager);
}

// Tests the condition on the client's thread, about once a pass, until it holds or the time is
// over. The clock is read between tests, so a pass that takes long can carry the wait past its
// timeout, and a timeout of zero returns false without a test.
bool ClientHarness::RunUntil(const std::function<bool(GuiManager*)>& condition,
                             std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end)
        if (Call([&condition](GuiManager* manager) { return condition(manager); }))
            return true;
    return false;
}

void ClientHarness::RunPasses(int passes)
{
    // An empty task is answered after a pass, so waiting for one after another lets the client go
    // through that many.
    for (int pass = 0; pass < passes; ++pass)
        Call([](GuiManager*) {});
}

// Walks the live controls, so it must be called from a task on the client's thread.
Element* ClientHarness::FindControl(GuiManager* manager, const std::string& name)
{
    return FindWindowControl(manager->GetDesktop(), name);
}

// Takes window pixels, not GUI units; callers scale first. It does not wait for a pass, so the
// caller decides how long the hover may take to follow.
void ClientHarness::PushMouse(float x, float y)
{
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = m_windowId;
    // Without this id DropServerInput would discard the event.
    motion.motion.which = kHarnessMouse;
    motion.motion.x = static_cast<int>(x);
    motion.motion.y = static_cast<int>(y);
    SDL_PushEvent(&motion);
}

// The control is looked up by name on the client's thread, and again for the hover test, so a
// pointer to it is not carried over between passes.
void ClientHarness::Click(const std::string& name)
{
    ClickElement(
        [name](GuiManager* manager)
        {
            Element* control = FindControl(manager, name);
            if (control == nullptr)
                throw std::runtime_error("No control named '" + name + "' is shown.");
            return control;
        });
}

// Rows count from 0; an index equal to the item count is already refused.
void ClientHarness::ClickListItem(const std::string& listName, std::size_t index)
{
    ClickElement(
        [listName, index](GuiManager* manager) -> Element*
        {
            auto* list = dynamic_cast<ListBox*>(FindControl(manager, listName));
            if (list == nullptr || index >= list->GetItemCount())
                throw std::runtime_error("No row " + std::to_string(index) + " in '" + listName + "'.");
            return list->GetItem(index);
        });
}

void ClientHarness::ClickElement(const std::function<Element*(GuiManager*)>& locate)
{
    ClickElementWith(locate, SDL_BUTTON_LEFT);
}

void ClientHarness::RightClickListItem(const std::string& listName, std::size_t index)
{
    ClickElementWith(
        [listName, index](GuiManager* manager) -> Element*
        {
            auto* list = dynamic_cast<ListBox*>(FindControl(manager, listName));
            if (list == nullptr || index >= list->GetItemCount())
                throw std::runtime_error("No row " + std::to_string(index) + " in '" + listName + "'.");
            return list->GetItem(index);
        },
        SDL_BUTTON_RIGHT);
}

// Takes GUI units: with 1.5 pixels to a unit, x = 100 is pushed as 150.
void ClientHarness::MoveMouse(float x, float y)
{
    PushMouse(x * m_pixelsPerUnit, y * m_pixelsPerUnit);
    RunPasses(2);
}

// Clicks at a point whatever is there, without the check of ClickElementWith that a certain
// element is hovered.
void ClientHarness::ClickAt(float x, float y, int sdlButton)
{
    MoveMouse(x, y);
    PushClick(x * m_pixelsPerUnit, y * m_pixelsPerUnit, sdlButton);
}

// Sends one half of a click, so that a test can hold the button down across other input. The
// position is in GUI units, and the pointer is not moved first.
void ClientHarness::PushMouseButton(float x, float y, int sdlButton, bool down)
{
    SDL_Event button{};
    button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    button.button.windowID = m_windowId;
    button.button.which = kHarnessMouse;
    button.button.button = static_cast<Uint8>(sdlButton);
    button.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    button.button.clicks = 1;
    button.button.x = static_cast<int>(x * m_pixelsPerUnit);
    button.button.y = static_cast<int>(y * m_pixelsPerUnit);
    SDL_PushEvent(&button);
    RunPasses(2);
}

void ClientHarness::ClickElementWith(const std::function<Element*(GuiManager*)>& locate, int sdlButton)
{
    const auto point = Call(
        [&locate, this](GuiManager* manager)
        {
            Element* control = locate(manager);
            // The rectangle is reduced to half its width and height because ClientToScreen takes a
            // point relative to the element: an element 100 by 20 gives (50, 10), which is then
            // moved to its place on the screen and scaled to pixels.
            const RectF client = control->GetClientRectangle();
            const PointF centre = control->ClientToScreen(
                PointF{(client.right - client.left) / 2.0f, (client.bottom - client.top) / 2.0f});
            return PointF{centre.x * m_pixelsPerUnit, centre.y * m_pixelsPerUnit};
        });
    // The hover follows the motion only once the layout under the pointer is up to date (a
    // window that is still fading in or moving); the motion is pushed again until the control or
    // one of its parts is hovered, so the press lands where the test means it.
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        PushMouse(point.x, point.y);
        RunPasses(2);
        const bool hovered = Call(
            [&locate](GuiManager* manager)
            {
                // Looks the element up anew on each try, then climbs from the hovered element
                // through its parents, so a hovered part inside a button counts as the button.
                const Element* control = locate(manager);
                for (const Element* element = manager->GetHoveredElement(); element != nullptr;
                     element = element->GetParent())
                    if (element == control)
                        return true;
                return false;
            });
        if (hovered)
            break;
    }
    // After 50 tries without a hover the click is still sent, at the point measured at the start.
    PushClick(point.x, point.y, sdlButton);
}

void ClientHarness::PushClick(float x, float y, int sdlButton)
{
    // Press and release are given a pass each, so the client handles the press before the release
    // arrives. The position is already in pixels here.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
    {
        SDL_Event button{};
        button.type = type;
        button.button.windowID = m_windowId;
        button.button.which = kHarnessMouse;
        button.button.button = static_cast<Uint8>(sdlButton);
        button.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        button.button.clicks = 1;
        button.button.x = static_cast<int>(x);
        button.button.y = static_cast<int>(y);
        SDL_PushEvent(&button);
        RunPasses(1);
    }
    RunPasses(2);
}

// Gives the centre in GUI units; Drag does the scaling. It reads the live layout and so must run
// on the client's thread.
PointF ClientHarness::CentreOf(const Element* element)
{
    const RectF client = element->GetClientRectangle();
    const PointF middle{(client.right - client.left) / 2.0f, (client.bottom - client.top) / 2.0f};
    return element->ClientToScreen(middle);
}

// Pushes a left button event at a pixel position and returns without waiting, leaving the number
// of passes to Drag.
void ClientHarness::PushButton(std::uint32_t type, float x, float y)
{
    SDL_Event button{};
    button.type = type;
    button.button.windowID = m_windowId;
    button.button.which = kHarnessMouse;
    button.button.button = SDL_BUTTON_LEFT;
    button.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    button.button.clicks = 1;
    button.button.x = static_cast<int>(x);
    button.button.y = static_cast<int>(y);
    SDL_PushEvent(&button);
}

void ClientHarness::DragElement(const std::function<Element*(GuiManager*)>& from,
                                const std::function<Element*(GuiManager*)>& to)
{
    const auto centre = [](const std::function<Element*(GuiManager*)>& locate)
    {
        // The inner functions refer to the caller's from and to instead of copying them; that
        // holds because Drag is finished before DragElement returns.
        return [&locate](GuiManager* manager)
        {
            const Element* element = locate(manager);
            if (element == nullptr)
                throw std::runtime_error("The element to drag from or to is not shown.");
            return CentreOf(element);
        };
    };
    Drag(centre(from), centre(to));
}

void ClientHarness::Drag(const std::function<PointF(GuiManager*)>& from,
                         const std::function<PointF(GuiManager*)>& to)
{
    // Both ends are measured in the same task before the pointer moves, so a target that shifts
    // during the drag does not change the path.
    const auto [start, end] = Call(
        [&](GuiManager* manager)
        {
            const PointF a = from(manager);
            const PointF b = to(manager);
            return std::pair{PointF{a.x * m_pixelsPerUnit, a.y * m_pixelsPerUnit},
                             PointF{b.x * m_pixelsPerUnit, b.y * m_pixelsPerUnit}};
        });
    PushMouse(start.x, start.y);
    RunPasses(3);
    PushButton(SDL_MOUSEBUTTONDOWN, start.x, start.y);
    RunPasses(2);
    // In steps, as a hand moves, so that the drag starts near the press and the hover follows.
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step)
    {
        // From x = 100 to x = 180 the eight steps give 110, 120 and so on up to 180; the last has
        // t = 1 and lies exactly on the end, where the button is released.
        const float t = static_cast<float>(step) / kSteps;
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = m_windowId;
        motion.motion.which = kHarnessMouse;
        // Marks the left button as held, as it is in the motion events of a real drag.
        motion.motion.state = SDL_BUTTON_LMASK;
        motion.motion.x = static_cast<int>(start.x + (end.x - start.x) * t);
        motion.motion.y = static_cast<int>(start.y + (end.y - start.y) * t);
        SDL_PushEvent(&motion);
        RunPasses(1);
    }
    RunPasses(2);
    PushButton(SDL_MOUSEBUTTONUP, end.x, end.y);
    RunPasses(3);
}

void ClientHarness::Type(const std::string& utf8)
{
    for (char c : utf8)
    {
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        text.text.windowID = m_windowId;
        // One event per char; the zeroed event ends the text after it. The events are all pushed
        // before the client is given passes to handle them.
        text.text.text[0] = c;
        SDL_PushEvent(&text);
    }
    RunPasses(2);
}

// Sends the key down and up in separate passes and no text event, which suits keys that enter no
// character; PressPrintable is for those that do.
void ClientHarness::Press(int key)
{
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP})
    {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = m_windowId;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        SDL_PushEvent(&event);
        RunPasses(1);
    }
    RunPasses(1);
}

// Sends one half of a key press, so that a key can stay down while other input is sent; the caller
// has to push the release.
void ClientHarness::PushKey(int key, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = m_windowId;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&event);
    RunPasses(2);
}

void ClientHarness::PressPrintable(char key)
{
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.windowID = m_windowId;
    down.key.state = SDL_PRESSED;
    // Through unsigned char, so that a char above 127 does not become a negative key code.
    down.key.keysym.sym = static_cast<unsigned char>(key);
    down.key.keysym.scancode = SDL_GetScancodeFromKey(down.key.keysym.sym);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = m_windowId;
    text.text.text[0] = key;
    // Copied from the press, so both halves carry the same key and scancode.
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    // All three in one frame, as a keyboard's are.
    for (SDL_Event* event : {&down, &text, &up})
        SDL_PushEvent(event);
    RunPasses(2);
}

// Pushes the quit and returns at once; Stop is the method that waits for the end and pushes again
// if the event was lost.
void ClientHarness::CloseWindow()
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// Runs the work on the server thread and returns when it is done, so the caller sees its effects.
// Called from within a server task it would wait for its own thread and not return.
void ClientHarness::CallServer(const std::function<void(TestGameServer&)>& work)
{
    // Shared because a std::function must be copyable and a promise is not.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> future = done->get_future();
    {
        std::lock_guard<std::mutex> guard(m_serverLock);
        m_serverTasks.push_back(
            [work, done](TestGameServer& server)
            {
                work(server);
                done->set_value();
            });
    }
    future.wait();
}

// Captures a painted frame, writes it as name.png and returns the same pixels, top row first. The
// grabbing and saving run as tasks on the client's thread, while the image is filled on the test's
// thread.
std::vector<std::uint32_t> ClientHarness::SaveFrame(const std::string& name)
{
    auto* grabber = Call(
        [](GuiManager* manager)
        {
            // Entered in the manager under a name as well, so that the collector finds a reference
            // to it while the test waits for the frame.
            auto* made = GC::New<FrameGrabber>();
            made->width = manager->GetWindowRectangle().Width();
            made->height = manager->GetWindowRectangle().Height();
            (*manager)["Test Frame Grabber"] = made;
            manager->Painted.Subscribe<&FrameGrabber::OnPainted>(made);
            return made;
        });
    if (!RunUntil([grabber](GuiManager*) { return grabber->done; }))
        throw std::runtime_error("No frame was painted.");
    std::vector<std::uint32_t> pixels = Call(
        [grabber](GuiManager* manager)
        {
            // Unsubscribes on the thread that raises the event, so no paint can be under way, and
            // hands back a copy of the pixels.
            manager->Painted.Unsubscribe<&FrameGrabber::OnPainted>(grabber);
            (*manager)["Test Frame Grabber"] = nullptr;
            return grabber->pixels;
        });
    m_frameWidth = grabber->width;
    m_frameHeight = grabber->height;
    // VELMOR_FRAME_DIR chooses the folder; unset or empty, the build tree's test-frames is used.
    // Both get a client folder beneath, which is created if missing.
    const char* folder = std::getenv("VELMOR_FRAME_DIR");
    const std::filesystem::path directory =
        (folder && *folder ? std::filesystem::path(folder)
                           : std::filesystem::path(VELMOR_BINARY_DIR) / "test-frames") /
        "client";
    std::filesystem::create_directories(directory);
    const auto width = static_cast<std::uint32_t>(m_frameWidth);
    const auto height = static_cast<std::uint32_t>(m_frameHeight);
    RefPtr<BufferImage> image =
        BufferImage::Create(MemoryImageBuffer::Create(width, height, 32), PixelFormat::FromName("rgba32"));
    {
        ImageLock lock(*image, "frame", 0);
        // Rows are cut from the one long array: at a width of 1280, row 2 is elements 2560 up to,
        // but not including, 3840.
        for (std::uint32_t y = 0; y < height; ++y)
        {
            // Painted frames are opaque; the window's alpha channel says nothing.
            std::vector<std::uint32_t> row(pixels.begin() + static_cast<std::ptrdiff_t>(y) * width,
                                           pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * width);
            for (std::uint32_t& pixel : row)
                pixel |= 0xFF000000u;
            image->WritePixels(0, y, row.data(), width);
        }
    }
    auto frames = MakeRef<VirtualFileSystem>();
    frames->Mount(MakeRef<NativeFileSystem>(directory.string()));
    // The captures by reference are valid because Call returns after the image has been saved.
    Call([&](GuiManager*) { GC::New<ImageLoader>(frames)->SaveImage(name + ".png", image); });
    // The returned pixels get the same opaque alpha as the saved file, so comparing them with a
    // stored picture does not trip over the window's alpha.
    for (std::uint32_t& pixel : pixels)
        pixel |= 0xFF000000u;
    return pixels;
}

} // namespace Corvanth::Testing
