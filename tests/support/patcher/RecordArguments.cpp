// Stands in for the game client in launch tests: writes its current directory and each argument,
// one a line, to "launched.txt" in its current directory.

#include <fstream>
#include <unistd.h>

int main(int argc, char** argv)
{
    char directory[4096] = {};
    if (!::getcwd(directory, sizeof directory))
        return 1;
    std::ofstream out("launched.txt", std::ios::binary | std::ios::trunc);
    out << directory << '\n';
    for (int i = 0; i < argc; ++i)
        out << argv[i] << '\n';
    return 0;
}
