// The script engine against python3 on the same three programs, in the same run: recursive
// fib(27), 1,000,000 integer-keyed table inserts and 1,000,000 method calls on an instance.
// Python times its own work with time.perf_counter (start-up excluded); the goal is that each
// of our figures stays at or below python's.
// Measured with --benchmark_min_time=1; a smoke run passes a tiny one.

#include "core/Text.h"
#include "script/vm/Squirrel.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Corvanth::Script
{
namespace
{

struct Program
{
    const char* script;
    const char* python;
};

const Program kFib = {
    "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); } fib(27);",
    "def fib(n):\n    return n if n < 2 else fib(n - 1) + fib(n - 2)\n"
    "start = time.perf_counter()\nfib(27)\n"};
const Program kInserts = {
    "local t = {}; for (local i = 0; i < 1000000; i++) t[i] <- i;",
    "start = time.perf_counter()\nt = {}\nfor i in range(1000000):\n    t[i] = i\n"};
const Program kMethods = {
    "class Counter { x = 0; function add(i) { x += i; } } local o = Counter(); "
    "for (local i = 0; i < 1000000; i++) o.add(i);",
    "class Counter:\n    def __init__(self):\n        self.x = 0\n    def add(self, i):\n        self.x += i\n"
    "o = Counter()\nstart = time.perf_counter()\nfor i in range(1000000):\n    o.add(i)\n"};

void RunScript(benchmark::State& state, const Program& program)
{
    HSQUIRRELVM vm = sq_open(1024);
    std::u16string text = FromUtf8(program.script);
    if (sq_compilebuffer(vm, text.data(), static_cast<SQInteger>(text.size()), u"bench", SQFalse) < 0)
    {
        state.SkipWithError("compile failed");
        sq_close(vm);
        return;
    }
    for (auto _ : state)
    {
        sq_push(vm, -1);
        sq_pushroottable(vm);
        if (sq_call(vm, 1, SQFalse, SQFalse) < 0)
        {
            state.SkipWithError("run failed");
            break;
        }
        sq_pop(vm, 1);
    }
    sq_close(vm);
}

// Runs python3 once per iteration and takes the time it measured itself.
void RunPython(benchmark::State& state, const Program& program)
{
    std::string code = std::string("import time\n") + program.python +
                       "print(time.perf_counter() - start)\n";
    std::string command = "python3 -c '" + code + "'";
    for (auto _ : state)
    {
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
        {
            state.SkipWithError("python3 did not start");
            break;
        }
        char line[128] = {};
        bool read = std::fgets(line, sizeof line, pipe) != nullptr;
        int status = pclose(pipe);
        if (!read || status != 0)
        {
            state.SkipWithError("python3 failed");
            break;
        }
        state.SetIterationTime(std::strtod(line, nullptr));
    }
}

void ScriptFib(benchmark::State& state) { RunScript(state, kFib); }
void PythonFib(benchmark::State& state) { RunPython(state, kFib); }
void ScriptTableInserts(benchmark::State& state) { RunScript(state, kInserts); }
void PythonTableInserts(benchmark::State& state) { RunPython(state, kInserts); }
void ScriptMethodCalls(benchmark::State& state) { RunScript(state, kMethods); }
void PythonMethodCalls(benchmark::State& state) { RunPython(state, kMethods); }

BENCHMARK(ScriptFib)->Unit(benchmark::kMillisecond);
BENCHMARK(PythonFib)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(ScriptTableInserts)->Unit(benchmark::kMillisecond);
BENCHMARK(PythonTableInserts)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(ScriptMethodCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(PythonMethodCalls)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
} // namespace Corvanth::Script
