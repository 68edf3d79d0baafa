// The GUI library's start-up and shut-down: counted SDL and sound holders, and every element and
// command name registered and removed again.

#include "gui/controls/RegisterGuiElements.h"

#include "gui/CommandRegistry.h"
#include "gui/ElementRegistry.h"
#include "media/sound/SoundSystem.h"
#include "platform/window/SdlDriver.h"
#include "support/DisplayRetry.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

constexpr const char* kCommandNames[] = {"Block", "Root", "If", "IfNot", "Set", "Clear", "Return"};

TEST(RegisterGuiElementsTest, RegistersEveryNameAndHoldsSdlAndSoundUntilUnregistered)
{
    ASSERT_FALSE(SdlDriver::IsInitialized());
    const std::int32_t sounds = SoundSystem::GetUseCount();
    // The first start opens the display (SDL's default video driver).
    Testing::RetryWhileNoDisplay("RegisterGuiElements", [] { RegisterGuiElements(); });
    EXPECT_TRUE(SdlDriver::IsInitialized());
    EXPECT_EQ(SoundSystem::GetUseCount(), sounds + 1);
    for (const GuiElementRow& row : GetGuiElementRows())
        EXPECT_TRUE(ElementRegistry::Contains(row.name)) << row.name;
    EXPECT_TRUE(ElementRegistry::Contains("ExtendedClickArea"));
    for (const char* name : kCommandNames)
        EXPECT_TRUE(CommandRegistry::Contains(name)) << name;

    // A second start-up holds both once more; the first shut-down keeps SDL running.
    RegisterGuiElements();
    UnregisterGuiElements();
    EXPECT_TRUE(SdlDriver::IsInitialized());
    EXPECT_EQ(SoundSystem::GetUseCount(), sounds + 1);

    UnregisterGuiElements();
    EXPECT_FALSE(SdlDriver::IsInitialized());
    EXPECT_EQ(SoundSystem::GetUseCount(), sounds);
    for (const GuiElementRow& row : GetGuiElementRows())
        EXPECT_FALSE(ElementRegistry::Contains(row.name)) << row.name;
    for (const char* name : kCommandNames)
        EXPECT_FALSE(CommandRegistry::Contains(name)) << name;
}

} // namespace
} // namespace Corvanth
