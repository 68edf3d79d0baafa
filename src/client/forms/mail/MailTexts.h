#pragma once
// How the mail windows show what the server sent: request failures (the client's own language
// keys localized, every other text shown as it came) and the dates of letters. Main thread.

#include <initializer_list>
#include <string>
#include <string_view>

namespace Corvanth
{

class Element;

// A message box owned by the form, unless the form is no longer shown. Mended: a server text
// (Latin-1) is shown literally, also where it looks like a language key ("@lang:...").
void ShowMailFailure(Element* form, const std::string& text, std::initializer_list<std::string_view> ownKeys);

// The letter's date in the relative form of FormatTimestamp; a date it cannot read is shown as
// it came instead of failing the window.
std::u16string FormatLetterDate(const std::string& date, bool full);

} // namespace Corvanth
