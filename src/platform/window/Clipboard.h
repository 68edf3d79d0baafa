#pragma once
// The client's clipboard. A copy goes to the system clipboard as UTF-8 text and is remembered as
// the process's last copied text; paste reads only that remembered text, never what other
// programs put on the system clipboard. Any thread (the remembered text is guarded).

#include <string>
#include <string_view>

namespace Corvanth
{

// The system clipboard keeps the text only while SDL's video subsystem is up; the remembered copy
// is kept either way, and a refusal of the system clipboard is not an error.
void CopyTextToClipboard(std::u16string_view text);
// Empty before the first copy.
std::u16string GetClipboardText();
bool HasClipboardText();

} // namespace Corvanth
