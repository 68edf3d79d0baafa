/*
 * Checks text copy and paste against SDL's real system clipboard. Copied UTF-16 text takes two
 * paths: it is kept unchanged for GetClipboardText, and with SDL video running it also goes out as
 * UTF-8, which SystemText reads back. Pasting looks at the kept text alone.
 */
#include "platform/window/Clipboard.h"

#include "platform/support/SdlTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

class ClipboardTest : public Testing::SdlTest
{
protected:
    // SDL hands out an allocated string that the caller must release with SDL_free, so the text is
    // copied first. A null result reads as empty.
    static std::string SystemText()
    {
        char* text = SDL_GetClipboardText();
        std::string copy = text ? text : "";
        SDL_free(text);
        return copy;
    }
};

TEST_F(ClipboardTest, CopyReachesTheSystemClipboardAsUtf8AndPasteReadsOnlyTheLastCopy)
{
    SdlDriver::Initialize();
    // An accented letter, the euro sign and a surrogate pair.
    const std::u16string text = u"caf\u00E9 \u20AC \xD83D\xDE00";
    CopyTextToClipboard(text);
    EXPECT_EQ(SystemText(), "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(GetClipboardText(), text);
    EXPECT_TRUE(HasClipboardText());

    // A lone surrogate is no character for other programs.
    CopyTextToClipboard(u"a\xDE00");
    // The three bytes are U+FFFD, the replacement character, while the kept copy still holds the
    // raw unit 0xDE00.
    EXPECT_EQ(SystemText(), "a\xEF\xBF\xBD");
    EXPECT_EQ(GetClipboardText(), u"a\xDE00");

    // What another program puts on the system clipboard is never pasted.
    SDL_SetClipboardText("from another program");
    EXPECT_EQ(GetClipboardText(), u"a\xDE00");
}

TEST_F(ClipboardTest, CopyWithoutVideoIsRememberedAndAnEmptyCopyLeavesNothingToPaste)
{
    // The clipboard belongs to SDL's video part, so this proves that the kept copy works alone.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    CopyTextToClipboard(u"kept");
    EXPECT_EQ(GetClipboardText(), u"kept");
    EXPECT_TRUE(HasClipboardText());

    CopyTextToClipboard(u"");
    EXPECT_EQ(GetClipboardText(), u"");
    EXPECT_FALSE(HasClipboardText());
}

TEST_F(ClipboardTest, AGreetingWithTheEuroSignRoundTripsAndAnEmptyCopyClearsBoth)
{
    SdlDriver::Initialize();
    CopyTextToClipboard(u"Gr\u00FC\u00DFe \u20AC");
    // The literal is split because the letter e is a hex digit and would otherwise extend the \x9F
    // escape.
    EXPECT_EQ(SystemText(), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
    EXPECT_EQ(GetClipboardText(), u"Gr\u00FC\u00DFe \u20AC");

    CopyTextToClipboard(u"");
    EXPECT_EQ(SystemText(), "");
    EXPECT_FALSE(HasClipboardText());
    SDL_SetClipboardText("pasted elsewhere");
    EXPECT_FALSE(HasClipboardText());
    EXPECT_EQ(GetClipboardText(), u"");
}

} // namespace
} // namespace Corvanth
