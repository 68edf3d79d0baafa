// The start-up's and the frame loop's rules that need no window: the display decision, the GUI
// scale, the login music, the build label's fade, the screenshot countdown, the memory check,
// the window sizes offered and the web-service settings.

#include "client/BuildLabel.h"
#include "client/ClientRun.h"
#include "client/DisplayChoice.h"
#include "client/LoginMusic.h"
#include "client/MemoryCheck.h"
#include "client/ResolutionList.h"
#include "client/WebServiceSettings.h"
#include "core/system/Random15.h"
#include "media/art/ArtHooks.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

namespace Corvanth
{
namespace
{

// Shared by the list and display tests; with a 1920 x 1080 desktop it yields the default size 1280
// x 720 on which the display cases rely.
const std::set<DisplayMode> kFullHdModes{{800, 600}, {1024, 768}, {1280, 720}, {1600, 900}, {1920, 1080}};

TEST(ResolutionListTest, OffersSmallerModesOfTheDesktopRatioFirst)
{
    struct Case
    {
        DisplayMode desktop;
        std::set<DisplayMode> modes;
        std::set<WindowExtent> sizes;
        // The default need not be among the offered sizes: with no smaller mode the list holds
        // only fullscreen, yet the default is 800 x 600.
        WindowExtent defaultSize;
    };
    // The size 0 x 0 stands for fullscreen. In the last case five modes are smaller than the
    // desktop. The three 16:9 ones, 1280 x 720, 1600 x 900 and 1920 x 1080, take their places
    // first, 800 x 600 gets the fourth, and 1024 x 768 is left out.
    const Case cases[] = {
        {{1920, 1080},
         kFullHdModes,
         {{0, 0}, {800, 600}, {1024, 768}, {1280, 720}, {1600, 900}},
         {1280, 720}},
        // 5:4 has no row of its own; the default stays 800 x 600.
        {{1280, 1024},
         {{800, 600}, {1024, 768}, {1280, 1024}},
         {{0, 0}, {800, 600}, {1024, 768}},
         {800, 600}},
        // The desktop's own size is never offered; no other mode leaves fullscreen alone.
        {{1920, 1080}, {{1920, 1080}}, {{0, 0}}, {800, 600}},
        // At most four sizes beside fullscreen, the ratio's rows tried first.
        {{2560, 1440},
         {{800, 600}, {1024, 768}, {1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}},
         {{0, 0}, {800, 600}, {1280, 720}, {1600, 900}, {1920, 1080}},
         {1280, 720}},
    };
    for (const Case& test : cases)
    {
        const ResolutionList list(test.desktop, test.modes);
        EXPECT_EQ(list.GetSizes(), test.sizes) << test.desktop.GetWidth() << "x" << test.desktop.GetHeight();
        EXPECT_EQ(list.GetDefaultSize(), test.defaultSize);
    }
}

TEST(DisplayChoiceTest, StoredSizeOptionsAndDesktopDecideTheWindow)
{
    const DisplayMode desktop{1920, 1080};
    const ResolutionList sizes(desktop, kFullHdModes);
    struct Case
    {
        const char* what;
        DisplayRequest request;
        DisplayChoice choice;
    };
    auto request = [&](int width, int height, int depth, bool fullscreen, bool windowed, bool safe)
    { return DisplayRequest{width, height, depth, fullscreen, windowed, safe, desktop}; };
    // Windowed beats fullscreen when both are given, and safe mode forces a window even for a
    // stored desktop size. Without either, a stored size that reaches the desktop's, or none at
    // all, means fullscreen. Fullscreen and safe mode drop the stored size and depth for the
    // list's default at 32 bits, so 2560 x 1440 at 16 becomes 1280 x 720 at 32.
    const Case cases[] = {
        {"too small", request(320, 200, 32, false, false, false), {640, 480, 16, false}},
        {"no depth", request(1024, 768, 0, false, false, false), {1024, 768, 32, false}},
        {"16 bits kept", request(1024, 768, 16, false, false, false), {1024, 768, 16, false}},
        {"fullscreen then windowed", request(1024, 768, 32, true, true, false), {1024, 768, 32, false}},
        {"fullscreen option", request(1024, 768, 32, true, false, false), {1280, 720, 32, true}},
        {"stored desktop size", request(1920, 1080, 32, false, false, false), {1280, 720, 32, true}},
        {"stored larger", request(2560, 1440, 16, false, false, false), {1280, 720, 32, true}},
        {"none stored", request(0, 0, 0, false, false, false), {1280, 720, 32, true}},
        {"safe", request(1920, 1080, 16, false, false, true), {1280, 720, 32, false}},
        // Negative sizes are huge when compared unsigned: fullscreen.
        {"negative", request(-1, -1, 32, false, false, false), {1280, 720, 32, true}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(DecideDisplay(test.request, sizes), test.choice) << test.what;
}

// The scale is the smaller of width / 799 and height / 479, rounded down, and at least 1. For 3840
// x 2160 both give 4; for 1598 x 957 the width gives 2 but the height only 1, so the result is 1.
TEST(DisplayChoiceTest, GuiScaleIsTheLargestWholeFactorAbove799By479)
{
    struct Case
    {
        int width;
        int height;
        int scale;
    };
    const Case cases[] = {{1600, 960, 2}, {1598, 958, 2},  {1597, 958, 1},  {1598, 957, 1},
                          {640, 480, 1},  {2400, 1440, 3}, {3840, 2160, 4}, {799, 479, 1}};
    for (const Case& test : cases)
        EXPECT_EQ(ComputeGuiScale(test.width, test.height), test.scale) << test.width << "x" << test.height;
}

TEST(LoginMusicTest, TheDateChoosesTheTheme)
{
    struct Case
    {
        int month;
        int day;
        const char* music;
    };
    // The m23 span runs across the year's end, from 24 December to 5 January, with 25 December cut
    // out for m22. The rows for 23 December and 7 January pin the days just outside the special
    // dates.
    const Case cases[] = {{12, 25, "MusDir/m22.mid"}, {12, 24, "MusDir/m23.mid"}, {12, 26, "MusDir/m23.mid"},
                          {12, 31, "MusDir/m23.mid"}, {1, 1, "MusDir/m23.mid"},   {1, 5, "MusDir/m23.mid"},
                          {1, 6, "MusDir/m24.mid"},   {1, 7, "MusDir/m6.mid"},    {12, 23, "MusDir/m6.mid"},
                          {7, 15, "MusDir/m6.mid"}};
    for (const Case& test : cases)
        EXPECT_EQ(ChooseLoginMusic(test.month, test.day), test.music) << test.month << "/" << test.day;
}

TEST(BuildLabelTest, ShownSevenSecondsFadedTwoThenRemoved)
{
    struct Case
    {
        double seconds;
        bool remove;
        bool fading;
        float alpha;
    };
    // At 7.0 the label already counts as fading though its alpha is still 1; at 9.0 remove takes
    // over and fading is false again. The fade is not a straight line: that would leave 1 - 1.99 /
    // 2 = 0.005 at 8.99, more than the 0.001 tolerance allows.
    const Case cases[] = {{0.0, false, false, 1.0f}, {6.99, false, false, 1.0f}, {7.0, false, true, 1.0f},
                          {8.0, false, true, 0.5f},  {8.99, false, true, 0.0f},  {9.0, true, false, 0.0f}};
    for (const Case& test : cases)
    {
        const LabelFade fade = ComputeBuildLabelFade(test.seconds);
        EXPECT_EQ(fade.remove, test.remove) << test.seconds;
        EXPECT_EQ(fade.fading, test.fading) << test.seconds;
        EXPECT_NEAR(fade.alpha, test.alpha, 0.001f) << test.seconds;
    }
    EXPECT_EQ(BuildLabelText().rfind(u"Built ", 0), 0u);
}

TEST(ScreenshotCountdownTest, SavesWhenTheCountReachesZero)
{
    struct Case
    {
        int start;
        int savedOnPass;
    };
    // 0: never saved.
    const Case cases[] = {{3, 3}, {1, 1}, {0, 0}, {-1, 0}};
    for (const Case& test : cases)
    {
        int frames = test.start;
        int savedOnPass = 0;
        // From 3 the count goes 3, 2, 1 and the save comes on the third pass. The loop runs on to
        // five and savedOnPass keeps the latest save, so a second one would fail the test too.
        for (int pass = 1; pass <= 5; ++pass)
        {
            const ScreenshotStep step = StepScreenshotCountdown(frames);
            if (step.save)
                savedOnPass = pass;
            // Only a positive count is stepped on; zero and negative counts mean no screenshot is
            // pending and stay as they are.
            frames = frames > 0 ? step.next : frames;
        }
        EXPECT_EQ(savedOnPass, test.savedOnPass) << test.start;
    }
}

// Stands in for the system's figures. The defaults lie inside the limits, so a case changes just
// the figure it tests, and resetting an optional imitates a failed reading.
class FixedMemoryStatus final : public MemoryStatus
{
public:
    std::optional<ProcessMemory> ReadProcess() const override { return process; }
    std::optional<SystemMemory> ReadSystem() const override { return system; }

    std::optional<ProcessMemory> process = ProcessMemory{100'000'000, 0};
    std::optional<SystemMemory> system = SystemMemory{40, 4'000'000'000, 1ull << 40, 8'000'000'000};
};

TEST(MemoryCheckTest, ThresholdsAskForACollection)
{
    struct Case
    {
        const char* what;
        void (*change)(FixedMemoryStatus&);
        bool collect;
    };
    // The usage limits are exclusive: 1,000,000,000 bytes pass and one more asks for a collection.
    // Memory load counts from 90 itself. Free memory must fall below its limit, 32 MiB
    // (33,554,432) for physical and 64 MiB (67,108,864) for virtual memory and page file. Figures
    // that cannot be read give no reason to collect.
    const Case cases[] = {
        {"normal", [](FixedMemoryStatus&) {}, false},
        {"working set 1,000,000,001",
         [](FixedMemoryStatus& s) { s.process->workingSetBytes = 1'000'000'001; }, true},
        {"working set 1,000,000,000",
         [](FixedMemoryStatus& s) { s.process->workingSetBytes = 1'000'000'000; }, false},
        {"page file 1,000,000,001", [](FixedMemoryStatus& s) { s.process->pageFileBytes = 1'000'000'001; },
         true},
        {"load 90", [](FixedMemoryStatus& s) { s.system->memoryLoad = 90; }, true},
        {"load 89", [](FixedMemoryStatus& s) { s.system->memoryLoad = 89; }, false},
        {"physical below 32 MiB", [](FixedMemoryStatus& s) { s.system->availablePhysicalBytes = 33'554'431; },
         true},
        {"virtual 67,108,864", [](FixedMemoryStatus& s) { s.system->availableVirtualBytes = 67'108'864; },
         false},
        {"virtual 67,108,863", [](FixedMemoryStatus& s) { s.system->availableVirtualBytes = 67'108'863; },
         true},
        {"page file left 67,108,863",
         [](FixedMemoryStatus& s) { s.system->availablePageFileBytes = 67'108'863; }, true},
        {"no process figures", [](FixedMemoryStatus& s) { s.process.reset(); }, false},
        {"no figures at all",
         [](FixedMemoryStatus& s)
         {
             s.process.reset();
             s.system.reset();
         },
         false},
    };
    for (const Case& test : cases)
    {
        // A fresh object per case, so that one case's change does not carry over to the next.
        FixedMemoryStatus status;
        test.change(status);
        EXPECT_EQ(NeedsCollection(status), test.collect) << test.what;
    }
}

TEST(MemoryCheckTest, LooksOnlyWhenTheDrawIsAMultipleOf8000)
{
    FixedMemoryStatus status;
    // With a load of 95 each real look asks for a collection, so the result of RunMemoryCheck
    // depends on the draw alone.
    status.system->memoryLoad = 95;
    // The generator's sequence from seed 1, replayed: every hit is a draw divisible by 8,000.
    Random15::Seed(1);
    // The draws are collected before the second Seed because the generator's state is shared:
    // calling Next between the checks would use up numbers meant for them.
    std::vector<std::int32_t> draws;
    for (int i = 0; i < 100'000; ++i)
        draws.push_back(Random15::Next());
    Random15::Seed(1);
    int hits = 0;
    for (std::int32_t draw : draws)
    {
        // Each check must take exactly one draw, hit or miss; otherwise the two sequences would
        // drift apart and the comparison below would fail.
        const bool collect = RunMemoryCheck(status);
        EXPECT_EQ(collect, draw % 8000 == 0);
        hits += collect ? 1 : 0;
    }
    // About one pass in 6,554.
    EXPECT_GE(hits, 5);
    // Five multiples of 8,000 lie between 0 and 32,767, zero included, so 100,000 passes give
    // about 15 hits. The bounds leave wide room around that.
    EXPECT_LE(hits, 40);
}

TEST(MemoryCheckTest, TheSystemFiguresAreRead)
{
    const auto process = MemoryStatus::System().ReadProcess();
    const auto system = MemoryStatus::System().ReadSystem();
    // The readings are optional, so these must stop the test before the values are used. The
    // checks after them are loose because the figures depend on the machine.
    ASSERT_TRUE(process.has_value());
    ASSERT_TRUE(system.has_value());
    EXPECT_GT(process->workingSetBytes, 0u);
    EXPECT_LE(system->memoryLoad, 100u);
    EXPECT_GT(system->availablePhysicalBytes, 0u);
}

TEST(WebServiceSettingsTest, TheEnvironmentOverridesTheBuild)
{
    struct Case
    {
        const char* host;
        const char* port;
        const char* tlsPort;
        const char* key;
        std::string url;
        // The TLS port is not part of the server list's address, so it is compared on its own.
        std::uint16_t expectedTls;
        std::string expectedKey;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "http://127.0.0.1:13210/client/list_servers/", 13211, ""},
        {"10.0.0.5", "8080", "8443", "ABCD", "http://10.0.0.5:8080/client/list_servers/", 8443, "ABCD"},
        // Ports that are not whole numbers from 1 to 65535 keep their defaults.
        {nullptr, "0", "70000", nullptr, "http://127.0.0.1:13210/client/list_servers/", 13211, ""},
        {nullptr, "12x", "-1", nullptr, "http://127.0.0.1:13210/client/list_servers/", 13211, ""},
    };
    // Null removes the variable, as setenv has no way to express "not set". The last argument of 1
    // makes setenv replace a value left by the shell or by the case before.
    auto set = [](const char* name, const char* value)
    {
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    for (const Case& test : cases)
    {
        set("VELMOR_WEB_HOST", test.host);
        set("VELMOR_WEB_PORT", test.port);
        set("VELMOR_WEB_TLS_PORT", test.tlsPort);
        set("VELMOR_SERVER_LIST_KEY", test.key);
        // The environment is read at this call, so the four variables must be in place first.
        const WebServiceSettings settings = WebServiceSettings::FromEnvironment();
        EXPECT_EQ(settings.GetServerListUrl(), test.url);
        EXPECT_EQ(settings.tlsPort, test.expectedTls);
        EXPECT_EQ(settings.listKey, test.expectedKey);
    }
    // The environment belongs to the whole process, so the variables are removed for the tests
    // that follow. The checks above are EXPECTs, which do not leave the function, so a failed one
    // still gets here.
    for (const char* name :
         {"VELMOR_WEB_HOST", "VELMOR_WEB_PORT", "VELMOR_WEB_TLS_PORT", "VELMOR_SERVER_LIST_KEY"})
        unsetenv(name);
}

TEST(ArtHooksTest, CreatureArtIsTheCreaturesFolder)
{
    // Installed before the first question to IsCreatureArt. The folder match is case-sensitive:
    // "Art/Creatures/" counts and "art/creatures/" does not.
    InstallArtHooks();
    EXPECT_TRUE(IsCreatureArt("Art/Creatures/wolf.pc3"));
    EXPECT_FALSE(IsCreatureArt("art/creatures/wolf.pc3"));
    EXPECT_FALSE(IsCreatureArt("Art/Items/sword.pc3"));
}

} // namespace
} // namespace Corvanth
