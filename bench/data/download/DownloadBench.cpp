// Transfers from the loopback HTTP peer: a 256 MiB .bz2 file decompressed on the fly beside
// "bzip2 -dc" of the same file, and many small bzip2 files in files per second. A smoke run
// serves 4 MiB and 100 small files. Ranges come from --benchmark_repetitions.

#include "BenchSmoke.h"
#include "data/download/DownloadManager.h"
#include "data/stream/MemoryStream.h"
#include "data/download/PatchLibrary.h"
#include "support/TempDir.h"
#include "support/http/HttpTestServer.h"
#include "support/http/ToolProcess.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Corvanth;
using namespace Corvanth::Patcher;

// Read during static initialization, so the smoke-run test has to give its answer before main
// starts. Both sizes are whole multiples of the 1 MiB block the fixture writes: 4 blocks or 256. A
// size in between would be overshot by the last block, and the length checks against kBigSize
// would then fail.
const std::int64_t kBigSize = IsBenchSmokeRun() ? 4LL << 20 : 256LL << 20;
const int kSmallFiles = IsBenchSmokeRun() ? 100 : 2000;
constexpr std::size_t kSmallSize = 4096;

// Counts what it is given and keeps nothing, so the figure is the transfer and the decompression.
class CountingSink : public Stream
{
public:
    std::uint32_t Read(void*, std::uint32_t) override { return 0; }
    // Reports the full count as written, so the sender sees no short write. The running total is
    // what the benchmark later compares with kBigSize.
    std::uint32_t Write(const void*, std::uint32_t count) override
    {
        m_length += count;
        return count;
    }
    // Does not move: the position is the end at all times, so bytes written again after a seek
    // back would be counted twice.
    std::int64_t Seek(std::int64_t, SeekOrigin) override { return m_length; }
    using Stream::Seek;
    std::uint32_t GetAccess() const override { return FileAccess::CreateOrTruncate; }
    std::int64_t GetLength() override { return m_length; }
    std::int64_t GetPosition() override { return m_length; }
    void ClearError() override {}
    bool HasError() const override { return false; }
    bool HasMore() override { return false; }
    void Close() override {}
    void Flush() override {}

private:
    std::int64_t m_length = 0;
};

// The served folder: made once per run (the big file in /tmp), removed when the program ends.
struct Fixture
{
    Fixture()
    {
        // Paired with Release in the destructor. Each benchmark calls Shared() before it makes a
        // manager or a request, so the library is ready by then.
        PatchLibrary::Initialize();
        // Random bytes barely compress, so the .bz2 file itself is about 256 MiB.
        std::string plain = (folder / "big.bin").string();
        {
            // The inner scope closes the stream, which flushes the last bytes to disk before bzip2
            // opens the file.
            std::ofstream out(plain, std::ios::binary);
            std::vector<char> block(1 << 20);
            // A fixed seed gives the same bytes, and so the same compressed size, in each run.
            std::mt19937_64 random(11);
            for (std::int64_t written = 0; written < kBigSize;
                 written += static_cast<std::int64_t>(block.size()))
            {
                // The block length is a multiple of 8, so the last copy ends exactly at the
                // block's end.
                for (std::size_t i = 0; i < block.size(); i += 8)
                {
                    std::uint64_t value = random();
                    std::memcpy(block.data() + i, &value, 8);
                }
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
            }
        }
        // bzip2 replaces its input with big.bin.bz2, so only the compressed file stays in the
        // folder.
        Testing::RunToolOrFail({"bzip2", "-1", plain});
        bigPath = plain + ".bz2";
        std::mt19937 random(3);
        std::string small(kSmallSize, '\0');
        for (char& byte : small)
            byte = static_cast<char>('a' + random() % 26);
        // Compressed once through standard input; the small files are all copies of this result.
        std::string compressed = Testing::RunToolOrFail({"bzip2", "-c"}, small);
        for (int i = 0; i < kSmallFiles; ++i)
            folder.WriteFile("small/" + std::to_string(i) + ".bz2", compressed);
        server = std::make_unique<Testing::HttpTestServer>(folder.Path());
    }
    ~Fixture()
    {
        // The server stops before the library is released and before the folder, a member
        // destroyed after this body, goes away.
        server.reset();
        PatchLibrary::Release();
    }

