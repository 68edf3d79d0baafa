/*
 * Takes the process from its command line to its exit code. Both main functions parse the options
 * and enter the data directory, then reach RunClient through ValidateServiceAndRun, one directly,
 * the other inside the crash filter unless a test body replaces it. RunClient makes one
 * ClientRunner, which starts the engine, opens the window with its managers, builds a session and
 * repeats frame passes until one reports the end. A relogin then drops the session's objects and
 * builds a new session on the same window and managers; otherwise everything is shut down, with
 * the platform subsystems ending in the reverse of their starting order.
 */
#include "ClientRun.h"

#include "BuildLabel.h"
#include "ChatLogDatabase.h"
#include "ClientConstants.h"
#include "ClientCrashFilter.h"
#include "ClientHooks.h"
#include "ClientSettings.h"
#include "CrashReportMode.h"
#include "DisplayChoice.h"
#include "GuiNamedObjects.h"
#include "LoginMusic.h"
#include "MemoryCheck.h"
#include "ParentalControlSettings.h"
#include "Screenshot.h"
#include "WebServiceSettings.h"
#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/OptionParser.h"
#include "core/TaskQueue.h"
#include "core/Text.h"
#include "core/system/QuitSignals.h"
#include "core/system/RegistryKey.h"
#include "data/download/DownloadManager.h"
#include "data/download/PatchLibrary.h"
#include "data/storage/Localizer.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "data/zgf/MountZgfArchives.h"
#include "game/view/editor/MapViewPrograms.h"
#include "game/view/frame/ClientViewHooks.h"
#include "game/view/frame/GameControlElement.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "gui/controls/Label.h"
#include "gui/controls/RegisterGuiElements.h"
#include "login/ClientStages.h"
#include "login/LoginBootstrap.h"
#include "login/ServerListStage.h"
#include "media/art/ArtArchiveManager.h"
#include "media/art/ArtDatabase.h"
#include "media/art/ArtHooks.h"
#include "media/art/PC1Archive.h"
#include "media/image/ImageCodec.h"
#include "media/image/ImageLoader.h"
#include "media/sound/SoundManager.h"
#include "media/sound/SoundSystem.h"
#include "net/stages/ClientNetService.h"
#include "net/wire/NetTimer.h"
#include "net/wire/NetworkClient.h"
#include "platform/image/BufferImage.h"
#include "platform/image/FormattedImage.h"
#include "platform/image/SdlBuffer.h"
#include "platform/input/AccessibilityShortcuts.h"
#include "platform/math/Matrix4.h"
#include "platform/window/SdlDriver.h"
#include "platform/window/SystemMessageBox.h"
#include "platform/window/VideoWindow.h"

