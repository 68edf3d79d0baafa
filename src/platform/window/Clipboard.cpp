/*
 * Keeps the last copied text in one process-wide string behind a mutex and offers it to the system
 * through SDL. Copying stores the text first, then converts it from UTF-16 to UTF-8 if video is
 * up; reading takes the same lock and returns a copy.
 */
#include "Clipboard.h"

#include <SDL.h>
#include <mutex>

namespace Corvanth
{
namespace
{

std::mutex& ClipboardLock()
{
    static std::mutex lock;
    return lock;
}

// The reference may be used only while ClipboardLock is held.
std::u16string& LastCopiedText()
{
    static std::u16string text;
    return text;
}

// The lead byte tells the length and each later byte carries six bits: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80)
    {
        out.push_back(static_cast<char>(code));
        return;
    }
    if (code < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    }
    else
    {
        if (code < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        }
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
}

// Other programs read the system clipboard as real UTF-8: a surrogate pair becomes one character
// and a lone surrogate the replacement character, where the engine's own conversion keeps units.
std::string ToClipboardUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index)
    {
        const char16_t unit = text[index];
        if (unit >= 0xD800 && unit <= 0xDBFF && index + 1 < text.size() && text[index + 1] >= 0xDC00 &&
            text[index + 1] <= 0xDFFF)
        {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The increment consumes the low
            // surrogate, so the loop does not meet it again as a lone one.
            AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[++index]) - 0xDC00));
        }
        else if (unit >= 0xD800 && unit <= 0xDFFF)
        {
            AppendUtf8(out, 0xFFFD);
        }
        else
        {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

} // namespace

void CopyTextToClipboard(std::u16string_view text)
{
    {
        std::lock_guard guard(ClipboardLock());
        LastCopiedText().assign(text);
    }
    // The lock is already released here, so a slow system clipboard does not hold up readers.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_SetClipboardText(ToClipboardUtf8(text).c_str());
}

std::u16string GetClipboardText()
{
    std::lock_guard guard(ClipboardLock());
    return LastCopiedText();
}

bool HasClipboardText()
{
    std::lock_guard guard(ClipboardLock());
    return !LastCopiedText().empty();
}

} // namespace Corvanth
