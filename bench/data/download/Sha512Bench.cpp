// SHA-512 of a 1 GiB file by the patch library beside the system's sha512sum on the same file
// (16 MiB in a smoke run). One pass each takes longer than the default minimum time; ranges come
// from --benchmark_repetitions.

#include "BenchSmoke.h"
#include "data/download/Sha512.h"
#include "support/http/ToolProcess.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

const std::int64_t kFileSize = Corvanth::IsBenchSmokeRun() ? 16LL << 20 : 1LL << 30;

// The file is made once per run in /tmp and removed when the program ends.
class BigFile
{
public:
    BigFile() : m_path("/tmp/velmor-sha512-bench-" + std::to_string(getpid()) + ".bin")
    {
        std::ofstream out(m_path, std::ios::binary);
        std::vector<char> block(1 << 20);
        std::mt19937_64 random(7);
        for (std::int64_t written = 0; written < kFileSize;
             written += static_cast<std::int64_t>(block.size()))
        {
            for (std::size_t i = 0; i < block.size(); i += 8)
            {
                std::uint64_t value = random();
                std::memcpy(block.data() + i, &value, 8);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    ~BigFile() { std::filesystem::remove(m_path); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

const BigFile& File()
{
    static BigFile file;
    return file;
}

void Sha512FileOfOneGiB(benchmark::State& state)
{
    const std::string& path = File().Path();
    for (auto _ : state)
    {
        bool opened = false;
        Corvanth::Sha512Digest digest;
        Corvanth::Sha512File(path, opened, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void Sha512sumOfOneGiB(benchmark::State& state)
{
    const std::string& path = File().Path();
    for (auto _ : state)
        benchmark::DoNotOptimize(Corvanth::Testing::RunTool({"sha512sum", path}).output);
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

} // namespace

BENCHMARK(Sha512FileOfOneGiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Sha512sumOfOneGiB)->Unit(benchmark::kMillisecond)->UseRealTime();
