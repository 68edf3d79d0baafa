#pragma once
// Runs a command-line tool of the system (sqlite3, openssl, bzip2) for test fixtures: argv only,
// never a shell. Blocks the calling test thread until the tool exits.

#include <string>
#include <vector>

namespace Corvanth::Testing
{

struct ToolResult
{
    int exitCode = -1;
    std::string output;
};

// Starts argv[0] from PATH, feeds input to its standard input and collects its standard output.
ToolResult RunTool(const std::vector<std::string>& argv, const std::string& input = std::string());

// RunTool that fails the current test (and throws) unless the tool exits with 0.
std::string RunToolOrFail(const std::vector<std::string>& argv, const std::string& input = std::string());

} // namespace Corvanth::Testing
