// Writes the sample game art into a data folder:   velmor_sample_art <data folder>
#include "support/map/SampleArt.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs("usage: velmor_sample_art <data folder>\n", stderr);
        return 2;
    }
    try
    {
        Corvanth::Testing::WriteSampleArt(argv[1]);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "velmor_sample_art: %s\n", error.what());
        return 1;
    }
    return 0;
}