#include <ctime>
#include <functional>
#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace Corvanth
{
namespace
{

// Null in a plain run. The hooks are not copied and are read on every pass, so they must live
// until SetClientRunHooks replaces them.
const ClientRunHooks* g_runHooks = nullptr;
GuiManager* g_currentGuiManager = nullptr;

// An engine object handed to the net service for the world, traced through it.
template <typename T>
class ApplicationObjectOf final : public ApplicationObject
{
public:
    explicit ApplicationObjectOf(T* object) : m_object(object) {}
    // The wrapper holds a bare pointer, so without this root its own survival would do nothing to
    // keep the engine object through a collection.
    void Trace() override { GC::AddRoot(m_object); }
    std::size_t GetSize() const override { return sizeof(ApplicationObjectOf); }

private:
    T* m_object;
};

// libcurl's global start for the client's own transfers; its own count keeps nested uses apart.
class CurlGlobalScope
{
public:
    CurlGlobalScope()
    {
        // Any std::exception from the library's start becomes one RuntimeException. A destructor
        // does not run for an object whose constructor threw, so a failed start is not paired with
        // a stop.
        try
        {
            Patcher::DownloadManager::StartTransferLibrary();
        }
        catch (const std::exception&)
        {
            throw RuntimeException("Could not initialize CURL.");
        }
    }
    ~CurlGlobalScope() { End(); }
    CurlGlobalScope(const CurlGlobalScope&) = delete;
    CurlGlobalScope& operator=(const CurlGlobalScope&) = delete;

    // The flag limits the stop to one call: after an explicit End, the destructor's End finds it
    // false and does nothing.
    void End()
    {
        if (m_active)
            Patcher::DownloadManager::StopTransferLibrary();
        m_active = false;
    }

private:
    bool m_active = true;
};

void ReportStartupStep(const char* step)
{
    // Hooks may be set with this slot left empty, and calling an empty std::function throws, so
    // both are tested.
    if (g_runHooks != nullptr && g_runHooks->onStartupStep)
        g_runHooks->onStartupStep(step);
}

// The user's own copy of the user settings and the patched maps live in the writable settings
// folder, mounted after the data folder so that it is found first; the settings start as a copy
// of the data folder's file.
void MountUserFolder(VirtualFileSystem& fileSystem)
{
    namespace fs = std::filesystem;
    const fs::path root = RegistryKey::DefaultRoot() / "Data";
    const fs::path userFile = root / kUserSettingsPath;
    // The overloads taking an error code report file system errors through it instead of throwing,
    // so a settings folder that cannot be created does not stop the start here.
    std::error_code error;
    fs::create_directories(userFile.parent_path(), error);
    // Patched maps and their version store are saved here, and a save needs its folder.
    fs::create_directories(root / "Maps" / "Patching", error);
    // The copy is made only while the user has no file, so later starts keep the user's values.
    // The source is looked up from the working directory, which ParseCommandLine has set to the
    // data directory.
    if (!fs::exists(userFile, error) && fs::exists(kUserSettingsPath, error))
        fs::copy_file(kUserSettingsPath, userFile, error);
    fileSystem.Mount(MakeRef<NativeFileSystem>(root.string() + "/"));
}

// Everything one RunClient keeps between its steps.
class ClientRunner
{
public:
    int Run();

private:
    bool StartEngine();
    void OpenWindowAndManagers();
    void StartSession();
    void ShowLoginScreen(NetService* service);
    void RunLoop();
    bool RunPass();
    void FadeBuildLabel();
    void StepScreenshot();
    bool LeaveToLogin();
    void ShutDown();
    void ShutDownPlatform();

    bool m_controlsTest = false;
    std::unique_ptr<CurlGlobalScope> m_curl;
    RefPtr<VirtualFileSystem> m_fileSystem;
    // The plain pointers below refer to engine objects the collector may free. A member that must
    // survive the way back to the login belongs in LeaveToLogin's root list, and one that the run
    // must let go of is cleared in ShutDown.
    ObjectStorage* m_storage = nullptr;
    StorageObject* m_systemSettings = nullptr;
    StorageObject* m_userSettings = nullptr;
    RefPtr<BufferImage> m_iconImage;
    RefPtr<SdlBuffer> m_iconBuffer;
    RefPtr<BufferImage> m_iconCopy;
    VideoWindow* m_window = nullptr;
    SoundManager* m_sound = nullptr;
    ArtArchiveManager* m_archives = nullptr;
    GuiManager* m_gui = nullptr;
    ChatLogDatabase* m_chatLog = nullptr;
    // Owned here and not by the collector, while each session's net service gets the bare pointer;
    // ShutDown therefore resets it only after the collector has ended.
    std::unique_ptr<ClientStages> m_stages;
    Label* m_buildLabel = nullptr;
    std::uint64_t m_labelStart = 0;
};

int ClientRunner::Run()
{
    m_controlsTest = OptionParser::Has("ctest");
    std::cerr << "Velmor game client\nCorvanth Studios\n"
              << WebServiceSettings::FromEnvironment().host << "\n\n";
    g_currentGuiManager = nullptr;
    // False means that a conversion was asked for, has finished and has shut the platform down
    // itself, so the run ends with 0 and neither opens a window nor reaches ShutDown.
    if (!StartEngine())
        return 0;
    ReportStartupStep("engine");
    OpenWindowAndManagers();
    ReportStartupStep("gui manager");
    StartSession();
    ReportStartupStep("session");
    RunLoop();
    return 0;
}

// Starts the subsystems, then the file system and the storage over it. ShutDownPlatform ends the
// subsystems in reverse, so one added here that needs ending has its counterpart at the mirrored
// place there.
bool ClientRunner::StartEngine()
{
    AccessibilityShortcuts::Process().Suppress();
    SoundSystem::Initialize();
    m_curl = std::make_unique<CurlGlobalScope>();
    PatchLibrary::Initialize();
    RegisterGuiElements();
    SdlDriver::Initialize();
    RegisterGameControlElement();
    EnsureNetworkLibrary();

    m_fileSystem = MakeRef<VirtualFileSystem>();
    m_fileSystem->Mount(MakeRef<NativeFileSystem>());
    m_fileSystem->SetAlias("minicons:", "Gui/Art/Icons/Mini/");
    m_fileSystem->SetAlias("icons:", "Gui/Art/Icons/Small/");
    std::error_code error;
    if (std::filesystem::exists(ArtDatabase::kPath, error))
        ArtDatabase::Load();
    else
        Console::WriteLine("No art database (Data/Art.frc): art entries stay empty.");
    m_storage = GC::New<ObjectStorage>(m_fileSystem);

    // The conversion runs before the archives and the user folder are mounted, so the importers
    // work on the plain data folder alone. SaveAll comes before the file system is let go, and
    // without importers it is still called.
    if (OptionParser::Has("convert"))
    {
        if (const auto& convert = ClientHooks::Process().runLegacyImporters)
            convert(m_storage, m_fileSystem.Get());
        m_storage->SaveAll();
        std::cerr << "Conversion complete.\n";
        m_fileSystem = nullptr;
        ShutDownPlatform();
        return false;
    }
    // The archive settings are themselves read through the storage, so the native file system and
    // the storage must exist before this line.
    MountZgfArchives(m_storage->Get(kVfsSettingsPath), m_fileSystem.Get());
    MountUserFolder(*m_fileSystem);
    m_systemSettings = m_storage->Get(kSystemSettingsPath);
    // Opened after MountUserFolder, so that the user's own copy is found ahead of the data
    // folder's file.
    m_userSettings = OpenUserSettings(*m_storage);
    return true;
}

void ClientRunner::OpenWindowAndManagers()
{
    DisplayRequest request;
    request.storedWidth = m_userSettings->GetIntegerOr("Display.Width", 0);
    request.storedHeight = m_userSettings->GetIntegerOr("Display.Height", 0);
    request.storedDepth = m_userSettings->GetIntegerOr("Display.ColorDepth", 0);
    request.fullscreenOption = OptionParser::Has("fullscreen");
    request.windowedOption = OptionParser::Has("windowed");
    request.safeOption = OptionParser::Has("safe");
    request.desktop = SdlDriver::GetDesktopMode();
    const DisplayChoice display = DecideDisplay(request, ResolutionList());
    // Vertical sync is on unless benchmark mode is stored as true. It is fixed when the window
    // opens, which is why StoreSettings asks for a restart when this setting changes.
    const bool vsync = !m_userSettings->GetBooleanOr("BenchmarkMode", false);
    const bool cursiveFonts = m_userSettings->GetBooleanOr("Display.UseCursiveFonts", false);

    auto* loader = GC::New<ImageLoader>(m_fileSystem);
    std::int32_t alphaMode = 0;
    loader->LoadImage(std::string(m_systemSettings->GetString("Icon")), m_iconImage, ImageLoadOptions{},
                      alphaMode);
    // The window takes its icon as an SdlBuffer, so the loaded picture is copied over. m_iconCopy
    // is an image made on m_iconBuffer with the same format; writing to it fills the buffer, and
    // this must be done before the window is opened with it.
    m_iconBuffer =
        MakeRef<SdlBuffer>(static_cast<std::uint32_t>(m_iconImage->GetWidth()),
                           static_cast<std::uint32_t>(m_iconImage->GetHeight()), m_iconImage->GetFormat());
    m_iconCopy = FormattedImage::Create(m_iconBuffer, m_iconImage->GetFormat());
    m_iconImage->CopyTo(m_iconCopy.Get());

    m_window = VideoWindow::Initialize(
        m_iconBuffer.Get(), display.fullscreen ? WindowMode::FullscreenDesktop : WindowMode::Windowed,
        display.width, display.height, display.depth, vsync, !OptionParser::Has("no-srgb"));
    // The scale and the crash report use the size the window really has, which can differ from the
    // one asked for, as in desktop fullscreen.
    const WindowSize size = m_window->GetWindowSize();
    m_sound = GC::New<SoundManager>(m_fileSystem);
    const int scale = ComputeGuiScale(size.width, size.height);
    CrashContext::SetScreen(size.width, size.height, scale);
    m_archives = GC::New<ArtArchiveManager>(m_fileSystem, static_cast<float>(scale));
    m_gui = GC::New<GuiManager>(m_fileSystem, m_window, static_cast<float>(scale), m_storage, m_archives,
                                m_sound, cursiveFonts);
    g_currentGuiManager = m_gui;
    InstallArtHooks();
    ClientViewHooks::SetStatusTextHandler(&ShowGameMessage);
    m_chatLog = ChatLogDatabase::Open();
    m_stages = std::make_unique<ClientStages>(WebServiceSettings::FromEnvironment(), m_storage, m_archives);
}

// Builds what one stay between two logins needs; it runs at start-up and again after each relogin.
// The window, managers, storage and chat log database are made once and reused.
void ClientRunner::StartSession()
{
    // The way back to the login drops the script host with the command table; each session gets
    // a new one.
    if (const auto& createScriptHost = ClientHooks::Process().createScriptHost)
        m_gui->SetCommandTable(createScriptHost(m_fileSystem.Get()));
    // LeaveToLogin clears the manager's named objects, so every session registers the chat log
    // again and starts with relogin false and a screenshot count of 0. Without the reset flag,
    // LeaveToLogin would read no relogin wish.
    RegisterChatLogDatabase(m_chatLog, m_gui);
    (*m_gui)[kReloginObjectName] = GC::New<BoolTagValue>(false);
    (*m_gui)[kScreenshotObjectName] = GC::New<IntTagValue>(0);
    const ApplicationObjects objects{GC::New<ApplicationObjectOf<ObjectStorage>>(m_storage),
                                     GC::New<ApplicationObjectOf<Localizer>>(m_gui->GetLocalizer()),
                                     GC::New<ApplicationObjectOf<ArtArchiveManager>>(m_archives)};
    // Made anew for each session with its own timer and wrappers, but with the run's one
    // ClientStages, which must outlive it.
    auto* service = GC::New<ClientNetService>(std::make_unique<MonotonicNetTimer>(), m_fileSystem, objects,
                                              m_stages.get(), &ParentalControlSettings::Process());
    GuiNamedObjects named(m_gui);
    // RunPass asks for the service through the manager on every pass and polls what it gets, so
    // the service is registered before the loop goes on.
    NetService::Register(service, &named);
    ApplySettings(*ReadSettings(m_gui));
    LoadParentalControls();
    if (m_controlsTest)
        Element::FromFile(kControlsTestLayoutPath, m_gui->GetDesktop());
    else
        ShowLoginScreen(service);
    // Created after the login screen or the test layout has been built on the same desktop.
    m_buildLabel = CreateBuildLabel(m_gui->GetDesktop());
    Timer* timer = m_gui->GetFrameClock();
    // Taken after the screen is built, so the label's fade does not count the time spent loading
    // it.
    m_labelStart = timer->GetTicks();
    timer->Update(true);
    m_sound->Update(timer->GetFrameSeconds());
    timer->Resync();
}

void ClientRunner::ShowLoginScreen(NetService* service)
{
    const std::u16string presetName = OptionParser::Has("name") ? FromUtf8(OptionParser::Get("name")) : u"";
    ConnectionStage* stage = service->GetServerListStage();
    stage->Try();
    auto* bootstrap = GC::New<LoginBootstrap>(m_gui, presetName);
    // The bootstrap is started only on a ServerListStage. With another kind of stage, or null from
    // the cast, it stays unstarted while the wallpaper and music are still set.
    if (auto* listStage = dynamic_cast<ServerListStage*>(stage))
        bootstrap->Start(listStage);
    m_gui->SetWallpaper(m_gui->GetImage(kLoginWallpaperPath, true));
    m_sound->SetMusic(ChooseLoginMusic(std::time(nullptr)));
}

void ClientRunner::RunLoop()
{
    for (;;)
    {
        // A pass that returns true leads straight to the next one. False means the session is
        // over, and LeaveToLogin decides between a new session and the end.
        if (RunPass())
            continue;
        if (!LeaveToLogin())
            break;
    }
    ShutDown();
}

bool ClientRunner::RunPass()
{
    // SIGTERM, SIGINT or SIGHUP end the run as a closed window does.
    if (QuitSignals::Received() != 0 || !m_gui->RunFrame(true))
        return false;
    TaskQueue::GetMainThreadQueue()->RunPending(TaskQueue::GetNextFrameQueue());
    // The cast gives null when there is no service or it is of another type, and the pass then
    // goes on without polling.
    if (auto* service = dynamic_cast<ClientNetService*>(GetNetService(m_gui)))
        service->Poll();
    FadeBuildLabel();
    // A test's figures take the place of the system's, so that low memory can be played through
    // without using memory up.
    const MemoryStatus& status = g_runHooks != nullptr && g_runHooks->memoryStatus != nullptr
                                     ? *g_runHooks->memoryStatus
                                     : MemoryStatus::System();
    // The check is skipped while a collection is already requested, so one shortage does not ask
    // for a second pause.
    if (!GC::IsCollectionRequested() && RunMemoryCheck(status))
        GC::RequestPause(false);
    // A request and its collection may fall in different passes: frames go on until the world is
    // reported stopped. The roots are added first, because an object that no root reaches may be
    // freed by Collect.
    if (GC::IsCollectionRequested() && GC::IsWorldStopped())
    {
        TaskQueue::AddSharedQueuesAsRoots();
        GC::AddRoot(m_gui);
        GC::Collect();
    }
    StepScreenshot();
    // Called last, so a test sees the state after the frame, the poll, a possible collection and
    // the screenshot step. A pass that ends the session does not get here.
    if (g_runHooks != nullptr && g_runHooks->afterPass)
        g_runHooks->afterPass(m_gui);
    return true;
}

// Does nothing once the label is gone. Until then the age of the label decides whether it stays as
// it is, is drawn fainter or is removed.
void ClientRunner::FadeBuildLabel()
{
    if (m_buildLabel == nullptr)
        return;
    const LabelFade fade = ComputeBuildLabelFade(m_gui->GetFrameClock()->SecondsSince(m_labelStart));
    if (fade.remove)
    {
        // The label may have lost its parent already, so the removal is conditional; the pointer
        // is cleared either way, which ends the fading for this session.
        if (Element* parent = m_buildLabel->GetParentElement())
            Element::RemoveChild(parent, m_buildLabel);
        m_buildLabel = nullptr;
    }
    else if (fade.fading)
    {
        Matrix4 matrix = Matrix4::Identity();
        // Indexes 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix. With an alpha of 0.5 all
        // four channels are halved, so the colour fades together with the opacity.
        for (std::size_t i = 0; i < 4; ++i)
            matrix[i * 5] = fade.alpha;
        m_buildLabel->SetBlitter(m_gui->GetBlitter(matrix));
    }
}

void ClientRunner::StepScreenshot()
{
    const auto& objects = m_gui->GetNamedObjects();
    const auto found = objects.find(kScreenshotObjectName);
    // A missing entry or one of another type counts as no screenshot wanted, the same as a value
    // of 0 or less.
    const auto* value = found != objects.end() ? dynamic_cast<IntTagValue*>(found->second) : nullptr;
    if (value == nullptr || value->GetValue() <= 0)
        return;
    // A stored 2 becomes 1 on this pass without saving; the next pass turns 1 into 0 and saves.
    // Whoever sets the value thus chooses how many passes go by first.
    const ScreenshotStep step = StepScreenshotCountdown(value->GetValue());
    if (step.save)
        SaveScreenshot();
    (*m_gui)[kScreenshotObjectName] = GC::New<IntTagValue>(step.next);
}

// Ends the session and, when a relogin is wanted, builds the next one. True sends the loop back to
// its passes; false leads to ShutDown.
bool ClientRunner::LeaveToLogin()
{
    m_chatLog->EndSession();
    const auto& objects = m_gui->GetNamedObjects();
    const auto found = objects.find(kReloginObjectName);
    const auto* relogin = found != objects.end() ? dynamic_cast<BoolTagValue*>(found->second) : nullptr;
    // Worked out before ClearNamedObjects below removes the flag. A quit signal overrides the
    // relogin wish, so a terminated client does not return to the login.
    const bool again = relogin != nullptr && relogin->GetValue() && QuitSignals::Received() == 0;
    m_gui->ClearCommandTable();
    m_gui->ClearNamedObjects();
    m_gui->ResetQuit();
    m_gui->CreateDesktop();
    // The label belonged to the desktop just replaced. StartSession creates another; a pointer
    // left standing could refer to a freed element.
    m_buildLabel = nullptr;
    if (!again)
        return false;
    // Frees the ended session before the next one is built. The listed roots are what the run
    // keeps, and the old service, stage and login objects are left out, so they live on only if
    // something rooted still refers to them.
    GC::RequestPause(false);
    GC::AddRoot(m_sound);
    GC::AddRoot(m_gui);
    GC::AddRoot(m_storage);
    GC::AddRoot(m_archives);
    GC::AddRoot(m_userSettings);
    GC::AddRoot(m_systemSettings);
    GC::AddRoot(m_window);
    GC::AddRoot(m_chatLog);
    GC::RequestPause(true);
    TaskQueue::AddSharedQueuesAsRoots();
    GC::Collect();
    StartSession();
    return true;
}

void ClientRunner::ShutDown()
{
    // The map views' shared programs belong to this window's context; a later client run in the
    // same process makes its own.
    MapViewPrograms::Release();
    // The lines still queued are written before the collector and its threads end.
    m_chatLog->WaitForPendingActions();
    // The run's pointers are cleared first and no roots are added before this last collection,
    // unlike the ones in RunPass and LeaveToLogin.
    m_chatLog = nullptr;
    g_currentGuiManager = nullptr;
    m_gui = nullptr;
    m_sound = nullptr;
    m_archives = nullptr;
    m_storage = nullptr;
    m_userSettings = nullptr;
    m_systemSettings = nullptr;
    GC::RequestPause(false);
    GC::Collect();
    GC::Exit();
    ArtDatabase::Clear();
    // The icon images, the file system and the stages are let go only after the collector has
    // exited, since collected objects were given them and may still use them until then.
    m_iconCopy = nullptr;
    m_iconBuffer = nullptr;
    m_iconImage = nullptr;
    m_fileSystem = nullptr;
    m_stages.reset();
    ShutDownPlatform();
}

// Also called by StartEngine after a conversion, when neither window nor managers exist, so it
// must not rely on them.
void ClientRunner::ShutDownPlatform()
{
    UnregisterGameControlElement();
    SdlDriver::Shutdown();
    UnregisterGuiElements();
    PatchLibrary::Release();
    m_curl.reset();
    SoundSystem::Release();
    AccessibilityShortcuts::Process().Restore();
}

} // namespace

void SetClientRunHooks(const ClientRunHooks* hooks)
{
    g_runHooks = hooks;
}

const ClientRunHooks* GetClientRunHooks()
{
    return g_runHooks;
}

GuiManager* GetCurrentGuiManager()
{
    return g_currentGuiManager;
}

std::string GetExecutablePath()
{
    std::error_code error;
    // With an error code, an unreadable link gives an empty path instead of an exception.
    std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    return path;
}

std::string GetExecutableDirectory()
{
    const std::string path = GetExecutablePath();
    const std::size_t slash = path.find_last_of('/');
    // The slash is kept: "/games/client" gives "/games/".
    return slash == std::string::npos ? path + "/" : path.substr(0, slash + 1);
}

bool IsClientCreatureArt(const std::string& path)
{
    // The closing slash is part of the test: "Art/Creatures/Wolf" matches, "Art/CreaturesOld/Wolf"
    // does not. Upper and lower case count.
    return path.starts_with("Art/Creatures/");
}

void InstallArtHooks()
{
    SetCreatureArtTest(&IsClientCreatureArt);
    SetPC1LoadOptionsHook(&PC1Archive::FillOptionsFromArtDatabase);
}

ScreenshotStep StepScreenshotCountdown(std::int32_t frames)
{
    ScreenshotStep step;
    // Zero or less returns the default step, next 0 and no save, so a finished countdown stays at
    // 0 and does not save again.
    if (frames <= 0)
        return step;
    step.next = frames - 1;
    step.save = step.next == 0;
    return step;
}

int RunClient()
{
    // Only command-line errors are turned into an exit code here. Other exceptions pass on to
    // ClientMain or to the crash filter.
    try
    {
        ClientRunner runner;
        return runner.Run();
    }
    catch (const CommandLineException& error)
    {
        std::cerr << "Parsing error: " << error.what() << "\n";
        return 1;
    }
}

int ValidateServiceAndRun()
{
    try
    {
        const std::string service = OptionParser::Get("service");
        if (service != "corvanth" && service != "steam")
            throw CommandLineException("Invalid service.");
    }
    catch (const CommandLineException& error)
    {
        std::cerr << "Parsing error: " << error.what() << "\n";
        return 1;
    }
    // Outside the try block, since RunClient handles its own command-line errors.
    return RunClient();
}

namespace
{

// main's first steps: the command line and the data directory.
void ParseCommandLine(int argumentCount, const char* const* arguments)
{
    // The parser is made global first, because the lines below and the whole run read their
    // options from it.
    OptionParser::SetGlobal(OptionParser(argumentCount, arguments));
    const std::string dataDirectory =
        OptionParser::Has("datadir") ? OptionParser::Get("datadir") : GetExecutableDirectory();
    // A data directory that cannot be entered is no error: the files are then not found.
    [[maybe_unused]] const int changed = chdir(dataDirectory.c_str());
}

} // namespace

int ClientMain(int argumentCount, const char* const* arguments)
{
    AccessibilityShortcuts::Process().Suppress();
    QuitSignals::Install();
    // The value returned if no step below assigns another.
    int exitCode = 1;
    try
    {
        // A malformed command line ends here, before anything starts, the way the run's own
        // command-line errors do.
        ParseCommandLine(argumentCount, arguments);
        exitCode = ValidateServiceAndRun();
    }
    catch (const CommandLineException& error)
    {
        std::cerr << "Parsing error: " << error.what() << "\n";
        exitCode = 1;
    }
    catch (const std::exception& error)
    {
        // In the program the crash filter reports this and relaunches the client.
        std::cerr << "The client stopped: " << error.what() << "\n";
        exitCode = kCrashExitCode;
    }
    QuitSignals::Remove();
    AccessibilityShortcuts::Process().Restore();
    return exitCode;
}

int ClientProgramMain(int argumentCount, const char* const* arguments, const std::function<int()>& body)
{
    AccessibilityShortcuts::Process().Suppress();
    // Before SDL starts, which then leaves these signals to us.
    QuitSignals::Install();
    int exitCode = 1;
    // Kept outside the block because the filter no longer exists when the signals have been
    // removed and the relaunch is decided.
    bool crashed = false;
    try
    {
        ParseCommandLine(argumentCount, arguments);
        // Tested before the filter is set up, so a client started again to report a crash runs
        // unguarded and cannot start yet another one by crashing.
        if (RunCrashReportMode())
            exitCode = kReportModeExitCode;
        else
        {
            std::error_code error;
            // The crash log lies in this folder, so the folder is created before a crash could
            // need it. logPath stays alive until the guarded run is over.
            std::filesystem::create_directories(RegistryKey::DefaultRoot(), error);
            const std::string logPath = GetCrashLogPath();
            CrashFilter::SetLogFileName(logPath.c_str());
            // Comes after ParseCommandLine has changed the directory, because the prepared command
            // line passes on the working directory.
            PrepareCrashRelaunch();
            ClientCrashFilter filter(body ? body : std::function<int()>(&ValidateServiceAndRun));
            exitCode = filter.RunGuarded();
            crashed = filter.HasCrashed();
        }
    }
    catch (const CommandLineException& error)
    {
        std::cerr << "Parsing error: " << error.what() << "\n";
        exitCode = 1;
    }
    QuitSignals::Remove();
    AccessibilityShortcuts::Process().Restore();
    if (crashed)
    {
        if (!RelaunchForCrashReport())
            ShowSystemMessage("Game Crashed", "Unable to launch the crash reporter.", SystemMessageIcon::Error);
        // What the crash left half-done is not shut down.
        std::cerr.flush();
        // _exit runs no static destructors and no atexit handlers, which could touch state the
        // crash left broken. The code from RunGuarded is dropped in favour of 123.
        _exit(kCrashExitCode);
    }
    return exitCode;
}

} // namespace Corvanth