    Testing::TempDir folder;
    std::string bigPath;
    std::unique_ptr<Testing::HttpTestServer> server;
};

// Built on the first call, ahead of the timed loops, so making the files is not measured and a run
// that selects no benchmark skips it.
Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// The owner is the result pointer given to MakeRequest, which must stay valid until the transfer
// ends.
void OnDone(DownloadRequest&, void* owner, DownloadResult result, long)
{
    *static_cast<DownloadResult*>(owner) = result;
}

std::shared_ptr<DownloadRequest> MakeRequest(const std::string& url, const RefPtr<Stream>& output,
                                             DownloadResult* result)
{
    auto request = std::make_shared<DownloadRequest>();
    request->SetUrl(url);
    request->SetCompression(DownloadCompression::BZip2);
    request->DisableCaBundle();
    request->SetOutput(output);
    request->SetCompletionCallback(&OnDone, result);
    return request;
}

void DownloadBzip2OfTwoHundredFiftySixMiB(benchmark::State& state)
{
    Fixture& fixture = Shared();
    std::int64_t compressed = static_cast<std::int64_t>(std::filesystem::file_size(fixture.bigPath));
    for (auto _ : state)
    {
        DownloadManager manager;
        auto sink = MakeRef<CountingSink>();
        // Starts as Failed, so a transfer whose callback never runs counts as an error.
        DownloadResult result = DownloadResult::Failed;
        manager.Add(MakeRequest(fixture.server->Url("/big.bin.bz2"), sink, &result));
        while (manager.GetActiveCount() > 0)
            manager.Poll(1, 0);
        // The length is checked too, so a transfer reported as done with missing output does not
        // pass.
        if (result != DownloadResult::Done || sink->GetLength() != kBigSize)
            state.SkipWithError("transfer failed");
    }
    // Counts compressed bytes, as the bzip2 run does, so the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * compressed);
}

void Bzip2DcOfTwoHundredFiftySixMiB(benchmark::State& state)
{
    Fixture& fixture = Shared();
    std::int64_t compressed = static_cast<std::int64_t>(std::filesystem::file_size(fixture.bigPath));
    for (auto _ : state)
    {
        // The time includes starting the process and gathering its whole output in memory.
        Testing::ToolResult result = Testing::RunTool({"bzip2", "-dc", fixture.bigPath});
        if (static_cast<std::int64_t>(result.output.size()) != kBigSize)
            state.SkipWithError("bzip2 failed");
    }
    state.SetBytesProcessed(state.iterations() * compressed);
}

// Files one after another, as the patcher fetches them; range(0) transfers run at a time.
void SmallBzip2Files(benchmark::State& state)
{
    Fixture& fixture = Shared();
    const int parallel = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        DownloadManager manager;
        // Sized up front and never grown, because the requests hold pointers to its elements.
        std::vector<DownloadResult> results(kSmallFiles, DownloadResult::Failed);
        int next = 0;
        while (next < kSmallFiles || manager.GetActiveCount() > 0)
        {
            // Tops up to the limit before each poll. With 8 at a time, files 0 to 7 start first,
            // and each finished one makes room for the next; once all are started, the outer loop
            // drains the rest.
            while (next < kSmallFiles && static_cast<int>(manager.GetActiveCount()) < parallel)
            {
                auto output = MakeRef<MemoryStream>(MakeRef<MemoryBuffer>());
                manager.Add(MakeRequest(fixture.server->Url("/small/" + std::to_string(next) + ".bz2"),
                                        output, &results[static_cast<std::size_t>(next)]));
                ++next;
            }
            manager.Poll(1, 0);
        }
        for (DownloadResult result : results)
            if (result != DownloadResult::Done)
            {
                state.SkipWithError("transfer failed");
                break;
            }
    }
    // kIsRate divides by the elapsed time: 3 iterations of 2000 files in 2 seconds give 3000
    // files/s.
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSmallFiles,
                                                   benchmark::Counter::kIsRate);
}

} // namespace

// Wall-clock time, since the CPU time of this process would leave out the work of the bzip2 child
// process.
BENCHMARK(DownloadBzip2OfTwoHundredFiftySixMiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Bzip2DcOfTwoHundredFiftySixMiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SmallBzip2Files)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
