// The says-and-emotes overlay over the sample style with real fonts: messages that follow the
// speaker's text and cross-fade, the shown and hidden notices, the style's transition delay,
// and a drawn message saved as a frame.

#include "game/view/frame/SaysAndEmotesOverlay.h"
#include "game/view/support/FrameTestSupport.h"
#include "game/view/support/WindowViewTestSupport.h"

#include "data/storage/StorageObject.h"
#include "gui/Painter.h"
#include "platform/color/Color.h"
#include "platform/gl/GLContext.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::Channel;

// Drives a speech overlay through time by hand and checks its messages, their fades and finally
// its pixels. This class supplies what the overlay asks of its owner, such as the speaker, the
// anchor offset and the painter, and counts the show and hide notices. A test calls Set with a
// text, then Update with a time step, and the changed text shows up in the message stack during
// that Update. Fades gives the stack as plain pairs, which FadesAre compares in order, oldest
// first.
class TestOverlay : public SaysAndEmotesOverlay
{
public:
    TestOverlay(GuiManager* manager, std::int32_t speaker) : m_manager(manager), m_speaker(speaker) {}

    std::int32_t shows = 0;
    std::int32_t hides = 0;
    // The vertical part of the offset handed to the overlay; negative values lift the message
    // above the anchor.
    std::int32_t anchorOffset = 0;

    // Each message's fade, oldest first.
    std::vector<std::pair<std::u16string, float>> Fades() const
    {
        std::vector<std::pair<std::u16string, float>> fades;
        // The texts are copied, so the result stays usable after a message has left the stack.
        for (const SpeechMessageStack::Entry& entry : GetMessages()->GetEntries())
            fades.emplace_back(entry.message->GetText(), entry.fade);
        return fades;
    }

    std::string_view GetTypeName() const override { return "TestOverlay"; }
    std::size_t GetSize() const override { return sizeof(TestOverlay); }
    void Trace() override
    {
        SaysAndEmotesOverlay::Trace();
        // The manager is held by a plain pointer, so it has to be reported to the collector here,
        // next to what the base class reports.
        GC::AddRoot(m_manager);
    }

protected:
    // The horizontal 99 is a decoy: the drawing test expects the block centred on the anchor's x,
    // and a shift of 99 pixels would break its bounds.
    void GetAnchorOffset(PointI& offset) override { offset = PointI{99, anchorOffset}; }
    std::int32_t GetSpeakerNumber() override { return m_speaker; }
    GuiManager* GetManager() override { return m_manager; }
    Painter* GetPainter() override { return m_manager->GetPainter(); }
    void OnShow() override { ++shows; }
    void OnHide() override { ++hides; }

private:
    GuiManager* m_manager;
    std::int32_t m_speaker;
};

using Fades = std::vector<std::pair<std::u16string, float>>;

// Order, text and number of messages must match exactly, while fades may differ by less than
// 0.00001 for rounding. On a mismatch the message lists what the overlay really holds.
testing::AssertionResult FadesAre(const TestOverlay& overlay, const Fades& expected)
{
    const Fades actual = overlay.Fades();
    bool same = actual.size() == expected.size();
    // The loop stops at the first difference and does not start when the sizes differ, so neither
    // list is read past its end.
    for (std::size_t index = 0; same && index < actual.size(); ++index)
        same = actual[index].first == expected[index].first &&
               std::abs(actual[index].second - expected[index].second) < 1e-5f;
    if (same)
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    for (const auto& [text, fade] : actual)
        failure << std::string(text.begin(), text.end()) << " " << fade << "; ";
    return failure;
}

class SaysAndEmotesOverlayTest : public Testing::WindowViewTest
{
protected:
    std::uint32_t At(const std::vector<std::uint32_t>& frame, std::int32_t x, std::int32_t y) const
    {
        return frame[std::size_t(y) * kWidth + x];
    }
};

