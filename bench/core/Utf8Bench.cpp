// UTF-16 <-> UTF-8 conversion against three anchors run on the same input: a plain copy of the
// same bytes (the floor), glibc's iconv doing the same conversion, and our own plain converters
// that take one unit or sequence at a time. ASCII and mixed text
// (Latin-1 letters, Cyrillic, CJK, surrogate pairs) of 1 KiB and 1 MiB as UTF-16; the decoding
// benchmarks read the UTF-8 form of the same text. Throughput counts the input bytes.
// iconv writes a surrogate pair as one 4-byte sequence and refuses encoded surrogates, so its
// decoding input is standard UTF-8 of the same text (a few bytes shorter on mixed text).

#include "core/Text.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <iconv.h>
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

// The plain converters, one unit or sequence at a time: the speed before the block paths.
void BM_ToUtf8Plain(benchmark::State& state)
{
    std::u16string text = MakeText(state.range(0) != 0, static_cast<std::size_t>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ToUtf8Plain(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * sizeof(char16_t)));
}

void BM_FromUtf8Plain(benchmark::State& state)
{
    std::string bytes = ToUtf8(MakeText(state.range(0) != 0, static_cast<std::size_t>(state.range(1))));
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeUtf8Plain(bytes.data(), bytes.size(), false));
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

// The same floor for the decoding direction: a copy of the UTF-8 input's bytes.
void BM_ByteCopyUtf8(benchmark::State& state)
{
    std::string bytes = ToUtf8(MakeText(state.range(0) != 0, static_cast<std::size_t>(state.range(1))));
    for (auto _ : state)
    {
        std::string copy(bytes.size(), '\0');
        std::memcpy(copy.data(), bytes.data(), copy.size());
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// One iconv conversion of the whole input into a buffer sized for the worst case, returning the
// output size, or -1 when iconv refuses the input.
std::ptrdiff_t IconvConvert(iconv_t cd, const char* in, std::size_t inBytes, char* out, std::size_t outBytes)
{
    auto* inPtr = const_cast<char*>(in);
    char* outPtr = out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inBytes, &outPtr, &outBytes) == static_cast<std::size_t>(-1))
        return -1;
    return outPtr - out;
}

void BM_IconvToUtf8(benchmark::State& state)
{
    std::u16string text = MakeText(state.range(0) != 0, static_cast<std::size_t>(state.range(1)));
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    const std::size_t inBytes = text.size() * sizeof(char16_t);
    for (auto _ : state)
    {
        // Allocated per run, as ToUtf8 allocates its result.
        std::string out(text.size() * 3, '\0');
        std::ptrdiff_t size =
            IconvConvert(cd, reinterpret_cast<const char*>(text.data()), inBytes, out.data(), out.size());
        if (size < 0)
        {
            state.SkipWithError("iconv refused the input");
            break;
        }
        out.resize(static_cast<std::size_t>(size));
        benchmark::DoNotOptimize(out);
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * inBytes));
}

void BM_IconvFromUtf8(benchmark::State& state)
{
    std::u16string text = MakeText(state.range(0) != 0, static_cast<std::size_t>(state.range(1)));
    // Standard UTF-8 of the text, made by iconv itself.
    iconv_t encoder = iconv_open("UTF-8", "UTF-16LE");
    std::string bytes(text.size() * 3, '\0');
    std::ptrdiff_t size = IconvConvert(encoder, reinterpret_cast<const char*>(text.data()),
                                       text.size() * sizeof(char16_t), bytes.data(), bytes.size());
    iconv_close(encoder);
    if (size < 0)
    {
        state.SkipWithError("iconv refused the input");
        return;
    }
    bytes.resize(static_cast<std::size_t>(size));
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    for (auto _ : state)
    {
        std::u16string out(bytes.size(), u'\0');
        std::ptrdiff_t written =
            IconvConvert(cd, bytes.data(), bytes.size(), reinterpret_cast<char*>(out.data()),
                         out.size() * sizeof(char16_t));
        if (written < 0)
        {
            state.SkipWithError("iconv refused the input");
            break;
        }
        out.resize(static_cast<std::size_t>(written) / sizeof(char16_t));
        benchmark::DoNotOptimize(out);
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

} // namespace

BENCHMARK(BM_ToUtf8)->Apply(Args);
BENCHMARK(BM_ToUtf8Plain)->Apply(Args);
BENCHMARK(BM_ByteCopy)->Apply(Args);
BENCHMARK(BM_IconvToUtf8)->Apply(Args);
BENCHMARK(BM_FromUtf8)->Apply(Args);
BENCHMARK(BM_FromUtf8Plain)->Apply(Args);
BENCHMARK(BM_ByteCopyUtf8)->Apply(Args);
BENCHMARK(BM_IconvFromUtf8)->Apply(Args);
