// Decoding a 640 x 480, 25 fps AVI clip (MPEG-4 part 2, as the ffmpeg CLI writes AVI by default)
// and converting every picture into the 32-bit frame image, as a playing movie does, beside the
// ffmpeg CLI decoding the same clip into its null muxer. Both report frames per second. The CLI's
// time is its own "-benchmark" report of the transcoding, without the process start-up (which
// takes longer than the whole clip). Run pinned to one core (taskset) so that neither side gets
// more threads than the other.
// Measured with --benchmark_min_time=2; a smoke run passes a tiny one.

#include "core/GC.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/Path.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/movie/FFmpegThread.h"
#include "platform/image/BufferImage.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

using namespace Corvanth;

namespace
{

constexpr int kFrames = 250;

// Runs a program with its standard output discarded and its standard error in the given file
// (or discarded); its exit status, or -1.
int Run(const std::vector<std::string>& arguments, const std::string& errorFile = "/dev/null")
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The seconds of "rtime=" in ffmpeg's "-benchmark" report, or a negative value.
double ReportedSeconds(const std::string& errorFile)
{
    std::ifstream in(errorFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = text.rfind("rtime=");
    return at == std::string::npos ? -1.0 : std::strtod(text.c_str() + at + 6, nullptr);
}

struct Clip
{
    Clip()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmor-movie-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        folder = pattern;
        path = (folder / "clip.avi").string();
        if (Run({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25",
                 "-frames:v", std::to_string(kFrames), "-c:v", "mpeg4", "-q:v", "4", path}) != 0)
            throw std::runtime_error("ffmpeg could not make the clip");
    }
    ~Clip() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::string path;
};

const Clip& TheClip()
{
    static const Clip clip;
    return clip;
}

void BM_MovieDecodeAndConvert(benchmark::State& state)
{
    const Clip& clip = TheClip();
    auto files = MakeRef<VirtualFileSystem>();
    files->Mount(MakeRef<NativeFileSystem>(clip.folder.string()));
    FFmpegThread* movie = GC::New<FFmpegThread>(MakeRef<Path>(files, "clip.avi")->Open(FileAccess::Read));
    const RefPtr<BufferImage> image = movie->Open();
    if (!image)
    {
        state.SkipWithError("the clip did not open");
        return;
    }
    for (auto _ : state)
    {
        if (!movie->DecodeFrame(false))
        {
            state.SkipWithError("decoding stopped");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    movie->Close(true);
}
BENCHMARK(BM_MovieDecodeAndConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ffmpeg CLI with one decoder thread or its default (0), leaving the pictures as decoded or
// also converting them to RGBA as the movie does.
void BM_FfmpegNullMuxer(benchmark::State& state)
{
    const Clip& clip = TheClip();
    const std::string report = (clip.folder / "report.txt").string();
    std::vector<std::string> command{"ffmpeg", "-nostdin", "-benchmark"};
    if (state.range(0) > 0)
        command.insert(command.end(), {"-threads", std::to_string(state.range(0))});
    command.insert(command.end(), {"-i", clip.path});
    if (state.range(1) != 0)
        command.insert(command.end(), {"-pix_fmt", "rgba", "-sws_flags", "neighbor"});
    command.insert(command.end(), {"-f", "null", "-"});
    for (auto _ : state)
    {
        const double seconds = Run(command, report) == 0 ? ReportedSeconds(report) : -1.0;
        if (seconds <= 0.0)
        {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FfmpegNullMuxer)
    ->ArgNames({"threads", "rgba"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