TEST_F(SaysAndEmotesOverlayTest, ANewTextFadesInWhileTheOldOneFadesOutAndComesBackWhereItWas)
{
    // The sample style fades in half a second.
    auto* overlay = GC::New<TestOverlay>(manager, 3);
    overlay->Update(0.1f);
    EXPECT_FALSE(overlay->HasMessages());
    EXPECT_EQ(overlay->shows, 0);

    overlay->Set(u"A");
    // A step changes a fade by its length over the delay: 0.25 / 0.5 = 0.5.
    overlay->Update(0.25f);
    EXPECT_TRUE(FadesAre(*overlay, Fades{{u"A", 0.5f}}));
    EXPECT_EQ(overlay->shows, 1);
    // This step is worth a whole 1.0, which would take the fade to 1.5; it stops at 1.
    overlay->Update(0.5f);
    EXPECT_TRUE(FadesAre(*overlay, Fades{{u"A", 1.0f}}));
    // Kept to show later that a returning text takes up the same message object again.
    SpeechMessage* first = overlay->GetMessages()->GetCurrent();

    overlay->Set(u"B");
    overlay->Update(0.25f);
    EXPECT_TRUE(FadesAre(*overlay, Fades{{u"A", 0.5f}, {u"B", 0.5f}})) << "both drawn, B on top";

    overlay->Set(u"A");
    // The step is worth 0.1 / 0.5 = 0.2. A turns round at 0.5 and rises to 0.7 without starting
    // over, while B falls from 0.5 to 0.3.
    overlay->Update(0.1f);
    EXPECT_TRUE(FadesAre(*overlay, Fades{{u"B", 0.3f}, {u"A", 0.7f}})) << "the old A, back on top";
    EXPECT_EQ(overlay->GetMessages()->GetCurrent(), first) << "no second A";

    // Worth 0.4: A would pass 1 and stops there, and B would fall below 0 and is removed.
    overlay->Update(0.2f);
    EXPECT_TRUE(FadesAre(*overlay, Fades{{u"A", 1.0f}})) << "B left at 0";

    // The speech text runs out (6.5 s for one letter); the last message fades and the overlay hides.
    overlay->Update(6.5f);
    EXPECT_FALSE(overlay->HasText());
    EXPECT_FALSE(overlay->HasMessages()) << "a whole delay and more has passed";
    EXPECT_EQ(overlay->shows, 1);
    EXPECT_EQ(overlay->hides, 1);
    // With nothing left to show, further updates must not send a second hide notice.
    overlay->Update(1.0f);
    EXPECT_EQ(overlay->hides, 1);

    // The smooth step that draws a fade.
    EXPECT_FLOAT_EQ(SaysAndEmotesOverlay::SmoothStep(0.5f), 0.5f);
    // The curve is 3t² - 2t³: for 0.25 that is 0.1875 - 0.03125 = 0.15625. It passes through 0.5
    // in the middle and ends at 1.
    EXPECT_FLOAT_EQ(SaysAndEmotesOverlay::SmoothStep(0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(SaysAndEmotesOverlay::SmoothStep(1.0f), 1.0f);
}

TEST_F(SaysAndEmotesOverlayTest, AMessageReplacedBeforeItFadedInLeavesAndTheOverlayHides)
{
    // A step of no time (a paused or first frame) leaves a new message at fade 0; replaced or run
    // out then, it has nothing to fade out and goes in the next step.
    struct Case
    {
        const char* what;
        const char16_t* next;
        Fades after;
    };
    // The step of 0.25 brings a replacement to 0.25 / 0.5 = 0.5, while clearing leaves an empty
    // stack. In neither case may A still be listed.
    const Case cases[] = {{"replaced", u"B", Fades{{u"B", 0.5f}}}, {"cleared", u"", Fades{}}};
    for (const Case& c : cases)
    {
        auto* overlay = GC::New<TestOverlay>(manager, 0);
        overlay->Set(u"A");
        overlay->Update(0.0f);
        EXPECT_TRUE(FadesAre(*overlay, Fades{{u"A", 0.0f}})) << c.what;
        overlay->Set(c.next);
        overlay->Update(0.25f);
        EXPECT_TRUE(FadesAre(*overlay, c.after)) << c.what;
        overlay->Set(u"");
        // One such step is a whole delay and takes B from 0.5 to 0. The second one shows that an
        // overlay already hidden stays quiet.
        overlay->Update(0.5f);
        overlay->Update(0.5f);
        EXPECT_FALSE(overlay->HasMessages()) << c.what;
        // A message still at fade 0 already counts as shown, so its removal has to be matched by a
        // hide.
        EXPECT_EQ(overlay->shows, 1) << c.what;
        EXPECT_EQ(overlay->hides, 1) << c.what << ": the overlay hides once its last message went";
    }
}

TEST_F(SaysAndEmotesOverlayTest, ADelayOfZeroOrANegativeOneSwitchesAtOnceAndANegativeOneIsReportedOnce)
{
    struct Case
    {
        float delay;
        bool reported;
    };
    // The order matters: -0.5 is the first negative delay and gets reported, and -2.0 stays silent
    // because of it. Each case has a new overlay, so the memory of the report outlasts a single
    // overlay.
    const Case cases[] = {{0.0f, false}, {-0.5f, true}, {-2.0f, false}};
    for (const Case& c : cases)
    {
        // Each new message reads the style's delay again.
        manager->GetSettingsFile(SaysAndEmotesOverlay::kStylePath)->SetFloat("Transition.Delay", c.delay);
        auto* overlay = GC::New<TestOverlay>(manager, 0);
        // Capturing starts before the first text and spans both messages, so a report for each
        // message would be noticed.
        testing::internal::CaptureStderr();
        overlay->Set(u"first");
        // With the usual delay of 0.5 this step would reach only 0.02; here it must complete the
        // switch.
        overlay->Update(0.01f);
        EXPECT_TRUE(FadesAre(*overlay, Fades{{u"first", 1.0f}})) << c.delay;
        overlay->Set(u"second");
        overlay->Update(0.01f);
        EXPECT_TRUE(FadesAre(*overlay, Fades{{u"second", 1.0f}})) << c.delay;
        const std::string errors = testing::internal::GetCapturedStderr();
        if (c.reported)
        {
            EXPECT_NE(errors.find("Transition.Delay -0.5: delay: Must be non-negative."), std::string::npos)
                << errors;
            // The first line break is also the last character, so there is just one line. Empty
            // output would pass this check too, as both sides would wrap to the same largest
            // value, which is why the text is searched for first.
            EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "once: " << errors;
        }
        else
            EXPECT_EQ(errors, "") << "0 is no fault, and a fault is reported only once";
        EXPECT_EQ(overlay->shows, 1);
    }
}

TEST_F(SaysAndEmotesOverlayTest, AMessageIsDrawnInTheSpeakersColourAboveTheAnchor)
{
    // Speaker 12 has the colour of index 1: red.
    auto* overlay = GC::New<TestOverlay>(manager, 12);
    overlay->anchorOffset = -20;
    overlay->Set(u"Well met, traveller!\r\nMind the roof.");
    // Two whole delays, so the message is fully faded in and its colours are at full strength for
    // the pixel checks.
    overlay->Update(1.0f);
    SpeechMessage* message = overlay->GetMessages()->GetCurrent();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetText(), u"Well met, traveller!\r\nMind the roof.");
    // The message keeps the text as it was set, while its text area holds the line break as a
    // single character.
    EXPECT_EQ(message->GetTextArea()->GetText(), u"Well met, traveller!\nMind the roof.");
    EXPECT_EQ(message->GetMinimumWidth(), 160);
    const float height = message->GetTextArea()->GetHeight();
    EXPECT_GT(height, 20.0f) << "two lines";

    // The grey of 110 falls between the two tests below: too dark to be red and too light to be
    // shadow, so untouched background is not counted.
    const Color background = Color::FromArgb(255, 110, 110, 110);
    GLContext::Require().Clear(255);
    manager->PushOrthoProjection(false);
    manager->GetPainter()->FillRectangle(RectI{0, kWidth, 0, kHeight}, manager->GetStandardOperation(), background);
    overlay->Draw(PointF{160.0f, 200.0f});
    manager->PopProjection();
    const std::vector<std::uint32_t> frame =
        Testing::SaveFramePng("view-3-says-and-emotes", kWidth, kHeight, ReadFrame(*window));

    // The block spans 80 pixels each side of the anchor and ends 20 above it.
    const std::int32_t top = 180 - static_cast<std::int32_t>(height);
    std::int32_t red = 0;
    std::int32_t shadow = 0;
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x)
        {
            const std::uint32_t pixel = At(frame, x, y);
            // Blended pixels at the edges of the letters may meet neither test and are skipped;
            // the counts need clear cases only.
            const bool isRed = Channel(pixel, 0) > 180 && Channel(pixel, 1) < 60 && Channel(pixel, 2) < 60;
            const bool isShadow = Channel(pixel, 0) < 100 && Channel(pixel, 0) == Channel(pixel, 1);
            if (!isRed && !isShadow)
                continue;
            ASSERT_GE(x, 80) << y;
            ASSERT_LE(x, 241) << y;
            ASSERT_GE(y, top - 1) << x;
            ASSERT_LE(y, 181) << x;
            red += isRed;
            shadow += isShadow;
        }
    // The bounds in the loop would also hold for a frame with nothing drawn, so a minimum of text
    // and shadow pixels is required.
    EXPECT_GT(red, 150) << "the text";
    EXPECT_GT(shadow, 50) << "its shadow";
    EXPECT_EQ(Channel(At(frame, 5, 5), 0), background.r) << "nothing outside the block";
}

} // namespace
} // namespace Corvanth
