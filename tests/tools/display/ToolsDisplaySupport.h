#pragma once
// What the GM tools' display tests share: a client started in the harness, the account login
// shown, and the form a tool window is opened beside.

#include "client/display/LoginTestSupport.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "net/wire/opacket.h"
#include "tools/editors/ToolSession.h"

#include <gtest/gtest.h>

namespace Corvanth::Testing
{

// The topmost form on the desktop that belongs to a window controller (the window a tool is
// opened for).
inline Element* TopWindow(GuiManager* manager)
{
    Element* desktop = manager->GetDesktop();
    for (std::size_t index = desktop->GetChildCount(); index-- > 0;)
        if (GetFormController(desktop->GetChild(index)) != nullptr)
            return desktop->GetChild(index);
    throw std::runtime_error("No window is shown.");
}

// Starts the client, logs in as "Newcomer" and waits until the character stands on a map.
inline bool EnterWorld(ClientHarness& harness)
{
    harness.Start();
    if (!harness.RunUntil(AccountLoginShown))
        return false;
    if (!LogInAsNewcomer(harness))
        return false;
    return harness.RunUntil(
        [](GuiManager* manager)
        {
            ToolPosition position;
            return GetOwnPosition(manager, position) && !manager->IsWaiting();
        });
}

inline void CollectBoxTexts(Element* element, std::vector<std::u16string>& texts)
{
    if (auto* label = dynamic_cast<Label*>(element))
        texts.push_back(label->GetText());
    else if (auto* box = dynamic_cast<TextBox*>(element))
        texts.push_back(box->GetText());
    for (std::size_t i = 0; i < element->GetChildCount(); ++i)
        CollectBoxTexts(element->GetChild(i), texts);
}

// The texts of the message boxes shown (forms without a window controller), oldest first.
inline std::vector<std::u16string> MessageBoxTexts(GuiManager* manager)
{
    std::vector<std::u16string> texts;
    Element* desktop = manager->GetDesktop();
    for (std::size_t index = 0; index < desktop->GetChildCount(); ++index)
    {
        Element* child = desktop->GetChild(index);
        if (GetFormController(child) == nullptr && child->GetTypeName().find("Form") != std::string_view::npos)
        {
            std::vector<std::u16string> shown;
            CollectBoxTexts(child, shown);
            for (std::u16string& text : shown)
                if (!text.empty())
                    texts.push_back(std::move(text));
        }
    }
    return texts;
}

inline bool MessageBoxShows(GuiManager* manager, const std::u16string& text)
{
    for (const std::u16string& shown : MessageBoxTexts(manager))
        if (shown == text)
            return true;
    return false;
}

inline std::vector<std::uint8_t> PacketBytes(const opacket& packet)
{
    return std::vector<std::uint8_t>(packet.GetData(), packet.GetData() + packet.GetLength());
}

} // namespace Corvanth::Testing
