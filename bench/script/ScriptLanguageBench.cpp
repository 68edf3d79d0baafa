// The script engine against Lua 5.4 and python3 on the same five programs, in one run: fib(30),
// 1,000,000 table inserts, 1,000,000 method calls, a text built from 1,000,000 pieces and the
// sort of 1,000,000 integers (programs/<name>.nut, .lua, .py). Each program file sets up its data
// and defines work(); only work() is timed, in process CPU time, so that start-up, compiling and
// set-up stay out and a loaded machine's waiting does not count. Lua and python run as child
// processes that time their own work() (os.clock, time.process_time); an interpreter that is
// not installed has its side left out with a message. Goal: each of our figures at most Lua's.
// Run pinned (taskset -c N; the children inherit it) and compare the medians.

#include "BenchSmoke.h"
#include "core/Text.h"
#include "script/vm/Squirrel.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace Corvanth::Script
{
namespace
{

const char* const kPrograms[] = {"fib", "inserts", "methods", "strings", "sort"};
constexpr int kRepetitions = 5;

std::string ProgramPath(const std::string& name, const char* extension)
{
    return std::string(VELMOR_SCRIPT_PROGRAMS) + "/" + name + extension;
}

double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Kept out of line so that an instruction count can be limited to it
// (valgrind --tool=callgrind --toggle-collect='*CallWork*').
[[gnu::noinline]] SQRESULT CallWork(HSQUIRRELVM vm)
{
    return sq_call(vm, 1, SQTrue, SQFalse);
}

void RunScript(benchmark::State& state, const std::string& name)
{
    std::ifstream file(ProgramPath(name, ".nut"), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::u16string text = FromUtf8(bytes.str());
    HSQUIRRELVM vm = sq_open(1024);
    sq_pushroottable(vm);
    bool ready = file && sq_compilebuffer(vm, text.data(), static_cast<SQInteger>(text.size()), u"bench", SQFalse) >= 0;
    if (ready)
    {
        sq_pushroottable(vm);
        ready = sq_call(vm, 1, SQFalse, SQFalse) >= 0;
        sq_pop(vm, 1);
    }
    if (ready)
    {
        sq_pushstring(vm, u"work", -1);
        ready = sq_get(vm, -2) >= 0;
    }
    if (!ready)
    {
        state.SkipWithError("the program did not compile or set up");
        sq_close(vm);
        return;
    }
    SQInteger result = 0;
    for (auto _ : state)
    {
        sq_push(vm, -1);
        sq_pushroottable(vm);
        double start = ProcessSeconds();
        SQRESULT called = CallWork(vm);
        state.SetIterationTime(ProcessSeconds() - start);
        if (called < 0)
        {
            state.SkipWithError("work() failed");
            break;
        }
        sq_getinteger(vm, -1, &result);
        sq_pop(vm, 2);
    }
    state.SetLabel("result " + std::to_string(result));
    sq_close(vm);
}

// Runs the command once per iteration; it prints the seconds its work() took and the result.
void RunChild(benchmark::State& state, const std::string& command)
{
    std::string label;
    for (auto _ : state)
    {
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
        {
            state.SkipWithError("the interpreter did not start");
            break;
        }
        char line[256] = {};
        bool read = std::fgets(line, sizeof line, pipe) != nullptr;
        int status = pclose(pipe);
        if (!read || status != 0)
        {
            state.SkipWithError("the program failed");
            break;
        }
        char* rest = nullptr;
        state.SetIterationTime(std::strtod(line, &rest));
        label = "result " + std::string(rest + (*rest == ' ' ? 1 : 0));
        if (!label.empty() && label.back() == '\n')
            label.pop_back();
    }
    state.SetLabel(label);
}

std::string LuaCommand(const std::string& name)
{
    return "lua5.4 -e \"dofile('" + ProgramPath(name, ".lua") +
           "') local start = os.clock() local result = work() "
           "io.write(os.clock() - start, ' ', tostring(result), '\\n')\"";
}

std::string PythonCommand(const std::string& name)
{
    return "python3 -c \"import time; exec(compile(open('" + ProgramPath(name, ".py") +
           "').read(), 'program', 'exec')); start = time.process_time(); result = work(); "
           "print(time.process_time() - start, result)\"";
}

bool Installed(const char* interpreter)
{
    std::string probe = std::string("command -v ") + interpreter + " >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0)
        return true;
    std::fprintf(stderr, "%s is not installed: its benchmarks are left out\n", interpreter);
    return false;
}

benchmark::internal::Benchmark* Configure(benchmark::internal::Benchmark* benchmark)
{
    return benchmark->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(IsBenchSmokeRun() ? 1 : kRepetitions)
        ->DisplayAggregatesOnly(true);
}

// Grouped by program, so that the three figures of a program stand together.
const bool kRegistered = [] {
    bool haveLua = Installed("lua5.4");
    bool havePython = Installed("python3");
    for (const char* program : kPrograms)
    {
        std::string name = program;
        Configure(benchmark::RegisterBenchmark(("Script/" + name).c_str(),
                                               [name](benchmark::State& state) { RunScript(state, name); }));
        if (haveLua)
            Configure(benchmark::RegisterBenchmark(
                ("Lua/" + name).c_str(), [name](benchmark::State& state) { RunChild(state, LuaCommand(name)); }));
        if (havePython)
            Configure(benchmark::RegisterBenchmark(
                ("Python/" + name).c_str(), [name](benchmark::State& state) { RunChild(state, PythonCommand(name)); }));
    }
    return true;
}();

} // namespace
} // namespace Corvanth::Script
