/*
 * Shows a message or a yes/no question in an SDL box, unless an answer was given beforehand. Both
 * entry points ask GivenAnswer first: a message only uses the fact that an answer exists, while a
 * question returns its value. When SDL cannot show the box, the text goes to standard error
 * instead.
 */
#include "platform/window/SystemMessageBox.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace Corvanth
{
namespace
{

std::optional<bool> g_answer;

std::optional<bool> GivenAnswer()
{
    // The in-process answer wins; without one the environment is read anew on each call.
    if (g_answer)
        return g_answer;
    const char* answer = std::getenv("VELMOR_MESSAGE_BOX_ANSWER");
    if (answer == nullptr)
        return std::nullopt;
    if (std::strcmp(answer, "yes") == 0)
        return true;
    if (std::strcmp(answer, "no") == 0)
        return false;
    // Other text, even "YES", counts as no answer, because the comparison is exact.
    return std::nullopt;
}

Uint32 IconFlags(SystemMessageIcon icon)
{
    switch (icon)
    {
    case SystemMessageIcon::Error:
        return SDL_MESSAGEBOX_ERROR;
    case SystemMessageIcon::Information:
        return SDL_MESSAGEBOX_INFORMATION;
    case SystemMessageIcon::Question:
        break;
    }
    // SDL has no question icon; the warning icon comes closest.
    return SDL_MESSAGEBOX_WARNING;
}

} // namespace

void ShowSystemMessage(const std::string& title, const std::string& text, SystemMessageIcon icon)
{
    if (GivenAnswer())
    {
        std::cerr << title << ": " << text << "\n";
        return;
    }
    if (SDL_ShowSimpleMessageBox(IconFlags(icon), title.c_str(), text.c_str(), nullptr) != 0)
        std::cerr << title << ": " << text << "\n";
}

std::optional<bool> AskSystemQuestion(const std::string& title, const std::string& text)
{
    if (const std::optional<bool> answer = GivenAnswer())
    {
        std::cerr << title << ": " << text << "\n";
        return *answer;
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    SDL_MessageBoxData box{};
    box.flags = IconFlags(SystemMessageIcon::Question);
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = 2;
    box.buttons = buttons;
    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) != 0)
    {
        std::cerr << title << ": " << text << "\n(" << SDL_GetError() << ")\n";
        return std::nullopt;
    }
    // Closing the box without a button gives false, as No does; only the Yes button's id 1 gives
    // true.
    return pressed == 1;
}

void SetSystemMessageBoxAnswer(std::optional<bool> answer)
{
    g_answer = answer;
}

} // namespace Corvanth
