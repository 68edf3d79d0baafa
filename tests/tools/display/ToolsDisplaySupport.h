#pragma once
// What the GM tools' display tests share: a client started in the harness, the account login
// shown, and the form a tool window is opened beside.

#include "client/display/LoginTestSupport.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"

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

} // namespace Corvanth::Testing
