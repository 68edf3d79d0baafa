#pragma once
// The sqlite3 tool's output for one statement on a database file, to check and change fixtures
// with a program other than ours.

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace Corvanth::Testing
{

inline std::string Sqlite(const std::filesystem::path& file, const std::string& sql)
{
    // Each argument is quoted for the shell, quotes inside it included.
    const auto quote = [](const std::string& text)
    {
        std::string quoted = "'";
        for (char c : text)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    };
    const std::string command = "sqlite3 " + quote(file.string()) + " " + quote(sql) + " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        output += buffer.data();
    pclose(pipe);
    return output;
}

} // namespace Corvanth::Testing
