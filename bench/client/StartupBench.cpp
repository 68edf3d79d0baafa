// The client's start-up to its first frame with the account login, its server list fetched
// from a signed list on loopback, beside an anchor that starts SDL, opens a 1280 x 720 OpenGL
// window and presents one cleared frame. Each iteration is a fresh child process (this program
// again, in a mode of its own), timed by wall clock from the start of the child to its end;
// the client's child also reports its split: engine, GUI manager, list, first frame. A child
// takes longer than the default minimum time, so a run makes one of each; --benchmark_min_time=15
// makes about five. Run under scripts/with-xvfb.sh.

#include "client/ClientRun.h"
#include "client/forms/WindowAnchor.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "support/TempDir.h"
#include "support/http/HttpTestServer.h"
#include "support/patcher/PatchRelease.h"

#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Corvanth
{
namespace
{

using Clock = std::chrono::steady_clock;

std::string g_self;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The anchor: SDL, a 1280 x 720 window with an OpenGL context, one cleared frame.
int RunAnchor()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("anchor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                          SDL_WINDOW_OPENGL);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr)
        return 1;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    glFinish();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// The client up to its first frame that shows the account login; the split goes to the file.
int RunClientChild(const char* splitFile, const char* dataFolder)
{
    const Clock::time_point start = Clock::now();
    static std::map<std::string, double> split;
    static ClientRunHooks hooks;
    static std::string output;
    output = splitFile;
    hooks.onStartupStep = [start](const char* step) { split[step] = SecondsSince(start); };
    hooks.afterPass = [start](GuiManager* manager)
    {
        if (split.count("first frame") == 0)
            split["first frame"] = SecondsSince(start);
        // The account login window opens when the list has arrived; this pass showed it.
        if (FindWindowControl(manager->GetDesktop(), "World") != nullptr)
        {
            split["list"] = SecondsSince(start);
            std::ofstream file(output);
            for (const auto& [step, seconds] : split)
                file << step << "=" << seconds << "\n";
            file.close();
            // The measurement ends with the frame; shutting down is not part of it.
            std::_Exit(0);
        }
    };
    SetClientRunHooks(&hooks);
    const std::string data = dataFolder;
    const char* arguments[] = {"Velmor.Client", "-service", "corvanth", "-datadir", data.c_str()};
    return ClientMain(5, arguments);
}

// Runs this program in a mode and waits for it; the wall time of the child.
double RunChild(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(g_self.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The client's banner and driver lines would drown the table.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, g_self.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        return -1.0;
    int status = 0;
    waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    const double seconds = SecondsSince(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

void BM_AnchorWindowFirstFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        const double seconds = RunChild({"--anchor"});
        if (seconds < 0.0)
        {
            state.SkipWithError("the anchor child failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_ClientToAccountLogin(benchmark::State& state)
{
    Testing::TempDir folder;
    Testing::HttpTestServer web(folder.Path());
    const std::string list =
        "<Servers><Server Key=\"sample\" Description=\"Sample world\" Host=\"127.0.0.1\" "
        "Port=\"7777\" PublicKey=\"00\" Online=\"1\" Players=\"1\"/></Servers>";
    Testing::HttpTestServer::Reply reply;
    reply.body = list + Testing::PatchRelease::Sign(list);
    web.SetReply("/client/list_servers/", reply);
    setenv("VELMOR_WEB_HOST", "127.0.0.1", 1);
    setenv("VELMOR_WEB_PORT", std::to_string(web.Port()).c_str(), 1);
    setenv("VELMOR_SERVER_LIST_KEY", Testing::PatchRelease::SigningKey().modulusHex.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    const std::string splitFile = (folder / "split.txt").string();
    std::map<std::string, double> totals;
    for (auto _ : state)
    {
        const double seconds = RunChild({"--client", splitFile, std::string(VELMOR_SOURCE_DIR) + "/data"});
        if (seconds < 0.0)
        {
            state.SkipWithError("the client child failed");
            return;
        }
        state.SetIterationTime(seconds);
        std::ifstream file(splitFile);
        std::string line;
        while (std::getline(file, line))
            if (const auto equals = line.find('='); equals != std::string::npos)
                totals[line.substr(0, equals)] += std::stod(line.substr(equals + 1));
    }
    // The moments (seconds after the child started), averaged over the iterations.
    for (const auto& [step, total] : totals)
        state.counters[step] = benchmark::Counter(total / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_AnchorWindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientToAccountLogin)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    if (argc >= 2 && std::strcmp(argv[1], "--anchor") == 0)
        return Corvanth::RunAnchor();
    if (argc >= 4 && std::strcmp(argv[1], "--client") == 0)
        return Corvanth::RunClientChild(argv[2], argv[3]);
    Corvanth::g_self = std::filesystem::read_symlink("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
