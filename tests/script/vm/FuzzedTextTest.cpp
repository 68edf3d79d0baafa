#include "ScriptTestSupport.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace Corvanth::Script::Testing
{
namespace
{

std::string ReadSeed(const char* name)
{
    std::ifstream file(std::string(VELMOR_SOURCE_DIR) + "/tests/script/vm/fuzz/scripts/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Damaged programs (bytes changed, cut, repeated) compile or fail, and run or fail, but never
// bring the engine down; the step limit ends whatever loops they make.
TEST(FuzzedText, FailsCleanly)
{
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    const std::string alphabet = "{}()[];,.:=+-*/%<>!&|^~?\"'@#0123456789 \nabcfilnorstuwxyz_";
    for (const char* seed : {"classes.nut", "control.nut", "coroutines.nut"})
    {
        std::string original = ReadSeed(seed);
        ASSERT_FALSE(original.empty()) << seed;
        // One VM takes every damaged program: what one leaves behind must not harm the next.
        ScriptFixture fixture;
        // The seed itself runs, so that the damage starts from every construct it holds.
        EXPECT_TRUE(fixture.Run(original)) << seed << ": " << fixture.LastError();
        for (int round = 0; round < 300; ++round)
        {
            std::string text = original;
            int edits = 1 + static_cast<int>(next() % 4);
            for (int i = 0; i < edits && !text.empty(); ++i)
            {
                std::size_t at = next() % text.size();
                switch (next() % 3)
                {
                case 0: text[at] = alphabet[next() % alphabet.size()]; break;
                case 1: text.erase(at, 1 + next() % 8); break;
                default: text.insert(at, text.substr(next() % text.size(), 1 + next() % 12)); break;
                }
            }
            SetVmStepLimit(fixture.Vm(), 20000);
            fixture.Run(text);
            SQInteger top = sq_gettop(fixture.Vm());
            EXPECT_EQ(top, 0) << text;
        }
    }
}

} // namespace
} // namespace Corvanth::Script::Testing
