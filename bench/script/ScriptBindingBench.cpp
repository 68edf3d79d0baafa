// The binding's costs beside the bare engine, in the same run: a script method call with two
// integer arguments and a result through ScriptCall against the same call in bare sq_ calls
// (goal: at most 1.5 times), and one engine collection of a VM with 100,000 script tables, half
// of them held by squirrelobjects, against an engine collection of the same engine objects
// without the VM plus a bare split VM collection of the same tables (goal: at most 1.2 times
// their sum).

#include "core/GC.h"
#include "core/Text.h"
#include "data/vfs/VirtualFileSystem.h"
#include "script/classes/ScriptCall.h"
#include "script/host/ScriptHost.h"
#include "script/host/ScriptManager.h"
#include "script/objects/squirrelobject.h"
#include "script/vm/VmCollector.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace Corvanth::Script
{
namespace
{

constexpr int kTables = 100000;

// Holds engine objects, standing for the engine graph around the script objects.
class Holder : public virtual GCObject
{
public:
    void Trace() override
    {
        for (GCObject* child : children)
            GC::AddRoot(child);
    }

    std::vector<GCObject*> children;
};

// A stand-in for a squirrelobject in the collection without the VM: an engine object of the
// same count, with a native destructor like a handle's, and nothing to mark.
class PlainObject : public virtual GCObject
{
public:
    PlainObject() { GC::RegisterNativeDestructor(this); }
};

void CollectWithRoots(std::initializer_list<GCObject*> roots)
{
    GC::RequestPause(false);
    for (GCObject* root : roots)
        GC::AddRoot(root);
    GC::Collect();
}

bool Compile(HSQUIRRELVM vm, const char* code)
{
    const std::u16string text = FromUtf8(code);
    if (sq_compilebuffer(vm, text.data(), static_cast<SQInteger>(text.size()), u"bench", SQFalse) < 0)
        return false;
    sq_pushroottable(vm);
    const bool ran = sq_call(vm, 1, SQFalse, SQFalse) >= 0;
    sq_pop(vm, 1);
    return ran;
}

ScriptManager* MakeManager()
{
    auto fileSystem = MakeRef<VirtualFileSystem>();
    auto* host = GC::New<ScriptHost>(GC::New<ScriptEnvironment>(fileSystem.Get()));
    return host->CreateScriptManager();
}

// Leaves an instance of a class with Add(a, b) on top.
bool PushAdder(HSQUIRRELVM vm)
{
    if (!Compile(vm, "class Adder { function Add(a, b) { return a + b; } } adder <- Adder();"))
        return false;
    sq_pushroottable(vm);
    sq_pushstring(vm, u"adder", -1);
    sq_get(vm, -2);
    sq_remove(vm, -2);
    return true;
}

void BM_CallMethodThroughScriptCall(benchmark::State& state)
{
    ScriptManager* manager = MakeManager();
    HSQUIRRELVM vm = manager->GetVm()->GetHandle();
    if (!PushAdder(vm))
        return state.SkipWithError("compile failed");
    std::int32_t sum = 0;
    for (auto _ : state)
    {
        ScriptCall call;
        call.Arguments().PushInteger(sum & 0xFF);
        call.Arguments().PushInteger(3);
        call.CallMethod(vm, u"Add", true);
        ScriptValue result;
        PopScriptValue(vm, true, result);
        sum += result.GetInteger();
    }
    benchmark::DoNotOptimize(sum);
    CollectWithRoots({});
}

void BM_CallMethodThroughBareCalls(benchmark::State& state)
{
    ScriptManager* manager = MakeManager();
    HSQUIRRELVM vm = manager->GetVm()->GetHandle();
    if (!PushAdder(vm))
        return state.SkipWithError("compile failed");
    std::int32_t sum = 0;
    for (auto _ : state)
    {
        sq_pushstring(vm, u"Add", 3);
        sq_get(vm, -2);
        sq_push(vm, -2);
        sq_pushinteger(vm, sum & 0xFF);
        sq_pushinteger(vm, 3);
        sq_call(vm, 3, SQTrue, SQTrue);
        SQInteger result = 0;
        sq_getinteger(vm, -1, &result);
        sq_pop(vm, 2);
        sum += result;
    }
    benchmark::DoNotOptimize(sum);
    CollectWithRoots({});
}

// Half the tables in a script array, half each held by one new table on the stack, which the
// caller takes up.
void MakeTables(HSQUIRRELVM vm)
{
    sq_pushroottable(vm);
    sq_pushstring(vm, u"kept", -1);
    sq_newarray(vm, 0);
    for (int i = 0; i < kTables / 2; ++i)
    {
        sq_newtable(vm);
        sq_arrayappend(vm, -2);
    }
    sq_newslot(vm, -3, SQFalse);
    sq_pop(vm, 1);
}

void BM_CollectWithVm(benchmark::State& state)
{
    ScriptManager* manager = MakeManager();
    HSQUIRRELVM vm = manager->GetVm()->GetHandle();
    MakeTables(vm);
    // The tables first, as in the bare VM, so both walk the same memory layout.
    sq_newarray(vm, 0);
    for (int i = 0; i < kTables / 2; ++i)
    {
        sq_newtable(vm);
        sq_arrayappend(vm, -2);
    }
    auto* holder = GC::New<Holder>();
    for (int i = 0; i < kTables / 2; ++i)
    {
        sq_pushinteger(vm, i);
        sq_get(vm, -2);
        holder->children.push_back(GC::New<squirrelobject>(manager->GetVm(), -1));
        sq_pop(vm, 1);
    }
    sq_pop(vm, 1);
    for (auto _ : state)
        CollectWithRoots({manager, holder});
    CollectWithRoots({});
    CollectWithRoots({});
}

void BM_CollectEngineWithoutVm(benchmark::State& state)
{
    auto* holder = GC::New<Holder>();
    for (int i = 0; i < kTables / 2; ++i)
        holder->children.push_back(GC::New<PlainObject>());
    for (auto _ : state)
        CollectWithRoots({holder});
    CollectWithRoots({});
}

void BM_BareVmCollection(benchmark::State& state)
{
    HSQUIRRELVM vm = sq_open(1024);
    MakeTables(vm);
    sq_newarray(vm, 0);
    for (int i = 0; i < kTables / 2; ++i)
    {
        sq_newtable(vm);
        sq_arrayappend(vm, -2);
    }
    std::vector<HSQOBJECT> held(kTables / 2);
    for (int i = 0; i < kTables / 2; ++i)
    {
        sq_pushinteger(vm, i);
        sq_get(vm, -2);
        sq_getstackobj(vm, -1, &held[static_cast<std::size_t>(i)]);
        sq_addref(vm, &held[static_cast<std::size_t>(i)]);
        sq_pop(vm, 1);
    }
    sq_pop(vm, 1);
    VmCollectionState collection;
    for (auto _ : state)
    {
        BeginVmCollection(vm, collection);
        for (const HSQOBJECT& object : held)
            MarkVmObject(vm, collection, object);
        FinishVmCollection(vm, collection);
    }
    sq_close(vm);
}

BENCHMARK(BM_CallMethodThroughScriptCall);
BENCHMARK(BM_CallMethodThroughBareCalls);
BENCHMARK(BM_CollectWithVm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectEngineWithoutVm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareVmCollection)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth::Script
