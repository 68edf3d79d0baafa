#pragma once
// The system's own message box (SDL's), for what must reach the player without the GUI: the
// crash reporter's question and its outcome. Tests answer it instead of a player: in-process
// through SetSystemMessageBoxAnswer, in child processes through VELMOR_MESSAGE_BOX_ANSWER=yes|no.
// While an answer is given no box is shown, and every text is written to standard error as
// "<title>: <text>". Main thread.

#include <optional>
#include <string>

namespace Corvanth
{

enum class SystemMessageIcon
{
    Error,
    Information,
    Question,
};

// A box with an OK button.
void ShowSystemMessage(const std::string& title, const std::string& text, SystemMessageIcon icon);
// A box with Yes and No; true for Yes, nothing when no box could be shown (the text is then
// written to standard error).
std::optional<bool> AskSystemQuestion(const std::string& title, const std::string& text);
// Nothing restores the environment's answer (or the real box).
void SetSystemMessageBoxAnswer(std::optional<bool> answer);

} // namespace Corvanth
