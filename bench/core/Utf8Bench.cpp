// UTF-16 <-> UTF-8 conversion against a plain copy of the same bytes, on ASCII and on mixed
// text (Latin-1 letters, Cyrillic, CJK, surrogate pairs) of 1 KiB and 1 MiB as UTF-16; FromUtf8
// decodes the UTF-8 form of the same text. Throughput counts the input bytes.

#include "core/Text.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

using namespace Corvanth;

namespace
{

std::u16string MakeText(bool mixed, std::size_t bytes)
{
    const std::u16string ascii = u"The quick brown fox jumps over the lazy dog. ";
    const std::u16string other =
        u"Gr\u00FC\u00DFe \u043F\u0440\u0438\u0432\u0435\u0442 \u4E16\u754C \xD83D\xDE00 ok. ";
    const std::u16string& piece = mixed ? other : ascii;
    std::u16string text;
    while (text.size() * sizeof(char16_t) < bytes)
        text += piece;
    text.resize(bytes / sizeof(char16_t));
    // Do not end inside a surrogate pair.
    if (!text.empty() && text.back() >= 0xD800 && text.back() < 0xDC00)
        text.back() = u'.';
    return text;
}

void Args(benchmark::internal::Benchmark* b)
{
    for (int mixed : {0, 1})
        for (int size : {1 << 10, 1 << 20})
            b->Args({mixed, size});
    b->ArgNames({"mixed", "bytes"});
}

void BM_ToUtf8(benchmark::State& state)
{
    std::u16string text = MakeText(state.range(0) != 0, static_cast<std::size_t>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ToUtf8(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * sizeof(char16_t)));
}

void BM_FromUtf8(benchmark::State& state)
{
    std::string bytes = ToUtf8(MakeText(state.range(0) != 0, static_cast<std::size_t>(state.range(1))));
    for (auto _ : state)
        benchmark::DoNotOptimize(FromUtf8(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The floor: copying the UTF-16 input's bytes into a new string of the same size.
void BM_ByteCopy(benchmark::State& state)
{
    std::u16string text = MakeText(state.range(0) != 0, static_cast<std::size_t>(state.range(1)));
    for (auto _ : state)
    {
        std::string copy(text.size() * sizeof(char16_t), '\0');
        std::memcpy(copy.data(), text.data(), copy.size());
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * sizeof(char16_t)));
}

} // namespace

BENCHMARK(BM_ToUtf8)->Apply(Args);
BENCHMARK(BM_FromUtf8)->Apply(Args);
BENCHMARK(BM_ByteCopy)->Apply(Args);
