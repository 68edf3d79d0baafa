/*
 * Prepares and starts the client process. The startup arguments arrive as one text and the
 * patcher's own as a list; BuildCommandLine joins them into a line for display, while
 * BuildArguments splits the text and yields the argument list that Launch takes. Nothing is kept
 * between calls.
 */
#include "patcher/ClientLauncher.h"

#include <spawn.h>

extern char** environ;

namespace Corvanth::Patcher
{

// Each outer round skips blanks and collects one argument. A quoted empty pair still yields an
// empty argument, and an unclosed quote runs to the end of the text.
std::vector<std::string> ClientLauncher::SplitCommandLine(std::string_view text)
{
    std::vector<std::string> arguments;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (true)
    {
        while (i < n && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        std::string argument;
        bool quoted = false;
        while (i < n && (quoted || (text[i] != ' ' && text[i] != '\t')))
        {
            if (text[i] == '\\')
            {
                std::size_t slashes = 0;
                while (i < n && text[i] == '\\')
                {
                    ++slashes;
                    ++i;
                }
                // Backslashes are special only before a quote: each pair gives one, and an odd one
                // left over makes the quote literal. After an even run the quote is not consumed
                // here, so the next round treats it as a delimiter. Thus "C:\My Games\\" ends in a
                // single backslash and closes its quotes.
                if (i < n && text[i] == '"')
                {
                    argument.append(slashes / 2, '\\');
                    if (slashes % 2 == 1)
                    {
                        argument += '"';
                        ++i;
                    }
                }
                else
                    argument.append(slashes, '\\');
            }
            else if (text[i] == '"')
            {
                // Inside quotes a doubled quote stands for one quote character.
                if (quoted && i + 1 < n && text[i + 1] == '"')
                {
                    argument += '"';
                    i += 2;
                }
                else
                {
                    quoted = !quoted;
                    ++i;
                }
            }
            else
                argument += text[i++];
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::string ClientLauncher::BuildCommandLine(const std::string& startupArguments,
                                             const std::vector<std::string>& patcherArguments)
{
    std::string arguments = startupArguments;
    for (const std::string& argument : patcherArguments)
    {
        if (!arguments.empty())
            arguments += ' ';
        if (argument.find(' ') != std::string::npos)
            arguments += '"' + argument + '"';
        else
            arguments += argument;
    }
    std::string commandLine = kClientProgram;
    if (!arguments.empty())
        commandLine += ' ' + arguments;
    return commandLine;
}

std::vector<std::string> ClientLauncher::BuildArguments(const std::string& startupArguments,
                                                        const std::vector<std::string>& patcherArguments)
{
    std::vector<std::string> arguments{kClientProgram};
    for (std::string& argument : SplitCommandLine(startupArguments))
        arguments.push_back(std::move(argument));
    // The patcher's arguments are added whole, without splitting, so one that holds a blank stays
    // one argument.
    arguments.insert(arguments.end(), patcherArguments.begin(), patcherArguments.end());
    return arguments;
}

// The directory change happens in the child before the program is loaded, so the patcher's own
// directory stays put, and a relative program path would be resolved against the new one.
bool ClientLauncher::Launch(const std::filesystem::path& program, const std::filesystem::path& directory,
                            const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    // Only pointers are stored, so the strings must stay alive and unchanged until posix_spawn
    // returns.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    bool started = false;
    if (posix_spawn_file_actions_addchdir_np(&actions, directory.c_str()) == 0)
    {
        pid_t child = -1;
        started = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

} // namespace Corvanth::Patcher
