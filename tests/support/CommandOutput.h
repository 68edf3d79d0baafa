#pragma once
// Runs a program's command line through the shell (the caller quotes every word) and collects
// what it prints and how it ended, for the tests that run our own programs as child processes.

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace Corvanth::Testing
{

struct CommandOutput
{
    int exitCode = -1;
    std::string output;
};

inline CommandOutput RunCommandLine(const std::string& command)
{
    CommandOutput result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        result.output += buffer.data();
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace Corvanth::Testing
