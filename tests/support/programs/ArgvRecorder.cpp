// Test helper: writes its arguments, each followed by a NUL byte, to the file named by
// VELMOR_ARGV_FILE, then waits (at most 30 s) until the file named by VELMOR_RELEASE_FILE exists.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

int main(int argc, char** argv)
{
    const char* argvFile = std::getenv("VELMOR_ARGV_FILE");
    if (argvFile)
    {
        std::string temporary = std::string(argvFile) + ".partial";
        std::FILE* out = std::fopen(temporary.c_str(), "wb");
        if (!out)
            return 1;
        for (int i = 0; i < argc; ++i)
            std::fwrite(argv[i], 1, std::char_traits<char>::length(argv[i]) + 1, out);
        if (std::fclose(out) != 0 || std::rename(temporary.c_str(), argvFile) != 0)
            return 1;
    }
    const char* releaseFile = std::getenv("VELMOR_RELEASE_FILE");
    for (int i = 0; releaseFile && i < 3000 && !std::filesystem::exists(releaseFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}
