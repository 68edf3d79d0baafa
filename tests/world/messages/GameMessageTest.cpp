/*
 * Tests message text on its way from a localised template with named values to coloured chat text,
 * to a sink, and to a speech bubble that expires. The fixture writes small language files and a
 * colour table, and the message tests format or parse against them. The sink and speech tests need
 * no fixture and use recording subclasses whose stored calls are compared afterwards. Error cases
 * check the exact exception text, so rewording a message in the tested code breaks them.
 */
#include "world/messages/GameMessage.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/Localizer.h"
#include "data/support/StorageTestSupport.h"
#include "support/ExpectThrowText.h"
#include "world/messages/MessageSink.h"
#include "world/messages/MessageText.h"
#include "world/messages/SpeechText.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace Corvanth::Testing
{
namespace
{

constexpr Color kWhite = Color::FromArgb(255, 255, 255, 255);
constexpr Color kRed = Color::FromArgb(255, 255, 0, 0);
constexpr Color kGreen = Color::FromArgb(255, 0, 255, 0);

// An English language with a few chat keys, and a colour table with "White", "Red" and "Green".
class GameMessageTest : public StorageTest
{
protected:
    GameMessageTest()
    {
        Write("Gui/Languages.xml", Document("<Strings><String Key=\"en\" Value=\"Lang/en.xml\"/></Strings>"));
        Write("Lang/en.xml",
              Document("<Strings>"
                       "<String Key=\"Translation.LocalizedName\" Value=\"English\"/>"
                       "<String Key=\"Velmor.Chat.Say\" Value=\"{Sender} says: ^p(Green){Message}^o!\"/>"
                       "<String Key=\"Velmor.Chat.Twice\" Value=\"{A}/{A} {Unknown} {B}\"/>"
                       "<String Key=\"Velmor.Chat.Blank\" Value=\"\"/>"
                       "</Strings>"));
        m_localizer = GC::New<Localizer>(m_fileSystem, m_storage, "Gui/Languages.xml", "en");
        m_colors = m_storage->CreateObject(nullptr);
        // Only the components equal to 1 are written. The tests still expect exactly 255, 0, 0 for
        // Red, so an absent Red.G or Red.B has to read as 0.
        for (const char* key : {"White.R", "White.G", "White.B", "Red.R", "Green.G"})
            m_colors->SetFloat(key, 1.0f);
    }

    Localizer* m_localizer;
    StorageObject* m_colors;
};

MessageText Say(std::u16string_view sender, std::u16string_view message)
{
    MessageText text("Velmor.Chat.Say");
    text.AddValue(u"Sender", sender);
    text.AddValue(u"Message", message);
    return text;
}

TEST_F(GameMessageTest, KindsTranslateExactlyBothWays)
{
    EXPECT_EQ(GameMessage::KindFromText("Chat"), 0);
    EXPECT_EQ(GameMessage::KindFromText("Status"), 1);
    EXPECT_EQ(GameMessage::KindToText(0), "Chat");
    EXPECT_EQ(GameMessage::KindToText(1), "Status");
    // Matching is exact: different letter case, an empty string and a trailing space throw instead
    // of being folded or trimmed.
    for (const char* text : {"chat", "STATUS", "", "Chat "})
        ExpectThrowText<std::invalid_argument>([&] { GameMessage::KindFromText(text); },
                                               "s: Not a valid message type.");
    for (std::int32_t value : {2, -1, 0x7FFFFFFF})
        ExpectThrowText<std::invalid_argument>([&] { GameMessage::KindToText(value); },
                                               "value: Not a valid message type.");

    const GameMessage plain(MessageText("Key"));
    EXPECT_EQ(plain.GetColorName(), "White");
    EXPECT_EQ(plain.GetKind(), static_cast<std::int32_t>(MessageKind::Status));
    const GameMessage chat(MessageText("Key"), "Red", 0);
    EXPECT_EQ(chat.GetColorName(), "Red");
    EXPECT_EQ(chat.GetKind(), static_cast<std::int32_t>(MessageKind::Chat));
    EXPECT_EQ(chat.GetColor(m_colors), kRed);
    EXPECT_EQ(plain.GetColor(m_colors), kWhite);
}

TEST_F(GameMessageTest, FormatFillsPlaceholdersOfTheLocalisedTextOnce)
{
    struct Case
    {
        const char* name;
        MessageText message;
        const char16_t* expected;
    };
    MessageText twice("Velmor.Chat.Twice");
    // The value of A looks like a placeholder itself. The template is filled in one pass, so the
    // inserted {B} stays while the template's own {B} becomes 2.
    twice.AddValue(u"A", u"{B}");
    twice.AddValue(u"A", u"ignored: the first value stays");
    twice.AddValue(u"B", u"2");
    // A key with no text, or an empty one, formats as {}, a placeholder with the empty name. The
    // value added under that name fills it; without one the braces remain.
    MessageText missing("Velmor.Chat.Missing");
    missing.AddValue(u"", u"kept");
    MessageText blank("Velmor.Chat.Blank");
    blank.AddValue(u"", u"fallback");
    const Case cases[] = {
        {"values fill every occurrence; unknown names stay; a value is never searched again", twice,
         u"{B}/{B} {Unknown} 2"},
        {"a key without text gives {}", missing, u"kept"},
        {"an empty text gives {}", blank, u"fallback"},
        {"plain text", MessageText::FromPlainText(u"@lang:Velmor.Chat.Say {Sender}"),
         u"@lang:Velmor.Chat.Say {Sender}"},
        {"no key and no values", MessageText(), u"{}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message.Format(m_localizer), c.expected) << c.name;

    const MessageText say = Say(u"Ann", u"a^b");
    // The callback changes each value before it is inserted, but not the template, so the ^p and
    // ^o codes come through untouched.
    EXPECT_EQ(say.Format(m_localizer,
                         [](std::u16string_view value) { return u"<" + std::u16string(value) + u">"; }),
              u"<Ann> says: ^p(Green)<a^b>^o!");
    ExpectThrowText<NullPointerException>([&] { say.Format(nullptr); }, "localizer: Must not be null.");
}

TEST_F(GameMessageTest, ParseChatTextShowsPlaceholderMarkupLiterally)
{
    std::u16string text;
    ColorSpans spans;
    // The sender takes 10 characters and " says: " takes 7, so the message's Red covers 0 to 17.
    // The 3 characters of the message value are Green up to 20, and ^o returns to Red for the last
    // one. Markup inside a value stays visible and changes no colour.
    ParseChatText(m_localizer, GameMessage(Say(u"Ann^s(Red)", u"a^b"), "Red", 0), m_colors, text, spans);
    EXPECT_EQ(text, u"Ann^s(Red) says: a^b!");
    const std::vector<ColorSpan> expected = {{0, 17, kRed}, {17, 20, kGreen}, {20, 21, kRed}};
    EXPECT_EQ(spans.GetSpans(), expected);

    // The variables still hold the previous result here, so a single span shows that the parser
    // replaces their contents instead of appending.
    ParseChatText(m_localizer, GameMessage(MessageText::FromPlainText(u"^o^")), m_colors, text, spans);
    EXPECT_EQ(text, u"^o^");
    ASSERT_EQ(spans.GetCount(), 1u);
    EXPECT_EQ(spans.At(0).color, kWhite);

    const GameMessage message(Say(u"a", u"b"));
    ExpectThrowText<NullPointerException>([&] { ParseChatText(nullptr, message, m_colors, text, spans); },
                                          "localizer: Must not be null.");
    ExpectThrowText<NullPointerException>([&] { ParseChatText(m_localizer, message, nullptr, text, spans); },
                                          "colorTable: Must not be null.");
}

class RecordingSink : public MessageSink
{
public:
    bool Receive(GameMessageArgs& args) override
    {
        texts.push_back(OverheadText::GetText(args));
        return answer;
    }
    std::vector<std::u16string> texts;
    bool answer = true;
};

TEST(MessageSinkTest, PostHandsTheTextToTheSinkAndReturnsItsAnswer)
{
    RecordingSink sink;
    EXPECT_TRUE(SpriteOverheadText::Post(&sink, u"Hello"));
    sink.answer = false;
    // An empty text still reaches the sink, and a refused text is recorded too, because Receive
    // stores it before answering.
    EXPECT_FALSE(SpriteOverheadText::Post(&sink, u""));
    EXPECT_EQ(sink.texts, (std::vector<std::u16string>{u"Hello", u""}));
    ExpectThrowText<NullPointerException>([] { SpriteOverheadText::Post(nullptr, u"x"); },
                                          "sink: Must not be null.");
}

class RecordingSpeech : public SpeechText
{
public:
    std::vector<std::pair<std::u16string, std::u16string>> changes;

protected:
    void OnTextChanged(const std::u16string& oldText, const std::u16string& newText) override
    {
        changes.emplace_back(oldText, newText);
    }
};

TEST(SpeechTextTest, TimeGrowsWithLengthUpToThirtySeconds)
{
    // The time is 6 s plus 0.5 s per character, capped at 30: 10 characters give 6 + 5 = 11, and
    // 48 give exactly 30. Halves are exact in a float, so the values can be compared with
    // EXPECT_EQ.
    const std::pair<std::size_t, float> cases[] = {{1, 6.5f},   {10, 11.0f}, {47, 29.5f},
                                                   {48, 30.0f}, {49, 30.0f}, {5000, 30.0f}};
    for (const auto& [length, seconds] : cases)
    {
        SpeechText speech;
        speech.Set(std::u16string(length, u'x'));
        EXPECT_EQ(speech.GetRemainingTime(), seconds) << length;
        EXPECT_TRUE(speech.HasText());
    }
    SpeechText speech;
    EXPECT_FALSE(speech.HasText());
    EXPECT_EQ(speech.GetRemainingTime(), 0.0f);
}

TEST(SpeechTextTest, SameTextRestartsTheTimerWithoutAChangeAndTheBubbleClearsWhenTimeRunsOut)
{
    RecordingSpeech speech;
    speech.Set(u"0123456789");
    speech.Update(4.0f);
    EXPECT_EQ(speech.GetRemainingTime(), 7.0f);
    speech.Set(u"0123456789");
    EXPECT_EQ(speech.GetRemainingTime(), 11.0f);
    ASSERT_EQ(speech.changes.size(), 1u);
    EXPECT_EQ(speech.changes[0], (std::pair<std::u16string, std::u16string>{u"", u"0123456789"}));

    // This leaves 0.5 s, so the text stays. The next 2 s overshoot: the time stops at 0 and
    // clearing the text counts as a change, but updating an empty bubble does not.
    speech.Update(10.5f);
    EXPECT_EQ(speech.Copy(), u"0123456789");
    speech.Update(2.0f);
    EXPECT_EQ(speech.GetRemainingTime(), 0.0f);
    EXPECT_FALSE(speech.HasText());
    ASSERT_EQ(speech.changes.size(), 2u);
    EXPECT_EQ(speech.changes[1], (std::pair<std::u16string, std::u16string>{u"0123456789", u""}));
    speech.Update(1.0f);
    EXPECT_EQ(speech.changes.size(), 2u);

    // Both calls are changes, taking the count from 2 to 4. The empty text gets no time at all,
    // not the 6 s base.
    speech.Set(u"hi");
    speech.Set(u"");
    EXPECT_EQ(speech.GetRemainingTime(), 0.0f);
    EXPECT_EQ(speech.changes.size(), 4u);
}

} // namespace
} // namespace Corvanth::Testing
