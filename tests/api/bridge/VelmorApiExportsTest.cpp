#include "bridge/VelmorLibrary.h"

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace Corvanth::Testing
{
namespace
{

// Names in the library's dynamic symbol table that it defines, as nm lists them.
std::set<std::string> DefinedDynamicSymbols(const std::string& path)
{
    const std::string command = "nm -D --defined-only '" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return {};
    std::set<std::string> names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe.get()))
    {
        std::istringstream fields(line);
        std::string value, type, name;
        fields >> value >> type >> name;
        if (name.empty())
            name = type; // lines without a value: type and name only
        names.insert(name);
    }
    return names;
}

TEST(VelmorApiExports, LibraryDefinesExactlyTheSixteenFunctions)
{
    const auto& names = VelmorLibrary::FunctionNames();
    ASSERT_EQ(names.size(), 16u);
    const std::set<std::string> expected(names.begin(), names.end());
    EXPECT_EQ(DefinedDynamicSymbols(VelmorLibrary::Path()), expected);
}

TEST(VelmorApiExports, LibraryCarriesOnlyTheTransportAndTheCodec)
{
    // The full symbol table (local symbols included) of the linked library.
    const std::string command = "nm '" + std::string(VelmorLibrary::Path()) + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    ASSERT_TRUE(pipe);
    std::string symbols;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe.get()))
        symbols += line;
    EXPECT_NE(symbols.find("_ZN8Corvanth7NetHost"), std::string::npos);
    EXPECT_NE(symbols.find("_ZN8Corvanth7ipacket"), std::string::npos);
    for (const char* absent : {"_ZN8Corvanth2GC", "8GCObject", "15ConnectionStage", "10NetService"})
        EXPECT_EQ(symbols.find(absent), std::string::npos) << absent;
}

TEST(VelmorApiExports, EveryFunctionResolvesByItsPlainName)
{
    const VelmorLibrary& library = VelmorLibrary::Get();
    EXPECT_NE(library.init, nullptr);
    EXPECT_NE(library.eventPlayerNameFlags, nullptr);
    // Nothing of the transport or the codec is reachable from outside.
    EXPECT_EQ(::dlsym(library.handle, "_ZN8Corvanth7NetHost4PumpEPS0_ii"), nullptr);
}

} // namespace
} // namespace Corvanth::Testing
