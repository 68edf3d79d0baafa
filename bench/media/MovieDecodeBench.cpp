// Decoding a 640 x 480, 25 fps AVI clip (MPEG-4 part 2, as the ffmpeg CLI writes AVI by default)
// and converting every picture into the 32-bit frame image, as a playing movie does, beside the
// ffmpeg CLI decoding the same clip into its null muxer. Both report frames per second; the
// CLI's figure includes its start-up, spread over the clip's 250 frames. Run pinned to one core
// (taskset) so that neither side gets more threads than the other.

#include "core/GC.h"
#include "data/NativeFileSystem.h"
#include "data/Path.h"
#include "data/VirtualFileSystem.h"
#include "media/FFmpegThread.h"
#include "platform/BufferImage.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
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

int Run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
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
BENCHMARK(BM_MovieDecodeAndConvert)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The ffmpeg CLI with its default decoder threads, and with one.
void BM_FfmpegNullMuxer(benchmark::State& state)
{
    const Clip& clip = TheClip();
    std::vector<std::string> command{"ffmpeg", "-nostdin", "-loglevel", "error"};
    if (state.range(0) > 0)
        command.insert(command.end(), {"-threads", std::to_string(state.range(0))});
    command.insert(command.end(), {"-i", clip.path, "-f", "null", "-"});
    for (auto _ : state)
    {
        if (Run(command) != 0)
        {
            state.SkipWithError("ffmpeg failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FfmpegNullMuxer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace
