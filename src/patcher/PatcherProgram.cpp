/*
 * Carries one patch session from the command line to the client's launch. The options choose the
 * patch directory, the settings give the address and key, and a worker then drives the engine
 * while the main thread polls the window. The host supplies the window, transport, digests and
 * launcher, so these can be replaced. The client is launched only when the window loop reports
 * done, after the window, worker and engine are gone.
 */
#include "patcher/PatcherProgram.h"

#include "data/download/PatchLibrary.h"
#include "patcher/ClientLauncher.h"
#include "patcher/LibraryServices.h"
#include "patcher/PatcherSettings.h"

#include <boost/program_options.hpp>
#include <chrono>
#include <iostream>
#include <thread>

namespace po = boost::program_options;
namespace fs = std::filesystem;

namespace Corvanth::Patcher
{

namespace
{

// Holds the patch library for the length of a run.
class LibraryUse
{
public:
    LibraryUse() { PatchLibrary::Initialize(); }
    ~LibraryUse() { PatchLibrary::Shutdown(); }
    LibraryUse(const LibraryUse&) = delete;
    LibraryUse& operator=(const LibraryUse&) = delete;
};

} // namespace

PatcherHost::~PatcherHost() = default;

fs::path PatcherHost::GetProgramDirectory()
{
    // The link names the running program's file on Linux; if it can't be read, the current
    // directory stands in.
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : program.parent_path();
}

std::unique_ptr<PatchTransport> PatcherHost::CreateTransport()
{
    return std::make_unique<LibraryTransport>();
}

std::unique_ptr<PatchDigests> PatcherHost::CreateDigests()
{
    return std::make_unique<LibraryDigests>();
}

bool PatcherHost::LaunchClient(const fs::path& program, const fs::path& directory,
                               const std::vector<std::string>& arguments)
{
    return ClientLauncher::Launch(program, directory, arguments);
}

int PatcherProgram::Run(const std::vector<std::string>& arguments, PatcherHost& host)
{
    try
    {
        // Option errors, such as patch_dir without its value, are thrown by the parser and also
        // end here with code 7.
        return RunBody(arguments, host);
    }
    catch (const std::exception& error)
    {
        std::cout << error.what() << std::endl;
        return kExitException;
    }
}

int PatcherProgram::RunBody(const std::vector<std::string>& arguments, PatcherHost& host)
{
    po::options_description options("Patcher options");
    options.add_options()("force,f", "Force checking of all files.")(
        "bypass,b", "Bypass checking of any files. Takes precedence over forcing.")(
        "patch_dir,p", po::value<std::string>(), "Choose an alternate directory to patch.");
    // Other arguments are meant for the client; every argument is passed on to it anyway.
    po::options_description all;
    all.add(options).add_options()("client-argument", po::value<std::vector<std::string>>());
    po::positional_options_description positional;
    // The -1 lets any number of positional words go to this option.
    positional.add("client-argument", -1);
    po::variables_map values;
    po::store(
        po::command_line_parser(arguments).options(all).positional(positional).allow_unregistered().run(),
        values);
    po::notify(values);

    // This must come before the directory change below, since its fallback is the current
    // directory.
    fs::path programDirectory = host.GetProgramDirectory();
    fs::path patchDirectory =
        values.count("patch_dir") ? fs::path(values["patch_dir"].as<std::string>()) : programDirectory;
    std::error_code error;
    // The error code form reports a missing directory as exit code 2; the throwing form would end
    // in 7.
    fs::current_path(patchDirectory, error);
    if (error)
    {
        std::cout << "Bad patch directory." << std::endl;
        return kExitBadPatchDirectory;
    }
    // Reading the path back makes it absolute, so a relative option such as "game" is not resolved
    // a second time from inside that directory.
    patchDirectory = fs::current_path();
    PatcherSettings settings = PatcherSettings::Load(programDirectory / PatcherSettings::kFileName);

    bool done = false;
    std::string startupArguments;
    {
        // Declared first so that it is destroyed last, after the engine and its transport, also
        // when an exception leaves the block.
        LibraryUse library;
        auto engine = std::make_unique<Patcher>(host.CreateTransport(), host.CreateDigests(), patchDirectory);
        auto async = std::make_unique<PatcherAsync>(std::move(engine));
        Patcher& patcher = async->GetPatcher();
        if (values.count("force"))
            patcher.SetForce(true);
        if (values.count("bypass"))
            patcher.SetBypass(true);
        // The engine is set up completely on this thread before the worker starts; from then on
        // the worker steps it.
        patcher.ParsePublicKey(settings.GetPublicKey());
        patcher.Start(settings.GetPatchUrl(), kProgramCode);
        async->Start();

        auto started = std::chrono::steady_clock::now();
        std::unique_ptr<Win32::WindowBase> window = host.CreateWindow(*async);
        window->Create();
        bool shown = false;
        while (window->RunMessageLoop(done) && !done)
        {
            // A run that ends within the first second is not shown by this loop.
            if (!shown && std::chrono::steady_clock::now() - started >= std::chrono::seconds(1))
            {
                window->Show();
                shown = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The order matters: the window was made from the async object and goes first, then the
        // worker is joined so that the arguments can be read without a race. They are copied
        // because the reset destroys the engine.
        window.reset();
        async->Stop();
        startupArguments = patcher.GetStartupArguments();
        async.reset();
    }
    if (done)
    {
        // The joined text serves only the error box; the launcher gets the arguments as a list.
        std::string commandLine = ClientLauncher::BuildCommandLine(startupArguments, arguments);
        if (!host.LaunchClient(patchDirectory / ClientLauncher::kClientProgram, patchDirectory,
                               ClientLauncher::BuildArguments(startupArguments, arguments)))
            host.ShowErrorBox("Error", "Couldn't run the program.\n\nCommand Line:\n" + commandLine);
    }
    // Closing the window before the run is done also ends here, without a launch.
    return 0;
}

} // namespace Corvanth::Patcher
