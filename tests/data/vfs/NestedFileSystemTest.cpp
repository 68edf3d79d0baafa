/*
 * Checks that one virtual file system can be mounted in another through a wrapper: the outer one
 * passes each path on, and the inner one applies its own aliases and reads its own mounts.
 */
#include "data/vfs/NestedFileSystem.h"

#include "core/Exceptions.h"
#include "data/vfs/FileOperations.h"
#include "data/vfs/NativeFileSystem.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

TEST(NestedFileSystemTest, ServesTheInnerNamespaceWithItsAliases)
{
    Testing::TempDir data;
    data.WriteFile("Art/edge.png", "edge");
    data.WriteFile("Art/other.png", "other");
    const auto inner = MakeRef<VirtualFileSystem>();
    inner->Mount(MakeRef<NativeFileSystem>(data.Path().string()));
    inner->SetAlias("art:", "Art/");

    // The way a loader that takes one file system wraps it: in a namespace of its own.
    const auto outer = MakeRef<VirtualFileSystem>();
    // The outer file system has no alias, so "art:other.png" can only become Art/other.png inside
    // the wrapped one.
    outer->Mount(MakeRef<NestedFileSystem>(inner));
    EXPECT_EQ(ReadAllText(*outer, "Art/edge.png"), "edge");
    EXPECT_EQ(ReadAllText(*outer, "art:other.png"), "other");
    EXPECT_THROW(ReadAllText(*outer, "Art/missing.png"), FileNotFoundException);

    // The entry put in first shows that this List appends; the sort skips it.
    std::vector<std::string> names = {"kept"};
    NestedFileSystem(inner).List("Art", names);
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "Art/edge.png", "Art/other.png"}));
    EXPECT_THROW(NestedFileSystem(nullptr), NullPointerException);
}

} // namespace
} // namespace Corvanth
