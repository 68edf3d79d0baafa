// The regular-expression tests of Text.h, apart so that programs which never match patterns
// (the patcher, the chat-bridge library) do not link the regex library.
#include "core/Text.h"

#include <boost/regex.hpp>

namespace Corvanth
{

bool RegexMatch(const std::string& text, const std::string& pattern)
{
    return boost::regex_match(text, boost::regex(pattern));
}

bool RegexMatchWide(std::u16string_view text, std::u16string_view pattern)
{
    return boost::regex_match(std::wstring(text.begin(), text.end()),
                              boost::wregex(std::wstring(pattern.begin(), pattern.end())));
}

} // namespace Corvanth
