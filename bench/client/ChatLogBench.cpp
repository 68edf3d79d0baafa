// The chat log's cost: 10,000 LogChat lines until the worker has written them, beside a bare
// loop of the same prepared INSERT on the same kind of file (autocommit) and one inside a single
// transaction, and the frame loop's part of one LogChat beside one compact JSON write and a
// locked push. A smoke run syncs 100 autocommitted rows instead of 10,000.

#include "BenchSmoke.h"
#include "client/ChatLogDatabase.h"
#include "data/sql/Database.h"
#include "data/sql/Statement.h"
#include "platform/color/Json.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <mutex>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr int kLines = 10'000;

ColorSpans WhiteSpan()
{
    ColorSpans spans;
    spans.Add(Color::FromArgb(255, 255, 255, 255), 24, 0);
    return spans;
}

const char16_t* kLine = u"Newcomer: hello, world!!";

void BM_ChatLogDrain(benchmark::State& state)
{
    const ColorSpans spans = WhiteSpan();
    for (auto _ : state)
    {
        state.PauseTiming();
        Testing::TempDir folder;
        ChatLogDatabase* log = ChatLogDatabase::Open((folder / "Chat.log").string());
        log->StartSession(u"Newcomer");
        state.ResumeTiming();
        for (int i = 0; i < kLines; ++i)
            log->LogChat(kLine, spans);
        log->WaitForPendingActions();
    }
}
BENCHMARK(BM_ChatLogDrain)->Unit(benchmark::kMillisecond)->UseRealTime();

void InsertLoop(benchmark::State& state, bool oneTransaction)
{
    const std::string args = WriteChatLogArgs("Newcomer: hello, world!!", nullptr);
    const int rows = oneTransaction || !IsBenchSmokeRun() ? kLines : 100;
    for (auto _ : state)
    {
        state.PauseTiming();
        Testing::TempDir folder;
        ChatLogDatabase::Open((folder / "Chat.log").string())->StartSession(u"Newcomer");
        RefPtr<Database> database = Database::Open((folder / "Chat.log").string(), true, false);
        state.ResumeTiming();
        if (oneTransaction)
            database->Execute("BEGIN");
        Statement insert(database, "INSERT INTO actions (ts, session, type, args) VALUES "
                                   "(unixepoch(), :session, :type, :args)");
        for (int i = 0; i < rows; ++i)
        {
            insert.Reset();
            insert.BindInt64(":session", 1);
            insert.BindString(":type", "chat");
            insert.BindString(":args", args);
            insert.Execute();
        }
        if (oneTransaction)
            database->Execute("COMMIT");
    }
}

void BM_InsertLoopAutocommit(benchmark::State& state)
{
    InsertLoop(state, false);
}
// One disk sync per row: a single pass is long enough.
BENCHMARK(BM_InsertLoopAutocommit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_InsertLoopOneTransaction(benchmark::State& state)
{
    InsertLoop(state, true);
}
BENCHMARK(BM_InsertLoopOneTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LogChatCall(benchmark::State& state)
{
    const ColorSpans spans = WhiteSpan();
    Testing::TempDir folder;
    ChatLogDatabase* log = ChatLogDatabase::Open((folder / "Chat.log").string());
    // No session: the worker drops the lines, so only the caller's part is measured.
    for (auto _ : state)
        log->LogChat(kLine, spans);
    log->WaitForPendingActions();
}
BENCHMARK(BM_LogChatCall);

void BM_JsonWriteAndLockedPush(benchmark::State& state)
{
    const ColorSpans spans = WhiteSpan();
    std::mutex lock;
    std::vector<std::string> pushed;
    for (auto _ : state)
    {
        std::string args = WriteChatLogArgs("Newcomer: hello, world!!", &spans);
        std::lock_guard guard(lock);
        pushed.push_back(std::move(args));
        if (pushed.size() > 4096)
            pushed.clear();
    }
}
BENCHMARK(BM_JsonWriteAndLockedPush);

} // namespace
} // namespace Corvanth
