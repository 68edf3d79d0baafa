// The status message area in a real window: lines wrapped in the owner's width and counted
// against the limit, drawn above the area with the status text at the bottom, all gone after
// the time-out, and the settings that switch it off.

#include "data/storage/StorageObject.h"
#include "game/view/controls/ItemControlsTestSupport.h"
#include "game/view/controls/StatusMessageArea.h"
#include "gui/controls/Container.h"
#include "support/ExpectThrowText.h"
#include "world/messages/MessageText.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

constexpr const char16_t* kLong = u"a message long enough that it has to wrap over three lines here";

class StatusMessageAreaDisplayTest : public Testing::ItemControlsTest
{
protected:
    StatusMessageArea* NewArea(bool enabled, std::int32_t lines, float timeout, float width = 400.0f)
    {
        StorageObject* settings = manager->GetUserSettings();
        settings->SetBoolean("StatusMessageArea.Enabled", enabled);
        settings->SetInteger("StatusMessageArea.Lines", lines);
        settings->SetFloat("StatusMessageArea.Timeout", timeout);
        auto* owner = GC::New<Container>(desktop);
        owner->SetWidth(width);
        owner->SetHeight(10.0f);
        auto* area = GC::New<StatusMessageArea>(owner, desktop);
        area->SetPosition(PointF{0.0f, 280.0f});
        area->SetWidth(width);
        return area;
    }
    void Add(StatusMessageArea* area, std::u16string_view text) { area->AddMessage(ColorSpans(), text); }
    // Text pixels: anything not the clear colour in the rows.
    int Lit(std::int32_t top, std::int32_t bottom) const
    {
        int lit = 0;
        for (std::int32_t y = top; y < bottom; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x)
                lit += At(x, y) != kClearColor ? 1 : 0;
        return lit;
    }
};

TEST_F(StatusMessageAreaDisplayTest, WrappedLinesCountAgainstTheLimitAndOlderOnesGo)
{
    StatusMessageArea* area = NewArea(true, 3, 5.0f, 150.0f);
    EXPECT_EQ(area->GetTypeName(), "StatusMessageArea");
    Add(area, u"oldest");
    Add(area, kLong);
    Add(area, u"new\rest");
    ASSERT_EQ(area->GetLineCount(), 3u);
    EXPECT_EQ(area->GetLine(0)->GetText(), u"newest");
    PaintFrame();
    SaveFrame("status-area-wrapped");
    // The newest takes one line, the long one three: drawn whole past the limit, the oldest goes.
    EXPECT_EQ(area->GetLine(1)->GetLineCount(), 3);
    ASSERT_EQ(area->GetLineCount(), 2u);
    EXPECT_EQ(area->GetLine(1)->GetText(), kLong);
    EXPECT_GT(Lit(200, 280), 0);

    Frame(4.0f);
    EXPECT_EQ(area->GetLineCount(), 2u);
    Frame(1.0f);
    EXPECT_EQ(area->GetLineCount(), 0u);
    PaintFrame();
    EXPECT_EQ(Lit(0, kHeight), 0);
    // A later message starts a new series.
    Add(area, u"again");
    EXPECT_EQ(area->GetLineCount(), 1u);
}

TEST_F(StatusMessageAreaDisplayTest, TheStatusTextStaysUnderTheNewestMessage)
{
    StatusMessageArea* area = NewArea(true, 4, 5.0f);
    area->SetStatusText(u"status\r text");
    EXPECT_EQ(area->GetStatusTextArea()->GetText(), u"status text");
    PaintFrame();
    const int statusOnly = Lit(0, kHeight);
    EXPECT_GT(statusOnly, 0);
    EXPECT_EQ(Lit(0, 250), 0);
    Painter::TextArea* status = area->GetStatusTextArea();
    const float height = status->GetHeight();
    area->SetStatusText(u"status\r text");
    EXPECT_EQ(area->GetStatusTextArea(), status);
    EXPECT_EQ(status->GetHeight(), height);

    Add(area, u"first line");
    Add(area, u"second line");
    PaintFrame();
    SaveFrame("status-area-lines");
    // Two lines above the status text, within a band over the area.
    EXPECT_GT(Lit(0, kHeight), statusOnly);
    EXPECT_GT(Lit(240, 270), 0);
    EXPECT_EQ(Lit(0, 200), 0);
    Frame(5.0f);
    PaintFrame();
    EXPECT_EQ(Lit(0, kHeight), statusOnly);
}

TEST_F(StatusMessageAreaDisplayTest, SettingsThatSwitchItOffKeepNoLineAndTheListStaysBounded)
{
    struct Case
    {
        bool enabled;
        std::int32_t lines;
        float timeout;
    };
    for (const Case& c : {Case{false, 4, 5.0f}, Case{true, 0, 5.0f}, Case{true, -2, 5.0f}, Case{true, 4, 0.0f},
                          Case{true, 4, -1.0f}})
    {
        StatusMessageArea* area = NewArea(c.enabled, c.lines, c.timeout);
        Add(area, u"line");
        EXPECT_EQ(area->GetLineCount(), 0u) << c.enabled << " " << c.lines << " " << c.timeout;
        EXPECT_GE(area->GetMaxLines(), 0);
    }
    // Adding never keeps more lines than can be drawn, painted or not.
    StatusMessageArea* area = NewArea(true, 3, 100.0f);
    for (int index = 0; index < 50; ++index)
        Add(area, u"line");
    EXPECT_EQ(area->GetLineCount(), 3u);

    ExpectThrowText<NullPointerException>([&] { GC::New<StatusMessageArea>(nullptr, desktop); },
                                          "##owner: Must not be null.");
}

TEST(MessageTextTest, CopiesAreValuesOfTheirOwnAndTheFirstValueOfANameStays)
{
    MessageText message("Server.Notice");
    message.AddValue(u"Name", u"Ada");
    message.AddValue(u"Name", u"Bea");
    const std::map<std::u16string, std::u16string> ada{{u"Name", u"Ada"}};
    EXPECT_EQ(message.GetValues(), ada);

    // A copy keeps what the message held then; later changes to either stay with it.
    MessageText copy(message);
    message.SetKey("Server.Other");
    message.AddValue(u"Count", u"2");
    copy.AddValue(u"Place", u"Keep");
    EXPECT_EQ(copy.GetKey(), "Server.Notice");
    EXPECT_EQ(copy.GetValues(), (std::map<std::u16string, std::u16string>{{u"Name", u"Ada"}, {u"Place", u"Keep"}}));
    EXPECT_EQ(message.GetValues(), (std::map<std::u16string, std::u16string>{{u"Count", u"2"}, {u"Name", u"Ada"}}));

    // Assigning replaces the key and every value of the target.
    MessageText other("Other");
    other.AddValue(u"Stale", u"x");
    other = copy;
    EXPECT_EQ(other.GetKey(), "Server.Notice");
    EXPECT_EQ(other.GetValues(), copy.GetValues());
    MessageText& self = other;
    other = self;
    EXPECT_EQ(other.GetValues(), copy.GetValues());

    // Plain text: no key, the text under the empty name.
    const MessageText plain = MessageText::FromPlainText(u"{Name} stays");
    EXPECT_EQ(plain.GetKey(), "");
    EXPECT_EQ(plain.GetValues(), (std::map<std::u16string, std::u16string>{{u"", u"{Name} stays"}}));
}

} // namespace
} // namespace Corvanth
